#pragma once

#include "audio/SoundEvent.h"
#include "platform/core/Behaviour.h"

namespace tess {

class Button;

// Raises a sound event from a scene without code: on a button's click (when its object has one) or from
// a scene event bound to Trigger.
class SoundTrigger : public Behaviour {
public:
    SoundEvent soundEvent = SoundEvent::ButtonClick;  // configured in the scene
    Button* button = nullptr;                         // the Button on this object, taken when created

    void Awake() override;

    void Trigger();
    void Trigger(SoundEvent arg);
};

}  // namespace tess
