#pragma once

#include <string>

#include "audio/SoundEvent.h"
#include "platform/audio/AudioClip.h"

namespace tess {

// A clip with the event it belongs to, for tools and logs; playback goes through the sound table.
struct Sound {
    ClipHandle clip;
    SoundEvent soundEvent = SoundEvent::ButtonClick;
    float volumeFactor = 1;
    bool isLooped = false;

    // "[Sound] " and the clip's name.
    std::string ToString() const;
};

}  // namespace tess
