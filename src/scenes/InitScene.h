#pragma once

namespace tess {
class Engine;
// The start-up screen: the logo while the game wakes up, then Home.
class InitScene {
public:
    static void Build(Engine& engine);
};
}  // namespace tess
