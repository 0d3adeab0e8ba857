#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/core/GameObject.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/Input.h"
#include "platform/ui/PointerEvents.h"
#include "platform/ui/RectTransform.h"
#include "support/EngineFixture.h"

// Helpers for the pointer, button, layout and tween tests of the UI toolkit.
namespace tess::test::events {

// The smallest concrete graphic: one quad over its rectangle.
class QuadGraphic : public Graphic {
protected:
    void PopulateMesh(std::vector<UIVertex>& quads) override {
        tess::Rect r = Rect()->GetRect();
        for (Vec2 p : {r.Min(), Vec2{r.x, r.y + r.height}, r.Max(), Vec2{r.x + r.width, r.y}})
            quads.push_back({{p.x, p.y, 0}, color, {}});
    }
};

// Notes the notifications it receives as "<tag> <what>" in a shared journal.
class Journaled : public Behaviour {
public:
    std::vector<std::string>* journal = nullptr;
    std::string tag;

protected:
    void Note(const char* what) { journal->push_back(tag + " " + what); }
};

class PressRecorder : public Journaled,
                      public IPointerDownHandler,
                      public IPointerUpHandler,
                      public IPointerClickHandler,
                      public IPointerEnterHandler,
                      public IPointerExitHandler {
public:
    std::function<void(PointerEventData&)> onDown, onClick, onEnter;

    void OnPointerDown(PointerEventData& e) override {
        Note("down");
        if (onDown) onDown(e);
    }
    void OnPointerUp(PointerEventData&) override { Note("up"); }
    void OnPointerClick(PointerEventData& e) override {
        Note("click");
        if (onClick) onClick(e);
    }
    void OnPointerEnter(PointerEventData& e) override {
        Note("enter");
        if (onEnter) onEnter(e);
    }
    void OnPointerExit(PointerEventData&) override { Note("exit"); }
};

class DragRecorder : public Journaled, public IBeginDragHandler, public IDragHandler, public IEndDragHandler {
public:
    std::vector<Vec2> dragPositions;

    void OnBeginDrag(PointerEventData&) override { Note("beginDrag"); }
    void OnDrag(PointerEventData& e) override {
        Note("drag");
        dragPositions.push_back(e.position);
    }
    void OnEndDrag(PointerEventData&) override { Note("endDrag"); }
};

class DropRecorder : public Journaled, public IDropHandler {
public:
    std::function<void(PointerEventData&)> onDrop;

    void OnDrop(PointerEventData& e) override {
        Note("drop");
        if (onDrop) onDrop(e);
    }
};

// A headless engine with an event system and one canvas. Reference pixels are screen pixels.
class UiFixture : public EngineFixture {
protected:
    EventSystem events{engine};
    Input& input = events.input();
    Canvas* canvas = Canvas::Create(engine, "Canvas");
    std::vector<std::string> journal;

    GameObject* CanvasObject() const { return &canvas->gameObject(); }

    // A raycast-target quad whose centre sits at `centre`, measured from the parent's lower left corner
    // (reference pixels for a child of the canvas).
    QuadGraphic* AddQuad(const std::string& name, Vec2 centre, Vec2 size, GameObject* parent = nullptr) {
        GameObject* go = engine.CreateObject(name, parent ? parent : CanvasObject());
        go->AddComponent<RectTransform>()->Place({0, 0}, size, centre, {0.5f, 0.5f});
        return go->AddComponent<QuadGraphic>();
    }

    template <class R = PressRecorder>
    R* Record(GameObject* go, const std::string& tag) {
        auto* r = go->AddComponent<R>();
        r->journal = &journal;
        r->tag = tag;
        return r;
    }

    void Move(Vec2 p) { input.PushPointer(InputAction::Move, p); }
    void Down(Vec2 p) { input.PushPointer(InputAction::Down, p); }
    void Up(Vec2 p) { input.PushPointer(InputAction::Up, p); }
    // Press at a and release at b over separate frames.
    void Tap(Vec2 a, Vec2 b) {
        Down(a);
        Step();
        Up(b);
        Step();
    }
    std::vector<std::string> TakeJournal() { return std::exchange(journal, {}); }
};

}  // namespace tess::test::events
