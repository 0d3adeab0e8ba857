#pragma once

#include <memory>

#include "platform/core/Vec2.h"
#include "platform/render/Texture.h"
#include "platform/ui/RectTransform.h"

namespace tess {

// Widths of the fixed edges of a 9-slice sprite, in sprite pixels.
struct SpriteBorder {
    float left = 0, bottom = 0, right = 0, top = 0;
    bool Any() const { return left > 0 || bottom > 0 || right > 0 || top > 0; }
};

// A rectangle of a texture shown by images: the pixel rectangle (x, y from the texture's top left, as
// its rows are stored), a pivot (0..1 of the rectangle, y up) and an optional 9-slice border.
class Sprite {
public:
    Sprite(std::shared_ptr<Texture> texture, Rect rect, Vec2 pivot, SpriteBorder border, float pixelsPerUnit);

    // A null texture stays null (the sprite then draws white); an empty rect means the whole texture.
    static std::shared_ptr<Sprite> Create(std::shared_ptr<Texture> texture, Rect rect = {},
                                          Vec2 pivot = {0.5f, 0.5f}, SpriteBorder border = {},
                                          float pixelsPerUnit = 100.0f);

    const std::shared_ptr<Texture>& texture() const { return texture_; }
    const Rect& rect() const { return rect_; }
    Vec2 pivot() const { return pivot_; }
    const SpriteBorder& border() const { return border_; }
    float pixelsPerUnit() const { return pixelsPerUnit_; }
    Vec2 Size() const { return rect_.Size(); }

    // Texture coordinates of the rectangle's corners: uvMin is the top left, uvMax the bottom right.
    Vec2 UvMin() const { return uvMin_; }
    Vec2 UvMax() const { return uvMax_; }

private:
    std::shared_ptr<Texture> texture_;
    Rect rect_;
    Vec2 pivot_;
    SpriteBorder border_;
    float pixelsPerUnit_;
    Vec2 uvMin_, uvMax_;
};

}  // namespace tess
