/*
 * Builds the match screen's overlay prefabs in code and drives them the way a player would. Every
 * test hangs a prefab under one canvas, looks controls up by name, and pushes pointer events
 * through the event system. Time moves only when the test steps the engine, so the frame counts
 * are part of what is checked. A button under the prefabs counts the taps that reach it, which
 * shows whether an open panel blocks the pointer and a closed one lets it through. Preferences,
 * match data and the swipe detector are process-wide, so the fixture resets them around each test.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "board/SpotView.h"
#include "match/Data.h"
#include "match/GameParam.h"
#include "platform/core/SceneRegistry.h"
#include "platform/core/ServiceContext.h"
#include "platform/core/Trace.h"
#include "platform/io/PreferencesStore.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/Image.h"
#include "platform/ui/Input.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"
#include "scenes/BoardIntroPrefab.h"
#include "scenes/PausePanelPrefab.h"
#include "scenes/Sprites.h"
#include "scenes/TimeBonusPrefab.h"
#include "scenes/TutorialPrefab.h"
#include "screen/AppearanceManager.h"
#include "screen/PausePanel.h"
#include "screen/SwipeDetector.h"
#include "screen/TimeBoosterEffect.h"
#include "screen/TutorialPanel.h"
#include "support/EngineFixture.h"

namespace tess::test {
namespace {

// A panel fade of 0.3 s at 60 frames a second.
constexpr int FadeFrames = 18;

// The match scene with a canvas, a button standing in for the board underneath, and the real pointer path.
class ScreenPrefabsTest : public EngineFixture {
protected:
    // Scene indices: the same numbers are registered in SetUp and compared with
    // ActiveSceneIndex().
    static constexpr int GamePlay = 2;
    static constexpr int GameOver = 3;

    GameObject* root = nullptr;
    int boardTaps = 0;

    // Process-wide state is cleared before anything is built, so nothing an earlier test left
    // behind can reach the new scene. The scenes must be registered before one is loaded, and the
    // canvas is created in the loaded scene.
    void SetUp() override {
        PreferencesStore::Install(nullptr);
        ServiceContext::ResetStatics();
        Trace::ResetProcessState();
        SwipeDetector::ResetInstance();
        SwipeDetector::ResetProcessState();
        engine.Scenes().Register(GamePlay, "GamePlay", [](Engine&) {});
        engine.Scenes().Register(GameOver, "GameOver", [](Engine&) {});
        engine.LoadSceneNow(GamePlay);
        events_ = std::make_unique<EventSystem>(engine);
        root = &Canvas::Create(engine, "Canvas")->gameObject();
        Engine::BuildScope scope(engine);
        GameObject* board = engine.CreateObject("Board", root);
        // Centred on (540, 1100), the board covers x 40 to 1040 and y 620 to 1580, so the fixed
        // point used by TapBoard falls inside it.
        board->AddComponent<RectTransform>()->Place({0.5f, 0}, {1000, 960}, {0, 1100}, {0.5f, 0.5f});
        board->AddComponent<Image>();
        board->AddComponent<Button>()->onClick.SubscribeUnbound([this] { ++boardTaps; });
    }
    // The event system refers to the engine, so it goes first, while the engine is still there. A
    // test may end with the match paused, which is why the match data is reset too.
    void TearDown() override {
        events_.reset();
        SwipeDetector::ResetProcessState();
        SwipeDetector::ResetInstance();
        Data::ResetProcessState();
        Trace::ResetProcessState();
        PreferencesStore::Install(nullptr);
    }

    Input& In() { return events_->input(); }

    // The reference-pixel centre of a named object's rectangle.
    Vec2 CentreOf(const std::string& name) const {
        // A missing name fails the test but still has to return a value, since gtest's ASSERT
        // macros can't be used in a function that returns something. The caller then taps at (0,
        // 0).
        GameObject* go = engine.Find(name);
        EXPECT_NE(go, nullptr) << name;
        if (!go) return {};
        // Corners 0 and 2 lie on a diagonal, so their mean is the centre: (40, 620) and (1040,
        // 1580) give (540, 1100).
        const auto corners = go->GetComponent<RectTransform>()->GetWorldCorners();
        return Canvas::WorldToReference(((corners[0] + corners[2]) * 0.5f).XY());
    }
    // Press and release are queued together and handled in a single frame. Frame counts after a
    // tap therefore start from the frame of the click itself.
    void TapAt(Vec2 at) {
        In().PushPointer(InputAction::Down, at);
        In().PushPointer(InputAction::Up, at);
        Step();
    }
    void Tap(const std::string& name) { TapAt(CentreOf(name)); }
    void TapBoard() { TapAt({540, 1000}); }
    // Takes three frames, one event in each, so that the movement is seen while the pointer is
    // down. From (700, 900) to (1000, 900) it passes through (850, 900).
    void Swipe(Vec2 from, Vec2 to) {
        In().PushPointer(InputAction::Down, from);
        Step();
        In().PushPointer(InputAction::Move, Vec2::Lerp(from, to, 0.5f));
        Step();
        In().PushPointer(InputAction::Up, to);
        Step();
    }

    // Images drawn with one piece of art under an object.
    static int CountArt(GameObject* under, ArtId art) {
        std::vector<Image*> images;
        under->GetComponentsInChildren<Image>(images, true);
        int n = 0;
        // Relies on Sprites::Get giving an equal sprite each time it is asked for the same art.
        for (Image* image : images) n += image->sprite == Sprites::Get(art);
        return n;
    }

private:
    std::unique_ptr<EventSystem> events_;
};

TEST_F(ScreenPrefabsTest, PauseButtonOpensThePanelOverTheBoardAndContinueResumes) {
    PausePanel* panel = PausePanelPrefab::Build(root)->GetComponent<PausePanel>();
    ASSERT_NE(panel, nullptr);
    Step();
    EXPECT_FALSE(panel->Visible());
    const Vec2 pause = CentreOf("pause");
    EXPECT_LT(pause.x, 300.0f);  // top left, in the top bar
    // The canvas is 1920 high with y growing upwards, so this is the top 200 pixels.
    EXPECT_GT(pause.y, 1720.0f);
    TapBoard();
    EXPECT_EQ(boardTaps, 1);  // the closed panel lets the pointer through

    Tap("pause");
    // The click's frame starts the fade and the pause comes only once the fade has ended, 18
    // frames later.
    Step(FadeFrames);
    EXPECT_TRUE(panel->Visible());
    EXPECT_TRUE(Data::GamePaused());
    TapBoard();
    EXPECT_EQ(boardTaps, 1);  // swallowed by the open panel

    Tap("pause_continue");  // frame C; the match goes on in frame C + 60
    // Stopping one frame short pins the exact frame of the resume: 42 frames of animation played
    // back and 18 of fade make 60.
    Step(59);
    EXPECT_TRUE(Data::GamePaused());
    Step();
    EXPECT_FALSE(Data::GamePaused());
    EXPECT_FALSE(panel->Visible());
    TapBoard();
    EXPECT_EQ(boardTaps, 2);

    Tap("pause");
    // The opening animation jumps to its end 30 frames after the pause. Waiting for that means the
    // close button is at rest when its centre is read.
    Step(FadeFrames + 30);
    Tap("pause_close");
    Step(60);
    EXPECT_FALSE(Data::GamePaused());
    EXPECT_FALSE(panel->Visible());
}

TEST_F(ScreenPrefabsTest, EndGameButtonLoadsGameOver) {
    PausePanelPrefab::Build(root);
    Step();
    Tap("pause");
    Step(FadeFrames + 40);
    Tap("pause_end");
    // The click only requests the scene; the change takes effect as frames go by, so one more is
    // run before looking.
    Step();
    EXPECT_EQ(engine.ActiveSceneIndex(), GameOver);
}

TEST_F(ScreenPrefabsTest, TutorialTeachesWithDrawnSlidesAndPagesByButtonAndSwipe) {
    TutorialPanel* panel = TutorialPrefab::Build(root)->GetComponent<TutorialPanel>();
    ASSERT_NE(panel, nullptr);
    // The sizes are asserted, not just expected, because the lines below index into these lists.
    ASSERT_EQ(panel->slides.size(), static_cast<size_t>(TutorialPrefab::SlideCount));
    ASSERT_EQ(panel->points.size(), panel->slides.size());
    ASSERT_NE(panel->nextButtonText, nullptr);
    // Three small boards of 19 cells, tiles with their marks, and the controls' icons.
    for (int i = 0; i < 3; ++i) {
        // No frame has run yet, so the art must come from Build itself and not from a later
        // update.
        EXPECT_EQ(CountArt(panel->slides[size_t(i)], ArtId::HexCell), 19) << i;
        EXPECT_GE(CountArt(panel->slides[size_t(i)], ArtId::HexTile), 3) << i;
    }
    EXPECT_EQ(CountArt(panel->slides[0], ArtId::HexHighlight), 3);  // where the piece will land
    for (ArtId icon : {ArtId::IconTrash, ArtId::IconShuffle, ArtId::IconClock})
        EXPECT_EQ(CountArt(panel->slides[3], icon), 1);
    for (Image* dot : panel->points) EXPECT_EQ(dot->sprite, Sprites::Get(ArtId::Dot));

    Step();  // the first match: open at once, paused
    EXPECT_TRUE(panel->Visible());
    // Unlike the pause panel, the tutorial doesn't wait for a fade before it pauses the match.
    EXPECT_TRUE(Data::GamePaused());
    EXPECT_EQ(panel->CurrentSlideIndex(), 0);
    EXPECT_EQ(panel->nextButtonText->text, TutorialPanel::NextLabel);
    TapBoard();
    EXPECT_EQ(boardTaps, 0);

    // The first slide's piece travels to the board.
    GameObject* piece = panel->slides[0]->FindChild("Piece");
    ASSERT_NE(piece, nullptr);
    const Vec3 start = piece->transform.localPosition;
    // The piece moves although the match is paused, so its animation must not depend on the pause
    // flag. 90 frames are 1.5 s.
    Step(90);
    EXPECT_GT(Vec3::Distance(piece->transform.localPosition, start), 100.0f);

    // Three taps in three successive frames go from slide 0 to slide 3: a page turn must not
    // swallow the next tap. On the last slide the same button changes its label to the closing
    // one.
    Tap("tutorial_next");
    Tap("tutorial_next");
    Tap("tutorial_next");
    EXPECT_EQ(panel->CurrentSlideIndex(), 3);
    EXPECT_TRUE(panel->slides[3]->ActiveSelf());
    EXPECT_EQ(panel->nextButtonText->text, TutorialPanel::CloseLabel);
    Swipe({700, 900}, {1000, 900});  // right: back a page
    EXPECT_EQ(panel->CurrentSlideIndex(), 2);
    Swipe({900, 900}, {600, 900});
    EXPECT_EQ(panel->CurrentSlideIndex(), 3);

    Tap("tutorial_close");
    Step(FadeFrames);
    EXPECT_FALSE(panel->Visible());
    EXPECT_FALSE(Data::GamePaused());
    // Closing the tutorial is remembered, so the next match starts without it.
    EXPECT_FALSE(TutorialPanel::ShouldShowTutorialOnStart());
    TapBoard();
    EXPECT_EQ(boardTaps, 1);
}

TEST_F(ScreenPrefabsTest, TimeBonusBadgeFliesIntoItsTarget) {
    GameObject* timer = engine.CreateObject("Timer", root);
    // Anchored to the top right corner, the timer is centred on (940, 1810) of the 1080 by 1920
    // canvas.
    timer->AddComponent<RectTransform>()->Place({1, 1}, {240, 100}, {-140, -110}, {0.5f, 0.5f});
    TimeBoosterEffect* effect = TimeBonusPrefab::Build(root, &timer->transform);
    GameObject* badge = &effect->content->gameObject();
    EXPECT_FALSE(badge->ActiveSelf());
    Step();
    effect->Show(15);
    EXPECT_TRUE(badge->ActiveSelf());
    EXPECT_EQ(effect->label->text, "+0:15");
    // After 1.5 s the flight is over and the badge hidden, but it stays where it landed, so its
    // position can still be compared. World positions are used because the two objects need not
    // share a parent.
    Step(90);
    EXPECT_FALSE(badge->ActiveSelf());
    EXPECT_LT(Vec3::Distance(badge->transform.Position(), timer->transform.Position()), 1e-3f);
}

TEST_F(ScreenPrefabsTest, IntroTakesTheImagesOfThePlayableCells) {
    std::vector<SpotView*> spots;
    Image* backdrop = nullptr;
    {
        Engine::BuildScope scope(engine);
        GameObject* board = engine.CreateObject("Cells", root);
        board->AddComponent<RectTransform>();
        backdrop = board->AddComponent<Image>();
        for (int i = 0; i < 5; ++i) {
            GameObject* cell = engine.CreateObject("Spot", board);
            cell->AddComponent<RectTransform>();
            cell->AddComponent<Image>();
            auto* spot = cell->AddComponent<SpotView>();
            // Cells 1 and 3 are disabled, which leaves 0, 2 and 4. The intro's list is thus
            // shorter than the board's, and its entry 1 is spot 2.
            spot->isDisabled = i % 2 == 1;
            spots.push_back(spot);
        }
    }
    AppearanceManager* intro = BoardIntroPrefab::Build(root, backdrop, spots, nullptr);
    ASSERT_EQ(intro->spotsImages.size(), 3u);
    EXPECT_EQ(intro->spotsImages[1], spots[2]->gameObject().GetComponent<Image>());
    EXPECT_EQ(intro->boardBackground, backdrop);
    // Checked without a single step: if hiding waited for the first frame, the board would flash
    // up before its intro.
    EXPECT_EQ(backdrop->DisplayAlpha(), 0.0f);  // hidden from creation
}

}  // namespace
}  // namespace tess::test
