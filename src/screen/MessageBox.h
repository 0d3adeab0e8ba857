#pragma once

#include <string>

#include "platform/core/Behaviour.h"
#include "platform/core/Color.h"
#include "platform/core/Routine.h"
#include "platform/core/Vec2.h"
#include "platform/ui/Announcer.h"

namespace tess {

class Image;
class RectTransform;
class ScalePingPong;
class Text;

// The one-line banner of the match screen. A message slides in from the left of the banner's parent,
// stays, slides out to the right and fades the backdrop; the first message of a scene skips the slide-in
// and shows at once where the scene put the banner. The label's rectangle is what slides, by its anchors.
class MessageBox : public Announcer {
public:
    static constexpr float FadeDuration = 0.5f;
    static constexpr int SlideSteps = 30;
    static constexpr Color RedOrange{1.0f, 0.48f, 0.35f, 1.0f};

    static constexpr size_t MessageRoom = 64;
    Text* label = nullptr;                   // taken from the banner's own object when created
    bool skipFirstAppear = true;             // cleared by every message
    ScalePingPong* scalePingPong = nullptr;  // set in the scene
    Image* background = nullptr;             // optional, set in the scene

    void Awake() override;

    void SetLabelText(const std::string& text);
    // Sets the text at once and starts a new cycle, abandoning a running one where it is.
    void ShowMessage(const std::string& text, float duration);
    void SetColor(Color color);
    void SetPulse(bool state);
    void SetRed();
    // In red, as "No Moves Left" is.
    void ShowWarning(const std::string& text, float seconds) override {
        SetRed();
        ShowMessage(text, seconds);
    }

    // The banner's text, for the state report.
    std::string LabelText() const;
    bool Animating() const { return animation_.IsRunning(); }

private:
    Routine Animate(float duration);
    // Anchors in units of the parent's size; the anchored position is kept, so the rectangle moves.
    void SetAnchors(Vec2 min, Vec2 max);
    RectTransform* Rect() const;

    RoutineHandle animation_;
};

}  // namespace tess
