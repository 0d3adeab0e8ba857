/*
 * Opens and closes the pause popup with two coroutines, and through them sets the paused flag in
 * Data that the match countdown waits on. Opening takes input at once and pauses after the fade;
 * closing plays the animation back, fades, releases input and then clears the flag. Neither
 * routine stops the other, so they can overlap, and opening_ records which was started last.
 * Ending the game bypasses both and loads the results scene directly.
 */
#include "screen/PausePanel.h"

#include <algorithm>

#include "match/Data.h"
#include "match/GameOverManager.h"
#include "match/Scenes.h"
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/core/Trace.h"
#include "platform/sdk/TournamentPlatform.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/TweenAnimation.h"

#include "screen/GroupFade.h"

namespace tess {

void PausePanel::Show() {
    Trace::Emit("pause", {{"by", "button"}});
    StartCoroutine(EnablePopup(), "EnablePopup");
}
void PausePanel::ShowByBackKey() {
    Trace::Emit("pause", {{"by", "back"}});
    StartCoroutine(EnablePopup(), "EnablePopup");
}
void PausePanel::Hide() {
    StartCoroutine(DisablePopup(), "DisablePopup");
}
void PausePanel::OnContinueClick() {
    StartCoroutine(DisablePopup(), "DisablePopup");
}
void PausePanel::OnCloseClick() {
    StartCoroutine(DisablePopup(), "DisablePopup");
}

void PausePanel::OnEndGameRequest() {
    if (endConfirmation && TournamentPlatform::Current().MatchInProgress()) {
        endConfirmation->SetActive(true);
        if (hiddenWhileConfirming) hiddenWhileConfirming->SetActive(false);
        return;
    }
    OnEndGameClick();
}

void PausePanel::OnEndGameCancel() { HideConfirmation(); }

bool PausePanel::ConfirmationShown() const { return endConfirmation && endConfirmation->ActiveSelf(); }

void PausePanel::HideConfirmation() {
    if (endConfirmation) endConfirmation->SetActive(false);
    if (hiddenWhileConfirming) hiddenWhileConfirming->SetActive(true);
}

bool PausePanel::OnBackKey() {
    // A hidden panel leaves the key to the caller. One that is already closing still returns true
    // but starts no second close, because opening_ is false by then.
    if (!Visible()) return false;
    if (ConfirmationShown())
        HideConfirmation();
    else if (opening_)
        OnContinueClick();
    return true;
}

void PausePanel::OnEndGameClick() {
    Trace::Emit("gameover", {{"reason", EndGameReason}});
    GameOverManager::NoteEndReason(EndGameReason);
    // Straight to the results, without the banner, the overlay or the fader.
    engine().LoadScene(static_cast<int>(Scenes::GameOver));
}

void PausePanel::OnApplicationPause(bool paused) {
    // Coming back leaves the panel open: the player continues when ready.
    if (!paused) return;
    Trace::Emit("pause", {{"by", "background"}});
    StartCoroutine(EnablePopup(), "EnablePopup");
}

bool PausePanel::Visible() const {
    return canvasGroup && canvasGroup->alpha > 0.0f;
}

Routine PausePanel::EnablePopup() {
    opening_ = true;
    // Drops a confirmation that is still up, for instance when the application goes to the
    // background while the question is shown.
    HideConfirmation();
    if (tweenAnimation) tweenAnimation->Restart();
    if (!canvasGroup) co_return;
    canvasGroup->interactable = true;
    canvasGroup->blocksRaycasts = true;

    // Fading from the current alpha avoids a jump when a half-faded panel is reopened: from 0.4 it
    // climbs the remaining 0.6 over the same 0.3 s.
    const float from = canvasGroup->alpha;
    Routine fade = GroupFade::Run(canvasGroup, from, 1.0f, FadeDuration);
    co_await fade;
    // A close that ran alongside may have ended first and released the input; opening is the last word.
    canvasGroup->interactable = true;
    canvasGroup->blocksRaycasts = true;
    Data::SetGamePaused(true);

    co_await WaitForSeconds(CompleteDelay);
    if (tweenAnimation) tweenAnimation->Complete();
}

Routine PausePanel::DisablePopup() {
    opening_ = false;
    if (tweenAnimation) tweenAnimation->PlayBackwards();
    co_await WaitForSeconds(CloseDelay);
    if (canvasGroup) {
        // The fade-out starts from full alpha. A fade-in already under way when the close was
        // requested needs 0.3 s, so the 0.7 s delay normally outlasts it.
        canvasGroup->alpha = 1.0f;
        Routine fade = GroupFade::Run(canvasGroup, 1.0f, 0.0f, FadeDuration);
        co_await fade;
        // Input is released only after the fade, so the panel keeps gating it while still drawn.
        canvasGroup->interactable = false;
        canvasGroup->blocksRaycasts = false;
    }
    if (tweenAnimation) tweenAnimation->Complete();
    // Read before the flag is cleared, so the resume trace appears only if the match was really
    // paused. When two closes overlap, the second finds the flag already false and emits nothing.
    const bool wasPaused = Data::GamePaused();
    Data::SetGamePaused(false);
    if (wasPaused) Trace::Emit("resume");
}

}  // namespace tess
