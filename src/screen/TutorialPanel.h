#pragma once

#include <vector>

#include "platform/core/Behaviour.h"
#include "platform/core/Routine.h"
#include "screen/SwipeData.h"

namespace tess {

class Button;
class CanvasGroup;
class GameObject;
class Image;
class Text;

// The popup of instruction slides with page dots, a close button and a next button ("NEXT", "CLOSE" on
// the last slide). In the match scene it opens by itself, at once, on every match until the player has
// closed it once, and pauses the match meanwhile; closing that self-opened tutorial lets the match go on.
// Anywhere a control can open it with Show. Horizontal swipes page it (left: next, right: previous), but
// only while it is drawn: a hidden tutorial must not be paged, let alone closed, by swipes meant for the
// screen below it.
//
// Scene setup: on the panel's root object, which stays shown (alpha 0 hides it). `canvasGroup` fades it
// and gates its input (start it at alpha 0, not interactable, not blocking); `slides` are its pages and
// `points` one page dot per slide; `nextButtonText` is the next button's label. A SwipeDetector must be in
// the scene for swipes. In the match scene create the panel before the board intro, so the pause it sets
// on its first frame is seen by the intro.
class TutorialPanel : public Behaviour {
public:
    static constexpr const char* ShouldShowTutorialOnStartKey = "ShouldShowTutorialOnStart";
    static constexpr const char* GameSceneName = "GamePlay";
    static constexpr const char* NextLabel = "NEXT";
    static constexpr const char* CloseLabel = "CLOSE";
    static constexpr double FadeDuration = 0.3;
    static constexpr float DimmedDotAlpha = 0.4f;

    CanvasGroup* canvasGroup = nullptr;
    std::vector<GameObject*> slides;
    std::vector<Image*> points;
    Button* closeButton = nullptr;
    Button* nextButton = nullptr;
    Text* nextButtonText = nullptr;

    // Persisted: true until the player closes the tutorial (absent counts as true).
    static bool ShouldShowTutorialOnStart();
    static void SetShouldShowTutorialOnStart(bool value);

    void Awake() override;
    void Start() override;
    void OnDisable() override;

    void Show();
    void Hide();
    // The back key: a shown tutorial closes as its close button does. True when the panel is up.
    bool OnBackKey();

    int CurrentSlideIndex() const { return currentSlideIndex; }
    bool IsProcessing() const { return isProcessing; }
    bool IsGameScene() const { return isGameScene; }
    // Drawn at all (fading or shown), for the state report.
    bool Visible() const;

private:
    void OnCloseButtonClick();
    void OnShowNextSlide();
    void OnShowPrevSlide();
    void OnSwipe(const SwipeData& data);
    void ReloadView();
    Routine EnablePopup(bool immediately = false);
    Routine DisablePopup();
    void ResumeMatch();

    int currentSlideIndex = 0;
    bool isProcessing = false;
    bool isGameScene = false;
    bool pausedMatch_ = false;  // opened by itself at the start of the match, which it holds paused
};

}  // namespace tess
