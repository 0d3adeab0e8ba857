#pragma once

#include "platform/core/Routine.h"

namespace tess {

class CanvasGroup;

// Fades a group's alpha from one value to another over a duration, one step per frame; game time adds
// up 1/60 s steps, so a 0.3 s fade takes exactly 18 of them. The panels' show and hide use it.
class GroupFade {
public:
    static Routine Run(CanvasGroup* group, float from, float to, double duration);
};

}  // namespace tess
