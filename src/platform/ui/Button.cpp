/*
 * Turns pointer events into a click and a visible state. The handlers record whether the pointer
 * is held and inside, then Refresh derives the state and applies tint and scale. It remembers the
 * values it wrote, to tell its own changes from those of other code.
 */
#include "platform/ui/Button.h"

#include "platform/core/GameObject.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/Graphic.h"

namespace tess {

bool Button::IsInteractable() const {
    return interactable && IsActiveAndEnabled() && CanvasGroup::Interactable(gameObject());
}

Button::State Button::CurrentState() const {
    if (!IsInteractable()) return State::Disabled;
    // Dragging off a held button shows Normal; coming back before release shows Pressed again.
    return held_ && inside_ ? State::Pressed : State::Normal;
}

void Button::OnPointerDown(PointerEventData&) {
    held_ = true;
    inside_ = true;
    Refresh();
}

void Button::OnPointerUp(PointerEventData&) {
    held_ = false;
    Refresh();
}

void Button::OnPointerClick(PointerEventData&) {
    if (IsInteractable()) onClick.Invoke();
}

void Button::OnPointerEnter(PointerEventData&) {
    inside_ = true;
    Refresh();
}

void Button::OnPointerExit(PointerEventData&) {
    inside_ = false;
    Refresh();
}

// The interactable flag and the groups above can change at any time; follow them every frame.
void Button::Update() {
    Refresh();
}

void Button::OnDisable() {
    // A press does not survive disabling, and the graphic gets its untinted colour back.
    held_ = inside_ = false;
    RestoreScale();
    if (Graphic* g = targetGraphic.Get(); g && tinted_) {
        g->color = baseColor_;
        tinted_ = false;
    }
}

void Button::RestoreScale() {
    if (!scaled_) return;
    scaled_ = false;
    // A tween may have taken over the scale meanwhile; only undo our own change.
    if (transform().localScale == pressedScaleValue_) transform().localScale = restScale_;
}

void Button::Refresh() {
    State state = CurrentState();
    // The rest scale is taken once per press. Without scaled_, a pressedScale of 0.9 would shrink
    // 1 to 0.9, then 0.81 on the next frame.
    if (state == State::Pressed && !scaled_ && pressedScale != 1.0f) {
        restScale_ = transform().localScale;
        pressedScaleValue_ = {restScale_.x * pressedScale, restScale_.y * pressedScale, restScale_.z};
        transform().localScale = pressedScaleValue_;
        scaled_ = true;
    } else if (state != State::Pressed) {
        RestoreScale();
    }

    Graphic* g = targetGraphic.Get();
    if (!g) return;
    // A colour other than the one last applied was set elsewhere and becomes the new base.
    // Otherwise the base stays, or the tint would multiply into itself every frame.
    if (!tinted_ || !(g->color == applied_)) baseColor_ = g->color;
    const Color& tint = state == State::Pressed    ? pressedColor
                        : state == State::Disabled ? disabledColor
                                                   : normalColor;
    applied_ = baseColor_ * tint;
    g->color = applied_;
    tinted_ = true;
}

}  // namespace tess
