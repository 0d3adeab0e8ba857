#pragma once

#include "platform/core/Vec2.h"
#include "screen/SwipeDirection.h"

namespace tess {

// One recognised swipe, in screen pixels. StartPosition is where the pointer was released and
// EndPosition where it went down (the detector reports them that way round).
struct SwipeData {
    Vec2 StartPosition;
    Vec2 EndPosition;
    SwipeDirection Direction = SwipeDirection::Up;
};

}  // namespace tess
