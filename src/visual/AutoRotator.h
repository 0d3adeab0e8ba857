#pragma once

#include "platform/core/Behaviour.h"
#include "platform/core/Vec3.h"

namespace tess {

// Spins its object at a constant rate about its own axes.
class AutoRotator : public Behaviour {
public:
    Vec3 speed;  // degrees per second about x, y and z

    void Update() override;
};

}  // namespace tess
