#pragma once

#include <functional>

#include "platform/core/Routine.h"
#include "platform/core/Vec3.h"

namespace tess {

class Behaviour;

// Interpolation over a duration in seconds of frame time. The progress form hands the raw progress
// (one frame's worth first, never 0, and 1 or more last); the value forms clamp it, so their last value is
// exactly the target. A duration of 0 or less calls nothing. The routines are returned unstarted.
class LerpExtensions {
public:
    static Routine Lerp(float duration, std::function<void(float)> action);
    static Routine Lerp(Behaviour* unused, Vec3 from, Vec3 to, float duration, std::function<void(Vec3)> action);
    static Routine Lerp(Behaviour* unused, float from, float to, float duration, std::function<void(float)> action);
};

}  // namespace tess
