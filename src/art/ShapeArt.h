/*
 * Fixes the pixel sizes of the shapes and declares the functions that each draw one into a new
 * Raster, sharing no state.
 */
#pragma once

#include "art/Raster.h"

namespace tess {

// White UI shapes for tinting (buttons, panels, badges) and the screen background gradient.
class ShapeArt {
public:
    static constexpr int kRectSize = 128;
    static constexpr float kRectRadius = 32.0f;
    static constexpr float kOutlineWidth = 6.0f;
    static constexpr int kCircleSize = 256;
    static constexpr int kPanelSize = 192;
    // Leaves room for the shadow, whose lower side fades out at 96 + 8 + 64 + 14 = 182 of 192
    // pixels.
    static constexpr int kPanelMargin = 28;
    static constexpr float kPanelRadius = 40.0f;
    static constexpr int kPanelShadowDrop = 8;
    static constexpr int kPillWidth = 192;
    static constexpr int kPillHeight = 128;
    static constexpr int kGradientWidth = 4;
    static constexpr int kGradientHeight = 512;

    static Raster RoundedRect();
    static Raster RoundedRectOutline();
    static Raster Circle();
    static Raster Panel();
    static Raster Pill();
    static Raster BackgroundGradient();
};

}  // namespace tess
