#include "screen/GroupFade.h"

#include <algorithm>

#include "platform/core/Engine.h"
#include "platform/ui/CanvasGroup.h"

namespace tess {

Routine GroupFade::Run(CanvasGroup* group, float from, float to, double duration) {
    constexpr double TimeEpsilon = 1e-9;
    double timer = 0;
    do {
        timer += group->engine().DeltaTime();  // the group's own engine (tests may run more than one)
        const float u = static_cast<float>(std::clamp(timer / duration, 0.0, 1.0));
        group->alpha = from + (to - from) * u;
        co_await NextFrame();
    } while (timer < duration - TimeEpsilon);
}

}  // namespace tess
