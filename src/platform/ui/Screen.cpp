/*
 * Fits the reference area into the window and converts points between screen, reference and world
 * space, with reference pixels as the middle step between the other two.
 */
#include "platform/ui/Screen.h"

#include <algorithm>

#include "platform/ui/Canvas.h"

namespace tess {

void Screen::SetSize(int width, int height) {
    width_ = std::max(width, 0);
    height_ = std::max(height, 0);
    // The tighter axis decides: a 1080 x 2400 window gives min(1, 1.25) = 1, leaving bars of 240
    // above and below.
    scale_ = std::min(float(width_) / Canvas::ReferenceWidth, float(height_) / Canvas::ReferenceHeight);
    const float w = Canvas::ReferenceWidth * scale_, h = Canvas::ReferenceHeight * scale_;
    letterbox_ = {(float(width_) - w) * 0.5f, (float(height_) - h) * 0.5f, w, h};
}

Vec2 Screen::ReferenceToScreen(Vec2 reference) const {
    return {letterbox_.x + reference.x * scale_, letterbox_.y + reference.y * scale_};
}

Vec2 Screen::ScreenToReference(Vec2 screen) const {
    // A window with no width or height has scale 0, which must not be divided by.
    if (scale_ <= 0) return {0, 0};
    return {(screen.x - letterbox_.x) / scale_, (screen.y - letterbox_.y) / scale_};
}

Vec2 Screen::WorldToScreen(Vec2 world) const {
    return ReferenceToScreen(Canvas::WorldToReference(world));
}

Vec2 Screen::ScreenToWorld(Vec2 screen) const {
    return Canvas::ReferenceToWorld(ScreenToReference(screen));
}

}  // namespace tess
