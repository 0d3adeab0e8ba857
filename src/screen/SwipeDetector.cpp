/*
 * Turns a pointer press and release into one of two process-wide events. Update records the
 * positions and, on release, calls DetectSwipe, which checks the distance, picks the axis and
 * sign, and raises OnSwipe or OnSwipeFailed.
 */
#include "screen/SwipeDetector.h"

#include <cmath>

#include "platform/ui/Input.h"
#include "platform/core/ServiceContext.h"

namespace tess {

EventOf<SwipeData>& SwipeDetector::OnSwipe() {
    static EventOf<SwipeData> event;
    return event;
}

Event& SwipeDetector::OnSwipeFailed() {
    static Event event;
    return event;
}

void SwipeDetector::ResetProcessState() {
    OnSwipe().Clear();
    OnSwipeFailed().Clear();
}

void SwipeDetector::Update() {
    const Input& input = Input::Current();
    // The press sets both points, so a release in the same frame measures zero distance.
    if (input.GetMouseButtonDown(0)) {
        fingerUpPosition = input.MousePosition();
        fingerDownPosition = input.MousePosition();
    }
    if (input.GetMouseButtonUp(0)) {
        fingerDownPosition = input.MousePosition();
        DetectSwipe();
    }
}

void SwipeDetector::DetectSwipe() {
    if (!SwipeDistanceCheckMet()) {
        OnSwipeFailed().Invoke();
        return;
    }
    if (IsVerticalSwipe()) {
        // fingerUpPosition holds the press and fingerDownPosition the release. From (100,100) to
        // (150,400) the vertical 300 beats the horizontal 50, and the positive difference means
        // Up.
        SendSwipe(fingerDownPosition.y - fingerUpPosition.y > 0 ? SwipeDirection::Up : SwipeDirection::Down);
    } else {
        SendSwipe(fingerDownPosition.x - fingerUpPosition.x > 0 ? SwipeDirection::Right
                                                                : SwipeDirection::Left);
    }
    fingerUpPosition = fingerDownPosition;
}

bool SwipeDetector::IsVerticalSwipe() const {
    return VerticalMovementDistance() > HorizontalMovementDistance();
}

bool SwipeDetector::SwipeDistanceCheckMet() const {
    // Each axis is tested alone: with a minimum of 200, a diagonal move of (150,150) fails
    // although it is about 212 long.
    return VerticalMovementDistance() > minDistanceForSwipe ||
           HorizontalMovementDistance() > minDistanceForSwipe;
}

float SwipeDetector::VerticalMovementDistance() const {
    return std::fabs(fingerDownPosition.y - fingerUpPosition.y);
}

float SwipeDetector::HorizontalMovementDistance() const {
    return std::fabs(fingerDownPosition.x - fingerUpPosition.x);
}

void SwipeDetector::SendSwipe(SwipeDirection direction) {
    // The release goes first, so StartPosition minus EndPosition points along the swipe.
    OnSwipe().Invoke({fingerDownPosition, fingerUpPosition, direction});
}

namespace {
// Put back with every other process-wide state (ServiceContext::ResetStatics).
[[maybe_unused]] const bool resets = ServiceContext::OnReset(&SwipeDetector::ResetProcessState);
}  // namespace

}  // namespace tess
