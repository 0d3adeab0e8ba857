#include "visual/UITextGradient.h"

#include <algorithm>
#include <cmath>

#include "platform/core/GameObject.h"
#include "visual/UIGradientUtils.h"

namespace tess {

namespace {

// Vertex colours are 8-bit per channel once drawn; read them as the renderer would round them.
float ToByte(float v) {
    return v <= 0 ? 0.0f : v >= 1 ? 255.0f : std::floor(v * 255.0f + 0.5f);
}

// byte/255 * g, clamped to 0..1, back to 8 bits truncated; computed as byte * g so that g = 1 gives
// the byte back exactly.
float Tint(float channel, float g) {
    return std::floor(std::clamp(ToByte(channel) * g, 0.0f, 255.0f)) / 255.0f;
}

}  // namespace

void UITextGradient::ModifyMesh(std::vector<UIVertex>& quads) {
    if (!Enabled()) return;
    applied_ = {m_color1, m_color2, m_angle, true};
    const Vec2 dir = UIGradientUtils::RotationDir(m_angle);
    const UIGradientUtils::Matrix2x3 m = UIGradientUtils::LocalPositionMatrix(Rect{0, 0, 1, 1}, dir);
    const auto& corners = UIGradientUtils::VerticePositions();
    for (size_t i = 0; i < quads.size(); ++i) {
        const float t = std::clamp((m * corners[i % 4]).y, 0.0f, 1.0f);
        const Color g = Color::Lerp(m_color2, m_color1, t);
        Color& c = quads[i].color;
        c = {Tint(c.r, g.r), Tint(c.g, g.g), Tint(c.b, g.b), Tint(c.a, g.a)};
    }
}

void UITextGradient::RequestRebuild() {
    if (Graphic* graphic = gameObject().GetComponent<Graphic>()) graphic->SetVerticesDirty();
}

void UITextGradient::OnEnable() {
    RequestRebuild();
}

void UITextGradient::OnDisable() {
    RequestRebuild();
}

void UITextGradient::Update() {
    if (!applied_.valid) return;  // not drawn yet: the first build picks the fields up anyway
    if (!(applied_.color1 == m_color1) || !(applied_.color2 == m_color2) || applied_.angle != m_angle) {
        applied_.valid = false;
        RequestRebuild();
    }
}

}  // namespace tess
