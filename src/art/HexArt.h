#pragma once

#include "art/Raster.h"

namespace tess {

// The board's hexagons: flat-topped (corners left and right), drawn at twice the display size.
class HexArt {
public:
    static constexpr int kWidth = 256;
    static constexpr int kHeight = 224;
    // Centre to corner; leaves 2 px of room for the antialiased edge left and right.
    static constexpr float kRadius = 126.0f;
    static constexpr int kGlowSize = 256;

    static Raster Cell();
    static Raster Tile();
    static Raster Highlight();
    static Raster Glow();

    // A bevelled tile of circumradius `radius` at `centre`, multiplied by `tint` (white for the
    // tintable tile). Used by the logo too.
    static void PaintTile(Raster& raster, Vec2 centre, float radius, Rgba tint);
};

}  // namespace tess
