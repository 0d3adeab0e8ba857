/*
 * Runs the tutorial popup: its fades, its paging and the pause it puts on a match. Every page turn
 * goes through ReloadView, which draws the slide at currentSlideIndex or closes the popup once the
 * index has passed the last slide. isProcessing is raised for the length of a fade, and the
 * buttons and swipes do nothing while it is up. A popup that opened itself in Start sets
 * pausedMatch_, and DisablePopup ends in ResumeMatch, which gives up that pause.
 */
#include "screen/TutorialPanel.h"

#include <algorithm>

#include "match/Data.h"
#include "platform/core/Engine.h"
#include "platform/core/Trace.h"
#include "platform/io/PreferencesStore.h"
#include "platform/ui/Button.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"
#include "screen/PausePanel.h"
#include "screen/SwipeDetector.h"

#include "screen/GroupFade.h"

namespace tess {

bool TutorialPanel::ShouldShowTutorialOnStart() {
    return PreferencesStore::Current().GetInt(ShouldShowTutorialOnStartKey, 1) == 1;
}

void TutorialPanel::SetShouldShowTutorialOnStart(bool value) {
    PreferencesStore::Current().SetInt(ShouldShowTutorialOnStartKey, value ? 1 : 0);
}

void TutorialPanel::Awake() {
    if (closeButton) closeButton->onClick.Subscribe(this, &TutorialPanel::OnCloseButtonClick);
    if (nextButton) nextButton->onClick.Subscribe(this, &TutorialPanel::OnShowNextSlide);
    isGameScene = engine().ActiveSceneName() == GameSceneName;
}

void TutorialPanel::Start() {
    if (isGameScene && ShouldShowTutorialOnStart()) {
        StartCoroutine(EnablePopup(true), "EnablePopup");
        Data::SetGamePaused(true);
        pausedMatch_ = true;
    }
    // Subscribed in every scene, also when the popup stays closed, since Show can open it later;
    // OnSwipe drops swipes while it is hidden.
    SwipeDetector::OnSwipe().Subscribe(this, &TutorialPanel::OnSwipe);
}

void TutorialPanel::OnDisable() {
    SwipeDetector::OnSwipe().Unsubscribe(this, &TutorialPanel::OnSwipe);
}

void TutorialPanel::Show() {
    StartCoroutine(EnablePopup(false), "EnablePopup");
}
void TutorialPanel::Hide() {
    StartCoroutine(DisablePopup(), "DisablePopup");
}

bool TutorialPanel::Visible() const {
    return canvasGroup && canvasGroup->alpha > 0.0f;
}

void TutorialPanel::OnCloseButtonClick() {
    if (isProcessing) return;
    StartCoroutine(DisablePopup(), "DisablePopup");
    SetShouldShowTutorialOnStart(false);
}

void TutorialPanel::OnShowNextSlide() {
    if (isProcessing) return;
    ++currentSlideIndex;
    ReloadView();
}

void TutorialPanel::OnShowPrevSlide() {
    if (isProcessing) return;
    // The index stops at 0, so a right swipe on the first slide just redraws it. The same clamp
    // turns the -1 left by a skipped opening page turn into 0.
    currentSlideIndex = std::max(0, currentSlideIndex - 1);
    ReloadView();
}

bool TutorialPanel::OnBackKey() {
    if (!Visible()) return false;
    OnCloseButtonClick();  // ignored while it fades, but the key is still its
    return true;
}

void TutorialPanel::OnSwipe(const SwipeData& data) {
    if (!Visible()) return;
    switch (data.Direction) {
        case SwipeDirection::Right:
            OnShowPrevSlide();
            break;
        case SwipeDirection::Left:
            OnShowNextSlide();
            break;
        case SwipeDirection::Up:
        case SwipeDirection::Down:
            break;
    }
}

void TutorialPanel::ReloadView() {
    for (GameObject* slide : slides)
        if (slide) slide->SetActive(false);
    for (Image* dot : points)
        if (dot) dot->color = dot->color.WithAlpha(DimmedDotAlpha);

    const int count = static_cast<int>(slides.size());
    // With three slides, a press on the last one moves the index from 2 to 3 and lands here, so
    // paging past the end counts as a close and clears the stored flag too.
    if (currentSlideIndex >= count) {
        OnCloseButtonClick();
        return;
    }
    if (nextButtonText) nextButtonText->text = currentSlideIndex + 1 == count ? CloseLabel : NextLabel;
    const auto index = static_cast<size_t>(currentSlideIndex);
    if (slides[index]) slides[index]->SetActive(true);
    if (index < points.size() && points[index]) points[index]->color = points[index]->color.WithAlpha(1.0f);
}

Routine TutorialPanel::EnablePopup(bool immediately) {
    // OnShowNextSlide adds one before drawing, so starting from -1 makes it draw slide 0.
    currentSlideIndex = -1;
    OnShowNextSlide();  // ignored while a fade runs: the index then stays -1 until the next page turn
    if (!canvasGroup || canvasGroup->alpha >= 1.0f) co_return;
    Trace::Emit("tutorialOpen", {{"auto", immediately}});

    isProcessing = true;
    canvasGroup->interactable = true;
    canvasGroup->blocksRaycasts = true;
    if (immediately) {
        canvasGroup->alpha = 1.0f;
        isProcessing = false;
        co_return;
    }

    const float from = canvasGroup->alpha;
    Routine fade = GroupFade::Run(canvasGroup, from, 1.0f, FadeDuration);
    co_await fade;
    canvasGroup->alpha = 1.0f;
    // A fade-out that ran alongside may have ended first and released the input; shown is the last word.
    canvasGroup->interactable = true;
    canvasGroup->blocksRaycasts = true;
    isProcessing = false;
}

Routine TutorialPanel::DisablePopup() {
    // Already hidden: there is nothing to fade, yet the match must still be released if this popup
    // paused it.
    if (!canvasGroup || canvasGroup->alpha <= 0.0f) {
        ResumeMatch();
        co_return;
    }
    isProcessing = true;
    canvasGroup->alpha = 1.0f;
    Routine fade = GroupFade::Run(canvasGroup, 1.0f, 0.0f, FadeDuration);
    co_await fade;
    canvasGroup->alpha = 0.0f;
    // Input is released only after the fade, so until then the popup still keeps clicks from the
    // screen below.
    canvasGroup->interactable = false;
    canvasGroup->blocksRaycasts = false;
    isProcessing = false;
    if (Trace::Enabled()) Trace::Emit("tutorialClose");  // built only when a trace is written
    ResumeMatch();
}

void TutorialPanel::ResumeMatch() {
    if (!pausedMatch_) return;
    // Cleared before the pause panel is looked at, so the hold is given up once and a later close
    // of a tutorial opened by Show does not unpause the match.
    pausedMatch_ = false;
    // The pause panel, if it is up, holds the match itself and lets it go when it closes.
    const PausePanel* pause = engine().FindObjectOfType<PausePanel>();
    if (pause && pause->Visible()) return;
    Data::SetGamePaused(false);
}

}  // namespace tess
