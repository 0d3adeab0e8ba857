#pragma once

#include "platform/core/Behaviour.h"

namespace tess {

// A slow pulse of its object's scale, between minValue and minValue + length. It follows the global
// game time, so several pulsing objects stay in phase; switching it off puts the scale back to 1.
class ScalePingPong : public Behaviour {
public:
    float minValue = 0.95f;
    float length = 0.1f;
    float speedScale = 0.1f;

    void Update() override;
    void OnDisable() override;

    // Rises from 0 to length and falls back to 0, period 2 * length.
    static float PingPong(float t, float length);
};

}  // namespace tess
