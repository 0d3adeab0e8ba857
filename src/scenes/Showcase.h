#pragma once

namespace tess {

class Engine;

// A small scene that shows the drawing kit at work: text, images with fills and fades, a hexagon.
class Showcase {
public:
    static void Build(Engine& engine);
};

}  // namespace tess
