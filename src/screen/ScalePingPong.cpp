/*
 * Drives the object's scale from a triangle wave of game time while enabled.
 */
#include "screen/ScalePingPong.h"

#include <cmath>

#include "platform/core/Engine.h"

namespace tess {

float ScalePingPong::PingPong(float t, float length) {
    // A zero length would make fmod return NaN.
    if (length <= 0) return 0;
    // With length 0.1, t = 0.13 gives phase 0.13 and returns 0.1 - 0.03 = 0.07.
    float phase = std::fmod(std::fabs(t), 2 * length);
    return length - std::fabs(phase - length);
}

void ScalePingPong::Update() {
    const float s = minValue + PingPong(static_cast<float>(engine().Time()) * speedScale, length);
    transform().localScale = {s, s, s};
}

void ScalePingPong::OnDisable() {
    transform().localScale = {1, 1, 1};
}

}  // namespace tess
