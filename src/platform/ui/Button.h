#pragma once

#include "platform/core/Behaviour.h"
#include "platform/core/Color.h"
#include "platform/core/Event.h"
#include "platform/core/Object.h"
#include "platform/core/Vec3.h"
#include "platform/ui/PointerEvents.h"

namespace tess {

class Graphic;

// A clickable control. onClick is raised by a click (press and release over the button without a
// drag) while the button is interactable, switched on and no group fader above it forbids input. An
// optional target graphic is tinted by state (its own colour times the state's multiplier; a colour
// written by game code becomes the new base), and the button shrinks a little while held.
class Button : public Behaviour,
               public IPointerDownHandler,
               public IPointerUpHandler,
               public IPointerClickHandler,
               public IPointerEnterHandler,
               public IPointerExitHandler {
public:
    enum class State { Normal, Pressed, Disabled };

    Event onClick;
    bool interactable = true;

    Handle<Graphic> targetGraphic;
    Color normalColor = Color::White();
    Color pressedColor{0.78f, 0.78f, 0.78f, 1.0f};
    Color disabledColor{0.78f, 0.78f, 0.78f, 0.5f};
    float pressedScale = 0.95f;  // 1 turns the press feedback off

    // Interactable, switched on and allowed by every group fader above.
    bool IsInteractable() const;
    State CurrentState() const;

    void OnPointerDown(PointerEventData& eventData) override;
    void OnPointerUp(PointerEventData& eventData) override;
    void OnPointerClick(PointerEventData& eventData) override;
    void OnPointerEnter(PointerEventData& eventData) override;
    void OnPointerExit(PointerEventData& eventData) override;

    void Update() override;
    void OnDisable() override;

private:
    void Refresh();
    void RestoreScale();

    bool held_ = false;
    bool inside_ = false;
    bool scaled_ = false;
    Vec3 restScale_{1, 1, 1};
    Vec3 pressedScaleValue_{1, 1, 1};
    bool tinted_ = false;
    Color baseColor_;
    Color applied_;
};

}  // namespace tess
