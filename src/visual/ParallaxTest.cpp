/*
 * Turns the change in gyroscope attitude since the last frame into a pivot shift, clamped around
 * the centre.
 */
#include "visual/ParallaxTest.h"

#include <algorithm>

#include "platform/core/GameObject.h"
#include "platform/ui/Input.h"

namespace tess {

void ParallaxTest::Start() {
    rectTransform = gameObject().GetComponent<RectTransform>();
}

void ParallaxTest::Update() {
    const Quat q = Input::Current().GyroAttitude();
    const Vec2 current{-q.y, q.x};
    const Vec2 delta = (current - offset) * (speed * 0.02f);
    // Stored before the early returns, so tilt that happens while nothing can move causes no jump
    // later.
    offset = current;
    if (!rectTransform) return;
    const float width = rectTransform->Size().x;
    if (width <= 0) return;  // nothing to move, and no limit to compute
    // Speed 1 and width 1000 give 0.1, so both pivot axes stay within 0.4 to 0.6.
    pivotDelta = speed * 0.2f / width * 500.0f;
    const float low = 0.5f - pivotDelta, high = 0.5f + pivotDelta;
    Vec2& pivot = rectTransform->pivot;
    // A negative speed swaps low and high, and clamp needs its bounds in order.
    pivot = {std::clamp(pivot.x + delta.x, std::min(low, high), std::max(low, high)),
             std::clamp(pivot.y + delta.y, std::min(low, high), std::max(low, high))};
}

}  // namespace tess
