#pragma once

#include "platform/core/Behaviour.h"

namespace tess {

// Switches multi-touch off for the rest of the run: only the first finger is reported.
class DisableMultiTouch : public Behaviour {
public:
    void Awake() override;
};

}  // namespace tess
