#pragma once

#include <memory>
#include <vector>

#include "platform/core/Behaviour.h"
#include "platform/ui/Image.h"
#include "platform/ui/Sprite.h"

namespace tess {

// Shows one of its sprites, picked at random when created (engine generator).
class RandomSprite : public Behaviour {
public:
    Image* view = nullptr;
    std::vector<std::shared_ptr<Sprite>> sprites;

    void Awake() override;
};

}  // namespace tess
