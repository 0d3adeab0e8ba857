#include "anim/LerpExtensions.h"

#include <algorithm>

#include "platform/core/Engine.h"

namespace tess {

Routine LerpExtensions::Lerp(float duration, std::function<void(float)> action) {
    float i = 0;
    while (i < duration) {
        i += static_cast<float>(Engine::Current().DeltaTime());
        action(i / duration);
        co_await NextFrame();
    }
}

Routine LerpExtensions::Lerp(Behaviour*, Vec3 from, Vec3 to, float duration, std::function<void(Vec3)> action) {
    // Named first: GCC 12 may destroy temporaries of a co_await expression twice.
    Routine progress = Lerp(duration, [from, to, action](float p) {
        action(Vec3::Lerp(from, to, std::clamp(p, 0.0f, 1.0f)));
    });
    co_await progress;
}

Routine LerpExtensions::Lerp(Behaviour*, float from, float to, float duration, std::function<void(float)> action) {
    Routine progress = Lerp(duration, [from, to, action](float p) {
        action(from + (to - from) * std::clamp(p, 0.0f, 1.0f));
    });
    co_await progress;
}

}  // namespace tess
