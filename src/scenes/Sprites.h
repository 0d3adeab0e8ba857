#pragma once

#include <memory>

#include "art/ArtId.h"

namespace tess {

class Sprite;

// The art library's images as sprites (with their 9-slice borders), made once and shared. The board's
// images (cells, tiles, highlights, tile marks) are sprites over the board atlas.
class Sprites {
public:
    static const std::shared_ptr<Sprite>& Get(ArtId id);
};

}  // namespace tess
