#pragma once

#include <vector>

#include "platform/core/Behaviour.h"
#include "platform/core/Object.h"
#include "platform/core/Routine.h"
#include "platform/ui/RectTransform.h"

namespace tess {

// The title's letter wave: every animationDelay seconds each letter in turn swells to maxScale and
// shrinks back, the next one letterAnimationDelay seconds after the one before. Runs while the object
// lives; overlapping waves blend, since every swell starts from the letter's current scale.
class TitleView : public Behaviour {
public:
    std::vector<RectTransform*> letters;  // in wave order
    float animationDelay = 5;
    float maxScale = 1.3f;
    float letterAnimationDuration = 0.2f;  // each half of a swell
    float letterAnimationDelay = 0.15f;

    void Start() override;

private:
    Routine WaveLoop();
    Routine Process(Handle<RectTransform> view, double delay);
};

}  // namespace tess
