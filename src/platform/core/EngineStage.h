#pragma once

namespace tess {

class Engine;

// A subsystem that hooks into fixed points of the frame (input dispatch, drawing, scene loads).
class EngineStage {
public:
    virtual ~EngineStage() = default;
    virtual void Input(Engine&) {}
    virtual void Render(Engine&) {}
    virtual void SceneLoaded(Engine&) {}
};

}  // namespace tess
