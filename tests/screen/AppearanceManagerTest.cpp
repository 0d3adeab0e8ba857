/*
 * Checks the timing of the match screen's intro by stepping the engine and reading alphas, pivots,
 * the overlay and the tray. The fixture builds the scene in code: the tray first, then the board
 * with its cells and the intro, which is handed the tray. Tests then call Step, so elapsed frames
 * are the clock and the frame constants mark when a change is due. Pause state lives in the shared
 * Data, and taps go through an event system built on request. An empty cell list and a tutorial
 * that opens before the intro are covered too.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>
#include <vector>

#include "ScreenFixture.h"
#include "board/ItemGroupConfig.h"
#include "board/ItemGroupView.h"
#include "board/ItemView.h"
#include "board/ItemViewManager.h"
#include "match/PersistentManager.h"
#include "platform/ui/Button.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/Input.h"
#include "screen/AppearanceManager.h"
#include "screen/TimerView.h"
#include "screen/TutorialPanel.h"

namespace tess::test {
namespace {

// Handed to the tray as its itemGroupPrefab, so the signature has to fit that field. The config
// and palette arrays are static so that they outlive the call, whatever the components keep of
// them.
GameObject* OneTilePiece(Engine& engine, GameObject* parent) {
    GameObject* root = engine.CreateObject("Piece", parent);
    root->AddComponent<RectTransform>()->Place({0.5f, 0.5f}, {100, 100}, {0, 0});
    auto* piece = root->AddComponent<ItemGroupView>();
    static const ItemGroupConfig configs[] = {ItemGroupConfig{{0}, 1}};
    piece->configs = configs;
    GameObject* tile = engine.CreateObject("Tile", root);
    tile->AddComponent<RectTransform>()->Place({0.5f, 0.5f}, {112, 98}, {0, 0});
    tile->AddComponent<Image>();
    auto* view = tile->AddComponent<ItemView>();
    static const Color palette[] = {Color::Hex(0xE69F00)};
    view->colors = palette;
    piece->items = {view};
    return root;
}

// The match screen's board area: a backdrop, a row of cells, the tray, the fader that hid the scene load,
// and the intro over them. Frame numbers count Step calls from the scene's first frame (1).
class AppearanceManagerTest : public ScreenFixture {
protected:
    // At 60 steps a second 0.3 s is 18 frames, and the first frame is number 1, so the change
    // falls on 1 + 18 = 19. In the same way 1 + 36 = 37 and 1 + 96 = 97.
    static constexpr int BackgroundFrame = 19;  // 0.3 s after the first frame
    static constexpr int CellsFrame = 37;       // 0.6 s
    static constexpr int SpawnFrame = 97;       // 1.6 s
    static constexpr int SlideFrames = 18;

    AppearanceManager* intro = nullptr;
    Image* background = nullptr;
    std::vector<Image*> cells;
    ItemViewManager* tray = nullptr;
    CanvasGroup* fader = nullptr;
    Button* cellButton = nullptr;
    int clicks = 0;

    void SetUp() override {
        ScreenFixture::SetUp();
        PersistentManager::ResetInstance();
        StartMatch(60);
    }
    void TearDown() override {
        // The event system was built on the engine, so it goes before the base fixture is torn
        // down.
        events_.reset();
        PersistentManager::ResetInstance();
        ScreenFixture::TearDown();
    }

    void MakeFader() {
        Engine::BuildScope scope(engine);
        GameObject* go = engine.CreateObject("Fader");
        fader = go->AddComponent<CanvasGroup>();
        fader->alpha = 1;
        go->AddComponent<PersistentManager>()->faderCanvasGroup = fader;
    }

    void MakeTray() {
        Engine::BuildScope scope(engine);
        GameObject* trayObject = MakeRect("Tray", nullptr, {0, 0}, {1080, 320}, {540, 280});
        tray = trayObject->AddComponent<ItemViewManager>();
        tray->itemGroupPrefab = &OneTilePiece;
        tray->container = &trayObject->transform;
        tray->spawnPosition = &trayObject->transform;
        // Anchor positions count from the tray's centre at x 540: 200, 540 and 880 become -340, 0
        // and 340.
        for (float x : {200.0f, 540.0f, 880.0f})
            tray->anchors.push_back(
                &MakeRect("Anchor", trayObject, {0.5f, 0.5f}, {10, 10}, {x - 540, 0})->transform);
    }

    // Call MakeTray first, because the intro is given the tray pointer as it stands now. With a
    // count of 0 the board has no cells and cellButton is null.
    void MakeIntro(int cellCount = 8) {
        Engine::BuildScope scope(engine);
        GameObject* board = MakeRect("Board", nullptr, {0, 0}, {1000, 960}, {540, 1100});
        background = board->AddComponent<Image>();
        background->raycastTarget = false;
        cells.clear();
        for (int i = 0; i < cellCount; ++i) {
            // Cells stand 120 apart around the board's centre, so the default eight run from -420
            // to 420 and the first is at x 540 - 420 = 120 on screen.
            GameObject* cell = MakeRect("Cell", board, {0.5f, 0.5f}, {112, 98}, {-420.0f + 120 * i, 0});
            cells.push_back(cell->AddComponent<Image>());
            cell->AddComponent<Button>()->onClick.SubscribeUnbound([this] { ++clicks; });
        }
        cellButton = cells.empty() ? nullptr : cells[0]->gameObject().GetComponent<Button>();
        intro = engine.CreateObject("Intro", Root())->AddComponent<AppearanceManager>();
        intro->boardBackground = background;
        intro->spotsImages = cells;
        intro->itemViewManager = tray;
        overlay->gameObject().SetAsLastSibling();  // drawn over the board, as in the scene
        overlay->SetState(false);                  // so the intro's own raising is seen
    }

    EventSystem& Events() {
        if (!events_) events_ = std::make_unique<EventSystem>(engine);
        return *events_;
    }

    // A tap on the first cell; whether its button heard it.
    bool TapCell() {
        const int before = clicks;
        // The cell is 98 high and centred at y 1100, so it covers 1051 to 1149 in place and 1002
        // to 1100 when lowered; 1080 lies in both.
        const Vec2 at{120, 1080};  // on the cell whether it is up or still half a cell lower
        // Press and release go into the same frame, so a tap costs exactly one Step, which the
        // frame sums in the tests rely on.
        Events().input().PushPointer(InputAction::Down, at);
        Events().input().PushPointer(InputAction::Up, at);
        Step();
        return clicks > before;
    }

private:
    std::unique_ptr<EventSystem> events_;
};

TEST_F(AppearanceManagerTest, WithoutAPauseTheTrayFillsOnePointSixSecondsAfterTheFirstFrame) {
    MakeFader();
    MakeTray();
    MakeIntro();
    // Hidden from creation; the fader that hid the load starts lifting.
    EXPECT_EQ(background->DisplayAlpha(), 0.0f);
    for (Image* cell : cells) EXPECT_EQ(cell->DisplayAlpha(), 0.0f);
    std::vector<Vec2> pivots;
    for (Image* cell : cells) pivots.push_back(cell->Rect()->pivot);

    Step(BackgroundFrame - 1);
    EXPECT_EQ(background->DisplayAlpha(), 0.0f);
    EXPECT_LT(fader->alpha, 1.0f);
    Step(10);  // frame 28, half way through the 0.3 s fade
    // The fade starts from 0 at frame 19, so at frame 28 it has run 9 of its 18 frames.
    EXPECT_NEAR(background->DisplayAlpha(), 0.5f, 1e-3f);
    EXPECT_FALSE(overlay->State());
    Step(CellsFrame - BackgroundFrame - 10);
    EXPECT_FALSE(overlay->State());
    for (size_t i = 0; i < cells.size(); ++i) EXPECT_EQ(cells[i]->Rect()->pivot, pivots[i]);

    Step();  // frame 37: the background is in, the overlay goes up and every cell drops half its height
    EXPECT_FLOAT_EQ(background->DisplayAlpha(), 1.0f);
    EXPECT_TRUE(overlay->State());
    EXPECT_EQ(fader->alpha, 0.0f);
    // With the position unchanged, a pivot 0.5 higher puts the rect half its height lower.
    for (size_t i = 0; i < cells.size(); ++i) EXPECT_FLOAT_EQ(cells[i]->Rect()->pivot.y, pivots[i].y + 0.5f);

    // Each cell waits up to a second, then slides up over 18 frames.
    std::vector<int> firstMove(cells.size(), 0), arrived(cells.size(), 0);
    // Runs to frame 127. A cell that starts as late as frame 97 arrives at 114, so the last slide
    // and the rest of the tray's fill both fit in.
    for (int frame = CellsFrame + 1; frame <= SpawnFrame + 30; ++frame) {
        Step();
        if (frame < SpawnFrame) {
            ASSERT_TRUE(overlay->State()) << frame;
            ASSERT_FALSE(tray->CanSpawn()) << frame;
        }
        for (size_t i = 0; i < cells.size(); ++i) {
            const Vec2 pivot = cells[i]->Rect()->pivot;
            // Zero stands for not seen yet, which is unambiguous because the loop starts at frame
            // 38. Arrival asks for exact equality, so a slide has to end on the original pivot and
            // not just near it.
            if (!firstMove[i] && pivot.y < pivots[i].y + 0.5f) firstMove[i] = frame;
            if (!arrived[i] && pivot == pivots[i]) arrived[i] = frame;
        }
        if (frame == SpawnFrame) {
            EXPECT_TRUE(tray->CanSpawn());
            EXPECT_FALSE(overlay->State());
            EXPECT_TRUE(tray->items.empty());
        }
        if (frame == SpawnFrame + 1) {
            EXPECT_EQ(tray->items.size(), 1u);  // the first fill begins within a frame
        }
    }
    std::set<int> starts;
    for (size_t i = 0; i < cells.size(); ++i) {
        EXPECT_GE(firstMove[i], CellsFrame) << i;
        EXPECT_LE(firstMove[i], SpawnFrame) << i;
        // The first moving frame is already step 1, so 18 steps span 17 frame numbers: a start at
        // 50 arrives at 67.
        EXPECT_EQ(arrived[i] - firstMove[i], SlideFrames - 1) << i;
        EXPECT_FLOAT_EQ(cells[i]->DisplayAlpha(), 1.0f) << i;
        starts.insert(firstMove[i]);
    }
    EXPECT_GT(starts.size(), 1u);  // random moments, not one wave
    EXPECT_EQ(tray->items.size(), 3u);
    EXPECT_TRUE(intro->Finished());
}

TEST_F(AppearanceManagerTest, EmptyCellListStillHoldsTheTrayBackTheFullSecond) {
    MakeTray();
    // With no cells nothing has to slide, so this shows that the wait is a fixed time and does not
    // depend on cells arriving.
    MakeIntro(0);
    Step(SpawnFrame - 1);
    EXPECT_FALSE(tray->CanSpawn());
    EXPECT_TRUE(overlay->State());
    Step();
    EXPECT_TRUE(tray->CanSpawn());
    EXPECT_FALSE(overlay->State());
}

TEST_F(AppearanceManagerTest, PauseAtTheStartHoldsTheWholeIntroButALaterOneDoesNot) {
    MakeTray();
    MakeIntro();
    Data::SetGamePaused(true);
    // 600 frames are 10 s, far beyond the 1.6 s that the whole intro takes.
    Step(600);
    EXPECT_EQ(background->DisplayAlpha(), 0.0f);
    EXPECT_FALSE(overlay->State());
    EXPECT_FALSE(tray->CanSpawn());
    EXPECT_TRUE(tray->items.empty());

    Data::SetGamePaused(false);
    // Frames count afresh from the release. At frame 19 the fade still reads 0, so one more is
    // needed to see it above zero.
    Step(BackgroundFrame + 1);
    EXPECT_GT(background->DisplayAlpha(), 0.0f);
    Data::SetGamePaused(true);  // once under way, a pause does not hold it back
    Step(SpawnFrame - BackgroundFrame - 1);
    EXPECT_TRUE(tray->CanSpawn());
}

TEST_F(AppearanceManagerTest, TapsOnTheBoardAreSwallowedWhileTheCellsSlideIn) {
    MakeTray();
    MakeIntro();
    Events();
    Step(CellsFrame + 10);
    EXPECT_FALSE(TapCell());
    // Frame 47 plus one tap makes 48, and 48 more steps reach 96, so the next tap falls exactly on
    // frame 97.
    Step(SpawnFrame - CellsFrame - 12);
    EXPECT_FALSE(TapCell());  // frame 97: input comes before the overlay is lowered
    EXPECT_TRUE(TapCell());
}

TEST_F(AppearanceManagerTest, SelfOpenedTutorialHoldsTheIntroAndCountdownUntilItCloses) {
    Button* close = nullptr;
    TutorialPanel* tutorial = nullptr;
    {
        Engine::BuildScope scope(engine);
        GameObject* root = MakeRect("Tutorial", nullptr, {0.5f, 0.5f}, {1080, 1920}, {0, 0});
        auto* group = root->AddComponent<CanvasGroup>();
        group->alpha = 0;
        tutorial = root->AddComponent<TutorialPanel>();
        tutorial->canvasGroup = group;
        tutorial->slides = {MakeRect("Slide", root, {0.5f, 0.5f}, {900, 900}, {0, 0})};
        close = MakeRect("tutorial_close", root, {1, 1}, {120, 120}, {-100, -100})->AddComponent<Button>();
        tutorial->closeButton = close;
    }
    MakeTray();
    MakeIntro();
    MessageBox* banner = MakeBanner();
    TimerView* timer = nullptr;
    {
        Engine::BuildScope scope(engine);
        GameObject* go = MakeRect("Timer", nullptr, {1, 1}, {240, 100}, {-60, -80});
        timer = go->AddComponent<TimerView>();
        timer->label = go->AddComponent<Text>();
        timer->messageBox = banner;
    }
    // The test sets no pause itself: the tutorial opens on its own and does so, and five seconds
    // later the intro has still not begun.
    Step(300);
    ASSERT_TRUE(tutorial->Visible());
    EXPECT_TRUE(Data::GamePaused());
    EXPECT_EQ(background->DisplayAlpha(), 0.0f);
    EXPECT_TRUE(tray->items.empty());

    close->onClick.Invoke();
    Step(18);  // the fade-out
    EXPECT_FALSE(tutorial->Visible());
    ASSERT_FALSE(Data::GamePaused());
    // One frame past the spawn frame, because the tray's first piece comes a frame after spawning
    // is allowed.
    Step(SpawnFrame + 1);
    EXPECT_TRUE(tray->CanSpawn());
    EXPECT_FALSE(tray->items.empty());

    Data::SetGameStarted(true);  // the first placement: the countdown runs
    // The match has 60 s; 62 frames take off one second with two frames to spare, so 59 remain.
    Step(62);
    EXPECT_EQ(Data::TimeLeft(), 59);
}

}  // namespace
}  // namespace tess::test
