#pragma once

#include "platform/core/Behaviour.h"
#include "platform/core/Event.h"

namespace tess {

// Raises onStartEvent once, on its first frame.
class OnStartEvent : public Behaviour {
public:
    Event onStartEvent;

    void Start() override;
};

}  // namespace tess
