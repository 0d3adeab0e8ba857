/*
 * Runs the banner's message cycle: ShowMessage sets the text and restarts Animate, which moves the
 * label through SetAnchors frame by frame. Colour and pulse are separate settings that callers
 * make around ShowMessage; the colour stays until changed, while a cycle that reaches its end
 * switches the pulse off.
 */
#include "screen/MessageBox.h"

#include "platform/core/GameObject.h"
#include "platform/core/Trace.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"
#include "screen/ScalePingPong.h"

namespace tess {

void MessageBox::Awake() {
    if (!label) label = gameObject().GetComponent<Text>();
    if (label) label->ReserveText(MessageRoom);  // a message shown in play keeps this room
}

void MessageBox::SetLabelText(const std::string& text) {
    if (label) label->text = text;
}

void MessageBox::ShowMessage(const std::string& text, float duration) {
    SetLabelText(text);
    if (Trace::Enabled()) Trace::Emit("message", {{"text", text}});  // built only when a trace is written
    // Two cycles would both write the anchors each frame. The stopped one never reaches its
    // SetPulse(false), so a pulse just set for the new message survives.
    if (animation_.IsRunning()) StopCoroutine(animation_);
    animation_ = StartCoroutine(Animate(duration), "Animate");
}

void MessageBox::SetColor(Color color) {
    if (label) label->color = color;
}

void MessageBox::SetPulse(bool state) {
    if (scalePingPong) scalePingPong->SetEnabled(state);
}

void MessageBox::SetRed() {
    SetColor(RedOrange);
}

std::string MessageBox::LabelText() const {
    return label ? label->text : std::string();
}

RectTransform* MessageBox::Rect() const {
    return label ? label->Rect() : nullptr;
}

void MessageBox::SetAnchors(Vec2 min, Vec2 max) {
    RectTransform* rect = Rect();
    if (!rect) return;
    const Vec2 anchored = rect->AnchoredPosition();
    rect->anchorMax = max;
    rect->anchorMin = min;
    rect->SetAnchoredPosition(anchored);
}

Routine MessageBox::Animate(float duration) {
    const Vec2 offset{1, 0};
    // One parent width to the left. Adding offset gives (0,0)-(1,1), which spans the parent;
    // halfway through the slide-in, at t = 0.5, min.x is -0.5.
    Vec2 min{-1, 0};
    Vec2 max{0, 1};
    // Until a slide step writes them, the anchors stay where the scene put them (the first message).
    if (!skipFirstAppear) {
        if (background) background->CrossFadeAlpha(1, FadeDuration);
        for (int i = 0; i < SlideSteps; ++i) {
            const float t = static_cast<float>(i + 1) / SlideSteps;
            SetAnchors(Vec2::Lerp(min, min + offset, t), Vec2::Lerp(max, max + offset, t));
            co_await NextFrame();
        }
    }
    // Cleared before the wait, so a message that interrupts this one already slides in.
    skipFirstAppear = false;
    co_await WaitForSeconds(duration);

    // Also done when the slide-in was skipped, so the slide-out starts from (0,0)-(1,1) and ends
    // at (1,0)-(2,1).
    min += offset;
    max += offset;
    if (background) background->CrossFadeAlpha(0, FadeDuration);
    for (int i = 0; i < SlideSteps; ++i) {
        const float t = static_cast<float>(i + 1) / SlideSteps;
        SetAnchors(Vec2::Lerp(min, min + offset, t), Vec2::Lerp(max, max + offset, t));
        co_await NextFrame();
    }
    SetPulse(false);
}

}  // namespace tess
