#pragma once

namespace tess {

// The kinds of booster.
enum class HelperType { Bomb = 0, Laser = 1, TimeMachine = 2 };

}  // namespace tess
