/*
 * Progress adds up frame deltas and hands out the running fraction; the other forms wrap it, the
 * value forms turning that fraction into a Vec3 or a float.
 */
#include "anim/LerpExtensions.h"

#include <algorithm>

#include "platform/core/Engine.h"

namespace tess {

Routine LerpExtensions::Lerp(float duration, std::function<void(float)> action) {
    return Progress({}, duration, std::move(action));
}

Routine LerpExtensions::Progress(Handle<const Object> owner, float duration, std::function<void(float)> action) {
    // An empty handle means there is no owner to watch, so only a handle that named an object at
    // the start can end the loop early.
    const bool bound = owner.Address() != nullptr;
    float i = 0;
    while (i < duration) {
        if (bound && !owner.IsAlive()) co_return;
        // With a duration of 1 and frames of 0.4 s the action gets 0.4, 0.8 and 1.2, then the loop
        // ends.
        i += static_cast<float>(Engine::Current().DeltaTime());
        action(i / duration);
        co_await NextFrame();
    }
}

Routine LerpExtensions::Lerp(Handle<const Object> owner, Vec3 from, Vec3 to, float duration,
                             std::function<void(Vec3)> action) {
    // Named: a capturing lambda must not be a temporary of a co_await expression (GCC 12 destroys those twice).
    Routine progress = Progress(owner, duration, [from, to, action](float p) {
        action(Vec3::Lerp(from, to, std::clamp(p, 0.0f, 1.0f)));
    });
    co_await progress;
}

Routine LerpExtensions::Lerp(Handle<const Object> owner, float from, float to, float duration,
                             std::function<void(float)> action) {
    Routine progress = Progress(owner, duration, [from, to, action](float p) {
        action(from + (to - from) * std::clamp(p, 0.0f, 1.0f));
    });
    co_await progress;
}

}  // namespace tess
