#pragma once

#include "platform/core/Behaviour.h"

namespace tess {

// Sets the application's target frame rate when created.
class SetTargetFrameRate : public Behaviour {
public:
    int targetFrameRate = 60;

    void Awake() override;
};

}  // namespace tess
