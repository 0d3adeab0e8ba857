#include "score/TextShadow.h"

#include <cmath>
#include <numbers>

namespace tess {

namespace {

void AppendCopy(const std::vector<UIVertex>& source, std::vector<UIVertex>& out, Vec2 offset, Color color) {
    for (const UIVertex& v : source) {
        UIVertex c = v;
        c.position.x += offset.x;
        c.position.y += offset.y;
        c.color = color.WithAlpha(color.a * v.color.a);
        out.push_back(c);
    }
}

}  // namespace

void TextShadow::ModifyMesh(std::vector<UIVertex>& quads) {
    if (quads.empty()) return;
    const bool outline = outlineWidth > 0 && outlineSteps > 0;
    const bool shadow = shadowOffset.x != 0 || shadowOffset.y != 0;
    if (!outline && !shadow) return;

    std::vector<UIVertex> out;
    out.reserve(quads.size() * (size_t(outline ? outlineSteps : 0) + (shadow ? 1 : 0) + 1));
    if (shadow) AppendCopy(quads, out, shadowOffset, shadowColor);
    for (int i = 0; outline && i < outlineSteps; ++i) {
        const float angle = 2.0f * std::numbers::pi_v<float> * float(i) / float(outlineSteps);
        AppendCopy(quads, out, {outlineWidth * std::cos(angle), outlineWidth * std::sin(angle)},
                   outlineColor);
    }
    out.insert(out.end(), quads.begin(), quads.end());
    quads = std::move(out);
}

}  // namespace tess
