#pragma once

namespace tess {

// The four directions a recognised swipe can take.
enum class SwipeDirection : int { Up = 0, Down = 1, Left = 2, Right = 3 };

}  // namespace tess
