#pragma once

#include <string>
#include <vector>

#include "audio/SoundEvent.h"
#include "platform/audio/AudioClip.h"

namespace tess {

// How often a clip plays once its delay has passed.
struct RepeatConfig {
    int count = 1;
    float interval = 0;  // seconds waited after each play
};

// One alternative for an event: the clip and how to play it.
struct ClipConfig {
    ClipHandle clip;
    RepeatConfig repeat;
    float delay = 0;   // seconds before the first play
    float volume = 1;  // multiplied by the player's effect volume
};

// One entry of the sound table: the event it answers and its alternatives, one picked at random.
struct SoundConfig {
    std::string name;  // a label for people reading the table
    SoundEvent soundEvent = SoundEvent::ButtonClick;
    std::vector<ClipConfig> clips;
};

}  // namespace tess
