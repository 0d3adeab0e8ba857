#pragma once

namespace tess {
class Engine;
// The match.
class GamePlayScene {
public:
    static void Build(Engine& engine);
};
}  // namespace tess
