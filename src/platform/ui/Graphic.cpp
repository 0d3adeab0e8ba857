#include "platform/ui/Graphic.h"

#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/ui/RectTransform.h"

namespace tess {

RectTransform* Graphic::Rect() const { return gameObject().GetComponent<RectTransform>(); }

void Graphic::SetDisplayAlpha(float alpha) {
    engine().Fades().Cancel(&displayAlpha_);
    displayAlpha_ = alpha;
}

void Graphic::CrossFadeAlpha(float target, float duration) {
    engine().Fades().Start(*this, &displayAlpha_, target, duration, engine().Time());
}

const std::vector<UIVertex>& Graphic::Vertices() {
    // Rebuild when something changed; colour and rectangle size are checked here so that plain field
    // writes (color = ..., sizeDelta = ...) need no explicit dirty call.
    RectTransform* rect = Rect();
    float w = -1, h = -1;
    if (rect && DependsOnRectSize()) {
        Vec2 size = rect->Size();
        w = size.x;
        h = size.y;
    }
    if (dirty_ || MeshInputsChanged() || !(builtColor_ == color) || w != builtWidth_ || h != builtHeight_) {
        vertices_.clear();
        PopulateMesh(vertices_);
        for (MeshEffect* effect : gameObject().GetComponents<MeshEffect>())
            if (effect->Enabled()) effect->ModifyMesh(vertices_);
        builtColor_ = color;
        builtWidth_ = w;
        builtHeight_ = h;
        dirty_ = false;
    }
    return vertices_;
}

std::vector<UIVertex> Graphic::ToTriangleStream(const std::vector<UIVertex>& quads) {
    std::vector<UIVertex> out;
    out.reserve(quads.size() / 4 * 6);
    for (size_t q = 0; q + 3 < quads.size(); q += 4) {
        for (size_t k : {0, 1, 2, 2, 3, 0}) out.push_back(quads[q + k]);
    }
    return out;
}

}  // namespace tess
