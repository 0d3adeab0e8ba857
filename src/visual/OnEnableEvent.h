#pragma once

#include "platform/core/Behaviour.h"
#include "platform/core/Event.h"

namespace tess {

// Raises onEnableEvent every time it is switched on (its object shown, or the behaviour enabled).
class OnEnableEvent : public Behaviour {
public:
    Event onEnableEvent;

    void OnEnable() override;
};

}  // namespace tess
