#pragma once

#include "art/ArtId.h"
#include "art/Raster.h"

namespace tess {

// White icons on transparent, designed on a 128 px grid with one stroke weight so they read as a set.
class IconArt {
public:
    static constexpr int kSize = 128;
    // Half-width of every line in the set.
    static constexpr float kStroke = 8.0f;

    static bool IsIcon(ArtId id) { return id >= ArtId::IconPause && id <= ArtId::IconCheck; }
    // An empty raster for ids that are not icons.
    static Raster Icon(ArtId id);
};

}  // namespace tess
