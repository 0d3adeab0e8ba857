#pragma once

#include <map>
#include <vector>

#include "platform/core/EngineStage.h"
#include "platform/core/Object.h"
#include "platform/core/Vec2.h"
#include "platform/ui/Input.h"
#include "platform/ui/PointerEvents.h"

namespace tess {

class Behaviour;
class Canvas;
class Engine;
class GameObject;

// Turns the frame's input into pointer notifications. Hooked into the engine's input stage for as long
// as it lives (it must not outlive its engine): applies the queued raw events one by one, raycasts the
// topmost raycast target under each pointer and sends enter, exit, down, up, click, begin drag, drag,
// drop and end drag. On release of a drag the drop reaches the target under the pointer before the end
// of the drag reaches the dragged object. Handlers may load scenes, destroy objects or switch
// themselves off: targets are held by handles and re-checked before every call.
class EventSystem : public EngineStage {
public:
    explicit EventSystem(Engine& engine);
    ~EventSystem() override;
    EventSystem(const EventSystem&) = delete;
    EventSystem& operator=(const EventSystem&) = delete;

    // The event system of the current engine (the most recent one), or nullptr.
    static EventSystem* Current();

    tess::Input& input() { return input_; }
    const tess::Input& input() const { return input_; }
    Engine& engine() const { return engine_; }

    // Reference pixels a press has to move (at least) before the drag begins.
    float dragThreshold = 10.0f;
    // A resting pointer that is not pressed is raycast again every this many frames.
    static constexpr int HoverRefreshFrames = 4;
    // A second press on the same object within this many seconds counts as a double click.
    double doubleClickTime = 0.3;

    // The topmost raycast target under a point in reference pixels, or nullptr.
    GameObject* Raycast(Vec2 reference) const;
    // Every raycast target under the point, topmost first.
    std::vector<GameObject*> RaycastAll(Vec2 reference) const;

    // The state of a pointer (0 = primary), or nullptr if it never appeared.
    const PointerEventData* Pointer(int pointerId = 0) const;
    bool IsPointerOverGameObject(int pointerId = 0) const;

    void Input(Engine& engine) override;

private:
    struct PointerState {
        PointerEventData data;
        Handle<GameObject> enter, press, drag, lastPress;
        std::vector<Handle<GameObject>> hovered;  // the enter target and its ancestors, deepest first
        std::vector<Handle<GameObject>> wasHovered;  // the chain before the last change, kept for its room
        bool present = false;                     // has a position (touches only while down)
        bool pressed = false;
        bool touch = false;
        bool changedThisFrame = false;
    };

    void Process(const PointerChange& change);
    void UpdateHover(PointerState& p);
    void ExitAll(PointerState& p);
    void Press(PointerState& p);
    void DragStep(PointerState& p);
    void Release(PointerState& p);
    void Sync(PointerState& p) const;

    template <class T>
    void Execute(const Handle<GameObject>& target, PointerState& p, void (T::*method)(PointerEventData&));

    Engine& engine_;
    tess::Input input_;
    std::map<int, PointerState> pointers_;
    mutable std::vector<Canvas*> canvasBuffer_;  // raycast scratch, kept to avoid allocating per frame
    mutable std::vector<GameObject*> rootBuffer_;
    mutable std::vector<GameObject*> hitBuffer_;
};

}  // namespace tess
