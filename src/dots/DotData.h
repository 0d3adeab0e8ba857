#pragma once

#include <memory>
#include <vector>

#include "platform/core/Color.h"
#include "platform/ui/Sprite.h"

namespace tess {

class GameObject;

// The look of one dot kind, set in the scene.
struct DotData {
    Color color = Color::White();
    std::vector<GameObject*> vfx;  // effect objects
    std::shared_ptr<Sprite> sprite;
};

}  // namespace tess
