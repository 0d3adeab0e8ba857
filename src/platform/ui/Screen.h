#pragma once

#include "platform/core/Vec2.h"
#include "platform/ui/RectTransform.h"

namespace tess {

// The window in pixels and the letterbox inside it: the 1080 x 1920 reference area scaled uniformly
// to fit and centred, bars on the two free sides. Screen pixels have their origin at the bottom left,
// y up; FromTopLeft turns SDL's window coordinates (y down) into them.
class Screen {
public:
    Screen() = default;
    Screen(int width, int height) { SetSize(width, height); }

    void SetSize(int width, int height);
    int Width() const { return width_; }
    int Height() const { return height_; }

    // Screen pixels per reference pixel.
    float Scale() const { return scale_; }
    // The reference area in screen pixels (bottom left origin).
    tess::Rect Letterbox() const { return letterbox_; }

    Vec2 ReferenceToScreen(Vec2 reference) const;
    Vec2 ScreenToReference(Vec2 screen) const;
    Vec2 WorldToScreen(Vec2 world) const;
    Vec2 ScreenToWorld(Vec2 screen) const;
    // True when a screen point lies on the reference area rather than on a bar.
    bool InLetterbox(Vec2 screen) const { return letterbox_.Contains(screen); }
    Vec2 FromTopLeft(float x, float y) const { return {x, float(height_) - y}; }

private:
    int width_ = 1080, height_ = 1920;
    float scale_ = 1.0f;
    tess::Rect letterbox_{0, 0, 1080, 1920};
};

}  // namespace tess
