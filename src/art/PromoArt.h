#pragma once

#include "art/Raster.h"

namespace tess {

// Square promotion artwork: the two sibling games (three frames each, cycled by the promotion buttons)
// and the game's own logo tile. Each is a rounded square with transparent corners.
class PromoArt {
public:
    static constexpr int kSize = 512;
    static constexpr float kCornerRadius = 96.0f;
    static constexpr int kFrames = 3;

    // Pimlo: glossy balls bouncing over a warm gradient; frame 0 ... 2 step through one bounce.
    static Raster Pimlo(int frame);
    // Quorvel: three interlocking rounded squares on a cool gradient; frame 0 ... 2 turn them a third of
    // a quarter turn each.
    static Raster Quorvel(int frame);
    // Tessaroo: a cluster of seven tiles in the palette colours, each with its mark.
    static Raster Logo();
};

}  // namespace tess
