#pragma once

namespace tess {

class Engine;

// Registers every scene of the game with the engine, by index and name.
class GameScenes {
public:
    static void Register(Engine& engine);
};

}  // namespace tess
