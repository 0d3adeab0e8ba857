#pragma once

#include <functional>

#include "platform/core/Object.h"
#include "platform/core/Routine.h"
#include "platform/core/Vec3.h"

namespace tess {

// Interpolation over a duration in seconds of frame time. The progress form hands the raw progress
// (one frame's worth first, never 0, and 1 or more last); the value forms clamp it, so their last value is
// exactly the target. A duration of 0 or less calls nothing. The routines are returned unstarted.
// The value forms take the object they animate for (may be none): once it is gone the lerp ends.
class LerpExtensions {
public:
    static Routine Lerp(float duration, std::function<void(float)> action);
    static Routine Lerp(Handle<const Object> owner, Vec3 from, Vec3 to, float duration,
                        std::function<void(Vec3)> action);
    static Routine Lerp(Handle<const Object> owner, float from, float to, float duration,
                        std::function<void(float)> action);

private:
    static Routine Progress(Handle<const Object> owner, float duration, std::function<void(float)> action);
};

}  // namespace tess
