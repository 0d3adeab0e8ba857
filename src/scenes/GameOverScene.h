#pragma once

namespace tess {
class Engine;
// GameOver: the final score, the high score and the submit button that drains.
class GameOverScene {
public:
    static void Build(Engine& engine);
};
}  // namespace tess
