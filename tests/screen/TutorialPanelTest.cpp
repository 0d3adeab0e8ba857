/*
 * Drives the tutorial panel and the swipe detector with clicks, pointer events and frame steps,
 * then checks the canvas group, slides, dots, stored preference and pause flag. A swipe enters
 * through the event system's input, the detector judges it on release and raises a static event,
 * and both the panel and the fixture's recorder hear it. Tests pick the scene first, build the
 * panel with MakePanel and then step: in GamePlay the panel opens itself on the first frame unless
 * the preference forbids it, while at home it waits for Show.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ScreenFixture.h"
#include "platform/core/SceneRegistry.h"
#include "platform/io/PreferencesStore.h"
#include "platform/ui/Button.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/Input.h"
#include "screen/PausePanel.h"
#include "screen/SwipeDetector.h"
#include "screen/TutorialPanel.h"

namespace tess::test {
namespace {

// At 60 frames a second, 0.3 s is 18 steps. The first fade step runs inside the call that starts
// the fade, 17 more frames reach the final alpha, and one further frame ends the processing state.
// Waiting FadeFrames + 1 therefore leaves a frame to spare.
constexpr int FadeFrames = 18;  // 0.3 s
constexpr Vec2 Middle{540, 960};

// The tutorial as a scene places it: hidden behind its group, pages with one dot each, the two buttons,
// and a swipe detector fed by the real pointer path.
class TutorialPanelTest : public ScreenFixture {
protected:
    static constexpr int Home = 1;

    TutorialPanel* panel = nullptr;
    CanvasGroup* group = nullptr;
    std::vector<GameObject*> slides;
    std::vector<Image*> dots;
    Button* next = nullptr;
    Button* close = nullptr;
    Text* nextText = nullptr;
    SwipeDetector* detector = nullptr;
    std::vector<SwipeData> swipes;
    int failed = 0;

    void SetUp() override {
        ScreenFixture::SetUp();
        // The swipe events are static and outlive a test, so the detector state is reset before
        // this fixture subscribes its own listeners.
        SwipeDetector::ResetInstance();
        SwipeDetector::ResetProcessState();
        engine.Scenes().Register(Home, "Home", [](Engine&) {});
        events_ = std::make_unique<EventSystem>(engine);
        SwipeDetector::OnSwipe().Subscribe(this, &TutorialPanelTest::Record);
        SwipeDetector::OnSwipeFailed().SubscribeUnbound([this] { ++failed; });
        StartMatch(60);
    }
    void TearDown() override {
        // The event system was built on the engine, so it goes before the base teardown. The swipe
        // listeners refer to this fixture, which is why the static state is reset here as well as
        // in SetUp.
        events_.reset();
        SwipeDetector::ResetProcessState();
        SwipeDetector::ResetInstance();
        ScreenFixture::TearDown();
    }

    // Loads the home screen; the panel built next lives there.
    void GoHome() {
        engine.LoadSceneNow(Home);
        // Root() hands out this pointer, so without a new canvas MakeRect would parent the panel
        // to the one made for the previous scene.
        canvas = Canvas::Create(engine, "Canvas");
    }

    void MakePanel(int slideCount = 3) {
        // A test may build a panel more than once, so the lists are emptied first. Otherwise
        // ShownSlide and BrightDot would also look at objects of the earlier panel.
        slides.clear();
        dots.clear();
        Engine::BuildScope scope(engine);
        GameObject* root = MakeRect("Tutorial", nullptr, {0.5f, 0.5f}, {1080, 1920}, {0, 0});
        group = root->AddComponent<CanvasGroup>();
        group->alpha = 0;
        group->interactable = false;
        group->blocksRaycasts = false;
        for (int i = 0; i < slideCount; ++i) {
            slides.push_back(MakeRect("Slide" + std::to_string(i), root, {0.5f, 0.5f}, {900, 900}, {0, 100}));
            auto* dot = MakeRect("Dot", root, {0.5f, 0}, {32, 32}, {i * 48.0f, 400})->AddComponent<Image>();
            dot->color = Color::Hex(0xF0E442);
            dots.push_back(dot);
        }
        GameObject* nextObject = MakeRect("tutorial_next", root, {0.5f, 0}, {400, 140}, {0, 200});
        next = nextObject->AddComponent<Button>();
        nextText = MakeRect("Label", nextObject, {0.5f, 0.5f}, {400, 140}, {0, 0})->AddComponent<Text>();
        close = MakeRect("tutorial_close", root, {1, 1}, {120, 120}, {-100, -100})->AddComponent<Button>();
        panel = root->AddComponent<TutorialPanel>();
        panel->canvasGroup = group;
        panel->slides = slides;
        panel->points = dots;
        panel->closeButton = close;
        panel->nextButton = next;
        panel->nextButtonText = nextText;
        // The detector hangs from the canvas and not from the panel, so it goes on reporting
        // swipes after the panel is destroyed.
        detector = engine.CreateObject("Swipes", Root())->AddComponent<SwipeDetector>();
    }
    void Record(const SwipeData& data) { swipes.push_back(data); }

    // Presses at `from`, moves half way, releases at `to`, a frame for each.
    void Swipe(Vec2 from, Vec2 to) {
        // Each swipe uses up three frames, which tests that count fade steps must include.
        // SwipeLeft presses at (540, 960), moves to (390, 960) and releases at (240, 960): 300 px,
        // beyond the default threshold of 200.
        Input& input = events_->input();
        input.PushPointer(InputAction::Down, from);
        Step();
        input.PushPointer(InputAction::Move, Vec2::Lerp(from, to, 0.5f));
        Step();
        input.PushPointer(InputAction::Up, to);
        Step();
    }
    void SwipeLeft() { Swipe(Middle, Middle + Vec2{-300, 0}); }
    void SwipeRight() { Swipe(Middle, Middle + Vec2{300, 0}); }

    // Returns -1 when no slide is active, as after a close. It reads each slide's own active flag,
    // so the group's alpha has no influence on the result.
    int ShownSlide() const {
        int shown = -1;
        for (size_t i = 0; i < slides.size(); ++i)
            if (slides[i]->ActiveSelf()) {
                EXPECT_EQ(shown, -1) << "two slides shown";
                shown = static_cast<int>(i);
            }
        return shown;
    }
    // The one bright dot, or -1; every other dot at 0.4.
    int BrightDot() const {
        int bright = -1;
        for (size_t i = 0; i < dots.size(); ++i) {
            if (dots[i]->color.a == 1.0f)
                bright = static_cast<int>(i);
            else
                EXPECT_FLOAT_EQ(dots[i]->color.a, TutorialPanel::DimmedDotAlpha) << i;
        }
        return bright;
    }
    int StoredPreference() const {
        // The fallback of -1 tells a preference that was never stored from a stored 0 or 1.
        return PreferencesStore::Current().GetInt(TutorialPanel::ShouldShowTutorialOnStartKey, -1);
    }
    // Shown and Hidden compare all three group settings and the exact end values of alpha, so both
    // are false in the middle of a fade.
    bool Shown() const { return group->alpha == 1.0f && group->interactable && group->blocksRaycasts; }
    bool Hidden() const { return group->alpha == 0.0f && !group->interactable && !group->blocksRaycasts; }

private:
    std::unique_ptr<EventSystem> events_;
};

TEST_F(TutorialPanelTest, PreferenceDefaultsToShowingAndStoresOneOrZero) {
    EXPECT_TRUE(TutorialPanel::ShouldShowTutorialOnStart());
    TutorialPanel::SetShouldShowTutorialOnStart(false);
    EXPECT_EQ(StoredPreference(), 0);
    EXPECT_FALSE(TutorialPanel::ShouldShowTutorialOnStart());
    TutorialPanel::SetShouldShowTutorialOnStart(true);
    EXPECT_EQ(StoredPreference(), 1);
    PreferencesStore::Current().SetInt(TutorialPanel::ShouldShowTutorialOnStartKey, 7);
    EXPECT_FALSE(TutorialPanel::ShouldShowTutorialOnStart());  // only 1 means show
}

TEST_F(TutorialPanelTest, FirstMatchOpensFullyInTheFirstFrameOnSlideOneAndPauses) {
    struct Case {
        int slides;
        const char* label;
    };
    // With a single slide the first page is also the last, so the button offers to close from the
    // start.
    const Case cases[] = {{3, TutorialPanel::NextLabel}, {1, TutorialPanel::CloseLabel}};
    for (const Case& c : cases) {
        // The previous case leaves the match paused, so the flag is cleared for the next check to
        // mean something. No case closes the tutorial, so the preference stays unset and the panel
        // opens itself again.
        Data::SetGamePaused(false);
        engine.LoadSceneNow(GamePlay);
        canvas = Canvas::Create(engine, "Canvas");
        MakePanel(c.slides);
        EXPECT_TRUE(panel->IsGameScene());
        EXPECT_TRUE(Hidden());
        Step();
        EXPECT_TRUE(Shown()) << c.slides;
        EXPECT_TRUE(panel->Visible());
        EXPECT_FALSE(panel->IsProcessing());
        EXPECT_EQ(panel->CurrentSlideIndex(), 0);
        EXPECT_EQ(ShownSlide(), 0);
        EXPECT_EQ(BrightDot(), 0);
        EXPECT_EQ(nextText->text, c.label);
        EXPECT_TRUE(Data::GamePaused());
    }
}

TEST_F(TutorialPanelTest, NextPagesToCloseAndTheLastNextClosesForGood) {
    MakePanel(3);
    Step();
    next->onClick.Invoke();
    EXPECT_EQ(panel->CurrentSlideIndex(), 1);
    EXPECT_EQ(ShownSlide(), 1);
    EXPECT_EQ(BrightDot(), 1);
    EXPECT_EQ(nextText->text, TutorialPanel::NextLabel);
    next->onClick.Invoke();
    EXPECT_EQ(ShownSlide(), 2);
    EXPECT_EQ(nextText->text, TutorialPanel::CloseLabel);

    next->onClick.Invoke();  // past the last slide: the close path
    EXPECT_TRUE(panel->IsProcessing());
    EXPECT_EQ(ShownSlide(), -1);
    EXPECT_EQ(BrightDot(), -1);
    EXPECT_EQ(StoredPreference(), 0);
    // The click has already run the first fade step, so alpha is 17/18 before any frame passes.
    EXPECT_FLOAT_EQ(group->alpha, 1.0f - 1.0f / FadeFrames);
    Step(FadeFrames - 1);
    EXPECT_FLOAT_EQ(group->alpha, 0.0f);
    EXPECT_TRUE(Data::GamePaused());  // held until the fade has ended
    // Alpha is already 0 here. This extra frame ends the routine, which switches off the group's
    // input flags and releases the pause.
    Step();
    EXPECT_TRUE(Hidden());
    EXPECT_FALSE(panel->IsProcessing());
    EXPECT_FALSE(Data::GamePaused());  // the match goes on

    // The next match starts without the tutorial.
    engine.LoadSceneNow(GamePlay);
    canvas = Canvas::Create(engine, "Canvas");
    Data::Init();
    MakePanel(3);
    // 30 frames would be enough for a whole fade, so a panel that was still going to open would be
    // visible by now.
    Step(30);
    EXPECT_TRUE(Hidden());
    EXPECT_FALSE(Data::GamePaused());
}

TEST_F(TutorialPanelTest, CloseButtonStoresThePreferenceButHideDoesNot) {
    MakePanel(3);
    Step();
    panel->Hide();
    Step(FadeFrames + 1);
    EXPECT_TRUE(Hidden());
    EXPECT_EQ(StoredPreference(), -1);
    EXPECT_FALSE(Data::GamePaused());  // any close of the self-opened tutorial resumes the match

    // Closing left no slide active, so Show has to draw the first slide again as well as fade the
    // group in.
    panel->Show();
    Step(FadeFrames + 1);
    ASSERT_TRUE(Shown());
    EXPECT_EQ(ShownSlide(), 0);
    EXPECT_FALSE(Data::GamePaused());  // opened by a control: the match is not held
    close->onClick.Invoke();
    Step(FadeFrames + 1);
    EXPECT_TRUE(Hidden());
    EXPECT_EQ(StoredPreference(), 0);
}

TEST_F(TutorialPanelTest, PageTurnsAndCloseDoNothingDuringTheFades) {
    // At home the panel does not open by itself, so Show starts a real fade in which input can be
    // tried.
    GoHome();
    MakePanel(3);
    Step();
    panel->Show();
    EXPECT_TRUE(panel->IsProcessing());
    EXPECT_EQ(ShownSlide(), 0);
    Step(5);
    next->onClick.Invoke();
    close->onClick.Invoke();
    SwipeLeft();
    EXPECT_EQ(panel->CurrentSlideIndex(), 0);
    EXPECT_EQ(StoredPreference(), -1);
    // Completes the fade exactly: 5 frames, 3 for the swipe and these 10 make 18.
    Step(FadeFrames - 8);
    ASSERT_FALSE(panel->IsProcessing());
    EXPECT_TRUE(Shown());
    next->onClick.Invoke();
    EXPECT_EQ(panel->CurrentSlideIndex(), 1);

    close->onClick.Invoke();
    Step(3);
    next->onClick.Invoke();
    // The swipe takes up frames 4 to 6 of the closing fade, so its release still falls while the
    // panel is processing.
    SwipeRight();
    EXPECT_EQ(panel->CurrentSlideIndex(), 1);
    Step(FadeFrames);
    EXPECT_TRUE(Hidden());
}

TEST_F(TutorialPanelTest, RightSwipeOnTheFirstSlideStaysAndRedraws) {
    MakePanel(3);
    Step();
    SwipeLeft();
    EXPECT_EQ(ShownSlide(), 1);
    SwipeRight();
    EXPECT_EQ(ShownSlide(), 0);
    // Spoil the view; a previous-page turn on the first slide draws it again.
    slides[0]->SetActive(false);
    // The slide, dot and label are spoilt by hand because the index stays at 0 either way; only
    // the repaired view shows that a redraw took place.
    dots[0]->color.a = 0.4f;
    nextText->text = "?";
    SwipeRight();
    EXPECT_EQ(panel->CurrentSlideIndex(), 0);
    EXPECT_EQ(ShownSlide(), 0);
    EXPECT_EQ(BrightDot(), 0);
    EXPECT_EQ(nextText->text, TutorialPanel::NextLabel);
}

TEST_F(TutorialPanelTest, VerticalSwipesAreIgnored) {
    MakePanel(3);
    Step();
    // 400 px is well beyond the threshold, so the detector does report these swipes and the panel
    // has to be the one that ignores them.
    Swipe(Middle, Middle + Vec2{0, 400});
    Swipe(Middle, Middle + Vec2{0, -400});
    ASSERT_EQ(swipes.size(), 2u);  // recognised, and left alone by the panel
    EXPECT_EQ(swipes[0].Direction, SwipeDirection::Up);
    EXPECT_EQ(swipes[1].Direction, SwipeDirection::Down);
    EXPECT_EQ(panel->CurrentSlideIndex(), 0);
    EXPECT_EQ(ShownSlide(), 0);
}

TEST_F(TutorialPanelTest, SwipesOnTheHiddenPanelNeitherPageNorCloseIt) {
    GoHome();
    MakePanel(3);
    Step(10);
    EXPECT_FALSE(panel->IsGameScene());
    EXPECT_TRUE(Hidden());  // never opens by itself at home
    EXPECT_EQ(StoredPreference(), -1);

    // Ordinary swipes on the screen below, more than the panel has pages.
    for (int i = 0; i < 4; ++i) SwipeLeft();
    SwipeRight();
    // On a shown panel of three pages, two left swipes would reach the last page and the third
    // would take the close path and store 0. The unset preference below shows that none of them
    // got through.
    EXPECT_EQ(swipes.size(), 5u);  // the detector saw them all
    EXPECT_EQ(panel->CurrentSlideIndex(), 0);
    EXPECT_EQ(StoredPreference(), -1);  // the tutorial still counts as never seen
    EXPECT_TRUE(Hidden());

    // Once shown, the same swipes page it.
    panel->Show();
    Step(FadeFrames + 2);
    SwipeLeft();
    EXPECT_EQ(panel->CurrentSlideIndex(), 1);
    EXPECT_EQ(ShownSlide(), 1);
}

TEST_F(TutorialPanelTest, SwitchedOffPanelHearsNoMoreSwipes) {
    MakePanel(3);
    Step();
    // The panel is open and idle here, so an enabled one would turn to slide 1 on the next left
    // swipe.
    panel->SetEnabled(false);
    SwipeLeft();
    EXPECT_EQ(panel->CurrentSlideIndex(), 0);
    panel->SetEnabled(true);  // not subscribed again
    SwipeLeft();
    EXPECT_EQ(panel->CurrentSlideIndex(), 0);
}

TEST_F(TutorialPanelTest, PausePanelKeepsTheMatchPausedWhenTheTutorialCloses) {
    MakePanel(3);
    PausePanel* pause = nullptr;
    {
        Engine::BuildScope scope(engine);
        GameObject* go = MakeRect("PausePanel", nullptr, {0.5f, 0.5f}, {1080, 1920}, {0, 0});
        auto* pauseGroup = go->AddComponent<CanvasGroup>();
        pauseGroup->alpha = 0;
        pause = go->AddComponent<PausePanel>();
        pause->canvasGroup = pauseGroup;
    }
    // The tutorial opens in this frame and pauses the match itself, so two panels have a reason to
    // hold the pause once the application is paused.
    Step();
    engine.SetApplicationPaused(true);  // the pause panel opens over the tutorial
    Step(FadeFrames + 1);
    close->onClick.Invoke();
    Step(FadeFrames + 1);
    EXPECT_TRUE(Hidden());
    // Closing the tutorial must not lift the pause while the pause panel is still open; continuing
    // from that panel does.
    EXPECT_TRUE(Data::GamePaused());
    pause->OnContinueClick();
    Step(60);
    EXPECT_FALSE(Data::GamePaused());
}

// The detector on its own, through the real pointer path, at the default threshold of 200 px.
class SwipeDetectorTest : public TutorialPanelTest {
protected:
    void SetUp() override {
        TutorialPanelTest::SetUp();
        // MakePanel also creates the detector. The panel is open during these tests and pages
        // along with the swipes, but the checks look at the recorded events.
        MakePanel(3);
        Step();
    }
};

TEST_F(SwipeDetectorTest, ReleasesBeyondTheThresholdAreSwipesAlongTheLongerAxis) {
    struct Case {
        Vec2 move;
        bool swipe;
        SwipeDirection direction;
    };
    // The threshold applies to the longer axis and not to the straight-line distance: {150, 150}
    // is about 212 px long yet fails, because neither axis exceeds 200. For {-120, 230} the
    // vertical 230 is the longer one and exceeds 200, so the swipe is Up.
    const Case cases[] = {
        {{-150, 0}, false, {}},
        {{-200, 0}, false, {}},  // the distance must exceed the threshold
        {{-201, 0}, true, SwipeDirection::Left},
        {{201, 0}, true, SwipeDirection::Right},
        {{250, 250}, true, SwipeDirection::Right},  // a tie counts as horizontal
        {{-120, 230}, true, SwipeDirection::Up},
        {{100, -300}, true, SwipeDirection::Down},
        {{150, 150}, false, {}},
    };
    for (const Case& c : cases) {
        swipes.clear();
        failed = 0;
        const Vec2 from{500, 900};
        Swipe(from, from + c.move);
        SCOPED_TRACE(testing::Message() << c.move.x << "," << c.move.y);
        // A release raises exactly one of the two events, so the failure count is the opposite of
        // the swipe count.
        EXPECT_EQ(failed, c.swipe ? 0 : 1);
        ASSERT_EQ(swipes.size(), c.swipe ? 1u : 0u);
        if (!c.swipe) continue;
        EXPECT_EQ(swipes[0].Direction, c.direction);
        EXPECT_EQ(swipes[0].StartPosition, from + c.move);  // the release point
        EXPECT_EQ(swipes[0].EndPosition, from);             // the press point
        EXPECT_EQ(detector->fingerUpPosition, from + c.move);
    }
}

TEST_F(SwipeDetectorTest, OnlyTheReleaseCounts) {
    Input& input = Input::Current();
    input.PushPointer(InputAction::Down, {500, 900});
    Step();
    for (int i = 1; i <= 10; ++i) {  // far across the screen while held
        // The pointer ends at x = -100, 600 px from the press, and is past the threshold from the
        // fourth move (240 px) on.
        input.PushPointer(InputAction::Move, {500.0f - 60 * i, 900});
        Step();
    }
    EXPECT_TRUE(swipes.empty());
    EXPECT_EQ(failed, 0);
    // The move back and the release arrive in the same frame. Only 50 px remain between press and
    // release, so the gesture fails despite the long way travelled.
    input.PushPointer(InputAction::Move, {450, 900});
    input.PushPointer(InputAction::Up, {450, 900});
    Step();
    EXPECT_TRUE(swipes.empty());
    EXPECT_EQ(failed, 1);
}

TEST_F(SwipeDetectorTest, FirstTouchSwipesAndTheThresholdIsTunable) {
    Input& input = Input::Current();
    // The touch has id 7, so the detector must follow the first finger down whatever its id. It
    // travels 240 px, enough for the default threshold.
    input.PushTouch(7, InputAction::Down, {800, 900});
    Step();
    input.PushTouch(7, InputAction::Up, {560, 900});
    Step();
    ASSERT_EQ(swipes.size(), 1u);
    EXPECT_EQ(swipes[0].Direction, SwipeDirection::Left);

    // The same 240 px now fall short of 300, so the swipe count stays at 1 and a failure is
    // recorded instead.
    detector->minDistanceForSwipe = 300;
    Swipe({800, 900}, {560, 900});
    EXPECT_EQ(swipes.size(), 1u);
    EXPECT_EQ(failed, 1);
}

TEST_F(SwipeDetectorTest, ListenersGoWithTheirObjects) {
    const size_t before = SwipeDetector::OnSwipe().Count();
    engine.Destroy(&panel->gameObject());
    Step();
    // Only the panel's subscription goes. The fixture's recorder is still subscribed, so the swipe
    // below is recorded once.
    EXPECT_EQ(SwipeDetector::OnSwipe().Count(), before - 1);
    SwipeLeft();
    EXPECT_EQ(swipes.size(), 1u);
}

}  // namespace
}  // namespace tess::test
