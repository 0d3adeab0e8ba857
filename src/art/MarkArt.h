#pragma once

#include "art/Raster.h"

namespace tess {

// The seven tile marks (one per palette colour, so colour is never the only cue) and the small
// decorations drawn beside the score: page dot and sparkle.
class MarkArt {
public:
    static constexpr int kMarkCount = 7;
    static constexpr int kMarkSize = 128;
    static constexpr int kSparkleSize = 128;
    static constexpr int kDotSize = 64;

    // 0 dot, 1 ring, 2 bar, 3 triangle, 4 diamond, 5 plus, 6 star.
    static Raster Mark(int index);
    // Mark `index` designed on a 128 px square, scaled by `scale` and centred at `centre`.
    static void PaintMark(Raster& raster, int index, Vec2 centre, float scale, Rgba colour);

    static Raster Sparkle();
    static Raster Dot();
};

}  // namespace tess
