#pragma once

namespace tess {

class Engine;

// Objects built once in the first scene and kept for the life of the process: the full-screen fader,
// the sound manager with the music, and analytics.
class PersistentObjects {
public:
    static void Build(Engine& engine);
};

}  // namespace tess
