#pragma once

#include "platform/core/Behaviour.h"

namespace tess {

// The start-up screen: a second's pause, then Home.
class InitManager : public Behaviour {
public:
    void Start() override;

private:
    Routine LoadHome();
};

}  // namespace tess
