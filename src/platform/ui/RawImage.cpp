/*
 * Draws one textured quad over the object's rectangle and remembers the texture and uvRect it was
 * built from, so that MeshInputsChanged can compare them later.
 */
#include "platform/ui/RawImage.h"

namespace tess {

const std::shared_ptr<Texture>& RawImage::MainTexture() const {
    return texture ? texture : Texture::White();
}

bool RawImage::MeshInputsChanged() {
    // The type is written tess::Rect because the member function Rect() hides it here.
    const tess::Rect& u = builtUv_;
    return texture.get() != builtTexture_ || u.x != uvRect.x || u.y != uvRect.y || u.width != uvRect.width ||
           u.height != uvRect.height;
}

void RawImage::PopulateMesh(std::vector<UIVertex>& quads) {
    builtTexture_ = texture.get();
    builtUv_ = uvRect;
    RectTransform* rt = Rect();
    if (!rt) return;
    const tess::Rect r = rt->GetRect();
    // A uvRect of (0.25, 0, 0.5, 1) runs u from 0.25 to 0.75, the middle half.
    const float u0 = uvRect.x, u1 = uvRect.x + uvRect.width;
    const float v0 = uvRect.y, v1 = uvRect.y + uvRect.height;  // v0 at the top edge
    quads.push_back({{r.x, r.y + r.height, 0}, color, {u0, v0}});
    quads.push_back({{r.x + r.width, r.y + r.height, 0}, color, {u1, v0}});
    quads.push_back({{r.x + r.width, r.y, 0}, color, {u1, v1}});
    quads.push_back({{r.x, r.y, 0}, color, {u0, v1}});
}

}  // namespace tess
