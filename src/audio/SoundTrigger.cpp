/*
 * Forwards clicks and direct calls to SoundManager::PlaySound and keeps no audio source itself.
 */
#include "audio/SoundTrigger.h"

#include "audio/SoundManager.h"
#include "platform/ui/Button.h"

namespace tess {

void SoundTrigger::Awake() {
    button = gameObject().GetComponent<Button>();
    // The cast picks the Trigger without arguments, as the bare name is overloaded.
    if (button)
        button->onClick.Subscribe(this, static_cast<void (SoundTrigger::*)()>(&SoundTrigger::Trigger));
}

void SoundTrigger::Trigger() {
    SoundManager::PlaySound(soundEvent);
}

void SoundTrigger::Trigger(SoundEvent arg) {
    SoundManager::PlaySound(arg);
}

}  // namespace tess
