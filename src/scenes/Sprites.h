#pragma once

#include <memory>

#include "art/ArtId.h"

namespace tess {

class Sprite;

// The art library's images as sprites (with their 9-slice borders), made once and shared.
class Sprites {
public:
    static const std::shared_ptr<Sprite>& Get(ArtId id);
};

}  // namespace tess
