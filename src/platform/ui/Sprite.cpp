/*
 * Converts a pixel rectangle of a texture into texture coordinates once, at construction, so
 * drawing code only reads stored values.
 */
#include "platform/ui/Sprite.h"

namespace tess {

Sprite::Sprite(std::shared_ptr<Texture> texture, Rect rect, Vec2 pivot, SpriteBorder border,
               float pixelsPerUnit)
    : texture_(std::move(texture)),
      rect_(rect),
      pivot_(pivot),
      border_(border),
      pixelsPerUnit_(pixelsPerUnit) {
    // The fallback of 1 keeps the divisions below defined without a usable texture. A 64 by 32
    // rectangle at (0, 32) of a 128 by 128 texture gives (0, 0.25) to (0.5, 0.5).
    const float tw = texture_ && texture_->Width() > 0 ? float(texture_->Width()) : 1.0f;
    const float th = texture_ && texture_->Height() > 0 ? float(texture_->Height()) : 1.0f;
    if (rect_.width <= 0 || rect_.height <= 0) rect_ = {0, 0, texture_ ? tw : 1.0f, texture_ ? th : 1.0f};
    uvMin_ = {rect_.x / tw, rect_.y / th};
    uvMax_ = {(rect_.x + rect_.width) / tw, (rect_.y + rect_.height) / th};
}

std::shared_ptr<Sprite> Sprite::Create(std::shared_ptr<Texture> texture, Rect rect, Vec2 pivot,
                                       SpriteBorder border, float pixelsPerUnit) {
    return std::make_shared<Sprite>(std::move(texture), rect, pivot, border, pixelsPerUnit);
}

}  // namespace tess
