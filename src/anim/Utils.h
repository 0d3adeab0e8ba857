#pragma once

#include <climits>
#include <functional>
#include <utility>
#include <vector>

#include "platform/core/Routine.h"
#include "platform/core/Transform.h"
#include "platform/core/TransformHandle.h"
#include "platform/core/Vec3.h"

namespace tess {

// Frame-counted tweens and the random-number entry point for pieces. A tween of duration d writes
// ceiling(d * 60) values, one per frame, the first in the frame it starts and the last exactly on the
// target; a caller that awaits it goes on one frame after the target was written. The moved object is
// held by handle: a tween whose object is gone ends without writing.
class Utils {
public:
    // [min, max): from the tournament platform's sequence while a match is in progress, else the engine's.
    static int GetRandomNumber(int min = 0, int max = INT_MAX);

    static Routine MoveTo(TransformHandle transform, Vec3 position, float duration = 0.2f);
    static Routine MoveToLocal(TransformHandle transform, Vec3 position, float duration = 0.2f);
    static Routine ScaleTo(TransformHandle transform, Vec3 scale, float duration = 0.2f);
    static Routine RotateTo(TransformHandle transform, Vec3 rotation, float duration = 0.2f);

    // Moves at a speed in world units per second; snaps to the target once within 0.1 or when the
    // distance stops changing.
    static Routine MoveToPosition(TransformHandle transform, Vec3 position, float speed);
    static std::vector<Vec3> GetParabolicPositions(const Transform& startPoint, const Transform& endPoint,
                                                   int totalPoints, float entricity);
    static Routine MoveToPositionByParabola(TransformHandle source, TransformHandle startPoint,
                                            TransformHandle endPoint, int totalPoints, float entricity,
                                            float speed, std::function<void()> onSuccess);

    template <class T>
    static void Swap(std::vector<T>& list, int index0, int index1) {
        T saved = list[index0];
        list[index0] = list[index1];
        list[index1] = saved;
    }
};

}  // namespace tess
