#include "visual/PositionPingPong.h"

#include "anim/LerpExtensions.h"
#include "platform/core/Engine.h"

namespace tess {

void PositionPingPong::Start() {
    StartCoroutine(Walk(), "PositionPingPong");
}

Routine PositionPingPong::Walk() {
    Transform* own = &transform();
    for (;;) {
        if (points.empty()) {
            WaitUntil filled([this] { return !points.empty(); });
            co_await filled;
        }
        const int64_t passStart = engine().FrameCount();
        for (size_t i = 0; i < points.size(); ++i) {
            const PositionData point = points[i];
            if (point.moveToWithDuration <= 0) {
                // The timed lerp calls nothing for no duration; arrive at once instead of never.
                own->localPosition = point.position;
                continue;
            }
            Routine leg = LerpExtensions::Lerp(this, own->localPosition, point.position, point.moveToWithDuration,
                                               [own](Vec3 p) { own->localPosition = p; });
            co_await leg;
        }
        // Points that all take no time must not spin the routine within one frame.
        if (engine().FrameCount() == passStart) co_await NextFrame();
    }
}

}  // namespace tess
