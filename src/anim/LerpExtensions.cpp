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
    co_await Lerp(duration, [from, to, action](float progress) {
        action(Vec3::Lerp(from, to, std::clamp(progress, 0.0f, 1.0f)));
    });
}

Routine LerpExtensions::Lerp(Behaviour*, float from, float to, float duration, std::function<void(float)> action) {
    co_await Lerp(duration, [from, to, action](float progress) {
        action(from + (to - from) * std::clamp(progress, 0.0f, 1.0f));
    });
}

}  // namespace tess
