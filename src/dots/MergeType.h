#pragma once

namespace tess {

// How a merge came about.
enum class MergeType { Regular = 0, Colored = 1, Bomb = 2, Laser = 3 };

}  // namespace tess
