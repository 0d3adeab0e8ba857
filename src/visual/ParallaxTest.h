#pragma once

#include "platform/core/Behaviour.h"
#include "platform/core/Vec2.h"
#include "platform/ui/RectTransform.h"

namespace tess {

// Moves its rectangle's pivot with the device's tilt so the content drifts against it, kept within
// pivotDelta of the centre. A level device (or none: the desktop) leaves it centred.
class ParallaxTest : public Behaviour {
public:
    float speed = 1;
    RectTransform* rectTransform = nullptr;  // taken on the first frame
    Vec2 offset{0, 0};                       // the last gyroscope reading
    float pivotDelta = 0;                    // recomputed every frame

    void Start() override;
    void Update() override;
};

}  // namespace tess
