#pragma once

namespace tess {

// The game's scenes by build index.
enum class Scenes { Init = 0, Home = 1, GamePlay = 2, GameOver = 3 };

}  // namespace tess
