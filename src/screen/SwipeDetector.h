#pragma once

#include "match/Singleton.h"
#include "platform/core/Event.h"
#include "platform/core/Vec2.h"
#include "screen/SwipeData.h"
#include "screen/SwipeDirection.h"

namespace tess {

// Recognises swipes of the primary pointer (mouse or first touch) from its press and release: a release
// more than minDistanceForSwipe screen pixels from the press, on either axis, is a swipe along the axis
// it moved most (a tie counts as horizontal); any other release is a failed swipe. Movement while held
// counts for nothing. Present once in a scene that wants swipes.
class SwipeDetector : public Singleton<SwipeDetector> {
public:
    static constexpr float DefaultMinDistance = 200.0f;

    Vec2 fingerDownPosition;  // the latest pointer position of the gesture (press, then release)
    Vec2 fingerUpPosition;    // the gesture's reference point (press, then each recognised release)
    float minDistanceForSwipe = DefaultMinDistance;

    // Process-wide, so listeners need not find the detector; bound listeners are dropped with their object.
    static EventOf<SwipeData>& OnSwipe();
    static Event& OnSwipeFailed();
    // Removes every listener of both events.
    static void ResetProcessState();

    void Update() override;
    void DetectSwipe();

private:
    bool IsVerticalSwipe() const;
    bool SwipeDistanceCheckMet() const;
    float VerticalMovementDistance() const;
    float HorizontalMovementDistance() const;
    void SendSwipe(SwipeDirection direction);
};

}  // namespace tess
