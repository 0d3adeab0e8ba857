#pragma once

namespace tess {
class Engine;
// Home: the title, the play button, tutorial, sound and rate buttons, and the sibling games' promotions.
class HomeScene {
public:
    static void Build(Engine& engine);
};
}  // namespace tess
