#pragma once

#include <string>

#include "platform/core/Color.h"
#include "platform/core/Event.h"

namespace tess {

// A moment of the countdown, set in the scene: when the seconds left reach `time` the timer recolours
// itself, shows `name` on the banner ("{minutes}" becomes the whole minutes left), plays the warning
// sound and raises onEvent. Each fires at most once per scene.
struct TimedEvent {
    std::string name;
    int time = 0;
    float duration = 0;  // seconds the banner stays
    Event onEvent;
    Color timerColor = Color::White();
    Color color = Color::White();  // the banner text's colour
    bool shouldPulse = false;
};

}  // namespace tess
