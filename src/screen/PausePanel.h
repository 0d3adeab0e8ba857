#pragma once

#include "platform/core/Behaviour.h"
#include "platform/core/Routine.h"

namespace tess {

class CanvasGroup;
class GameObject;
class TweenAnimation;

// The pause popup of the match screen. Opens from the pause button or when the application goes to the
// background, and pauses the match once its fade-in is over; continue or close lets the match go on about a
// second later (the authored animation plays back first); end game loads GameOver at once.
//
// Scene setup: on the panel's root object, which stays shown (alpha 0 hides it). `canvasGroup` fades the
// whole panel and gates its input (start it at alpha 0, not interactable, not blocking); `tweenAnimation`
// is the panel's authored show animation. Bind the buttons to Show, OnContinueClick, OnCloseClick and
// OnEndGameClick (or OnEndGameRequest, which first asks in a tournament match when `endConfirmation` is
// set: its buttons go to OnEndGameClick and OnEndGameCancel).
class PausePanel : public Behaviour {
public:
    static constexpr double FadeDuration = 0.3;
    static constexpr double CompleteDelay = 0.5;  // after the match is paused, the animation is finished
    static constexpr double CloseDelay = 0.7;     // the animation plays back before the panel fades out
    static constexpr const char* EndGameReason = "End Game";

    CanvasGroup* canvasGroup = nullptr;
    TweenAnimation* tweenAnimation = nullptr;
    // Shown over the card before a tournament match is ended; hidden otherwise.
    GameObject* endConfirmation = nullptr;
    // Controls the confirmation does not cover (optional).
    GameObject* hiddenWhileConfirming = nullptr;

    void Show();
    // The back key in play opens the panel as the pause button does.
    void ShowByBackKey();
    void Hide();
    void OnContinueClick();
    void OnCloseClick();
    void OnEndGameClick();
    // The end button: in a tournament match the score counts, so ask first.
    void OnEndGameRequest();
    void OnEndGameCancel();
    // The back key: a shown confirmation is cancelled, an open panel continues. True when the panel is up.
    bool OnBackKey();
    void OnApplicationPause(bool paused) override;

    // Drawn at all (opening, open or closing), for the state report.
    bool Visible() const;
    bool ConfirmationShown() const;

private:
    Routine EnablePopup();
    Routine DisablePopup();
    void HideConfirmation();

    bool opening_ = false;  // the last request was to open (a closing panel is still drawn for a second)
};

}  // namespace tess
