#pragma once

#include <memory>

#include "platform/ui/Sprite.h"

namespace tess {

// One matching trio of background sprites.
struct BackgroundViewSet {
    std::shared_ptr<Sprite> main;
    std::shared_ptr<Sprite> top;
    std::shared_ptr<Sprite> bottom;
};

}  // namespace tess
