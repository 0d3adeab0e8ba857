/*
 * Plays the trash, shuffle and bomb controls together with the tray, using real pointer and key
 * events. Build starts a match with given allowances, wires up the screen and waits for the tray
 * to fill; the tests then drag pieces, press keys or click, and compare the match data, the tray's
 * list and what the controls show. A piece dropped on a usable trash is taken before the board
 * hears of it, while any other drop ends at the board and the piece goes home. Steps are counted
 * in frames at 60 a second, so many checks pin the moment something happens as well as the result.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "ScreenFixture.h"
#include "board/Board.h"
#include "board/ItemGroupView.h"
#include "board/ItemView.h"
#include "board/ItemViewManager.h"
#include "board/TraySlot.h"
#include "platform/ui/Button.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/Input.h"
#include "screen/BombView.h"
#include "screen/ShuffleView.h"
#include "screen/TrashView.h"

namespace tess::test {
namespace {

// A one-tile piece: small enough that, lifted above the finger, it never covers the pointer.
GameObject* OneTilePiece(Engine& engine, GameObject* parent) {
    GameObject* root = engine.CreateObject("Piece", parent);
    root->AddComponent<RectTransform>()->Place({0.5f, 0.5f}, {100, 100}, {0, 0});
    auto* piece = root->AddComponent<ItemGroupView>();
    // The configs and the palette below are static, so they stay valid after this function returns
    // even if the piece holds only a view of them.
    static const ItemGroupConfig configs[] = {ItemGroupConfig{{0}, 1}};
    piece->configs = configs;
    GameObject* tile = engine.CreateObject("Tile", root);
    tile->AddComponent<RectTransform>()->Place({0.5f, 0.5f}, {112, 98}, {0, 0});
    tile->AddComponent<Image>();
    auto* view = tile->AddComponent<ItemView>();
    static const Color palette[] = {Color::Hex(0xE69F00), Color::Hex(0x56B4E9)};
    view->colors = palette;
    piece->items = {view};
    return root;
}

// The controls band and the tray of the match screen, with a board that has no cells: every drop that
// reaches it fails and sends the piece home.
class ControlsTest : public ScreenFixture {
protected:
    // Centres in reference pixels. The controls are 130 high, so they begin at y 470, clear of the
    // tray, whose top edge is at 440.
    static constexpr Vec2 TrashAt{200, 535};
    static constexpr Vec2 ShuffleAt{880, 535};
    static constexpr Vec2 BombAt{540, 535};
    static constexpr Vec2 AnchorAt[3] = {{200, 280}, {540, 280}, {880, 280}};

    // Borrowed from events_, which owns it; valid between SetUp and TearDown.
    EventSystem* events = nullptr;
    ItemViewManager* tray = nullptr;
    Board* board = nullptr;
    TrashView* trash = nullptr;
    ShuffleView* shuffle = nullptr;
    BombView* bomb = nullptr;

    // The base fixture prepares the scene first, because the event system works on that engine.
    // TearDown undoes this in the opposite order.
    void SetUp() override {
        ScreenFixture::SetUp();
        events_ = std::make_unique<EventSystem>(engine);
        events = events_.get();
    }
    void TearDown() override {
        events_.reset();
        ScreenFixture::TearDown();
    }

    Input& In() { return events->input(); }

    // Builds the screen for a match with these allowances and lets the tray fill.
    void Build(int trashes, int shuffles, int bombs = 0) {
        // The match must have its allowances before the controls wake up, since a control that
        // starts with none hides itself.
        StartMatch(120, trashes, shuffles, bombs);
        overlay->SetState(false);
        {
            // Inside the scope objects can be wired up before they wake, so references such as the
            // prefab, anchors and labels are in place by then. It closes before the tray is
            // allowed to spawn.
            Engine::BuildScope scope(engine);
            GameObject* trayObject = MakeRect("Tray", nullptr, {0, 0}, {1080, 320}, {540, 280});
            tray = trayObject->AddComponent<ItemViewManager>();
            tray->itemGroupPrefab = &OneTilePiece;
            tray->container = &trayObject->transform;
            tray->spawnPosition = &trayObject->transform;
            // Anchors are placed relative to the tray, whose centre is at x 540: 200, 540 and 880
            // become -340, 0 and 340.
            for (Vec2 at : AnchorAt)
                tray->anchors.push_back(
                    &MakeRect("Anchor", trayObject, {0.5f, 0.5f}, {10, 10}, {at.x - 540, 0})->transform);
            // Each third of the tray picks up its piece, as the match screen's do.
            for (int i = 0; i < 3; ++i) {
                // Three rectangles 360 wide, at offsets -360, 0 and 360, cover the tray's 1080
                // without a gap. The middle one spans x 360 to 720.
                GameObject* third =
                    MakeRect("Slot", trayObject, {0.5f, 0.5f}, {360, 320}, {360.0f * float(i - 1), 0});
                // Invisible, but the image gives the pointer something to hit where the piece's
                // own tile doesn't reach.
                third->AddComponent<Image>()->color = Color::Clear();
                auto* slot = third->AddComponent<TraySlot>();
                slot->tray = tray;
                slot->anchor = i;
            }
            board = engine.CreateObject("Board", Root())->AddComponent<Board>();

            trash = MakeControl<TrashView>("Trash", TrashAt);
            trash->trashView = Icon(trash);
            trash->trashCountText = CountLabel(trash);
            shuffle = MakeControl<ShuffleView>("Shuffle", ShuffleAt);
            shuffle->view = Icon(shuffle);
            shuffle->countText = CountLabel(shuffle);
            shuffle->useButton = shuffle->gameObject().AddComponent<Button>();
            bomb = MakeControl<BombView>("Bomb", BombAt);
            bomb->view = Icon(bomb);
            bomb->countText = CountLabel(bomb);
        }
        tray->AllowSpawn();
        Step(40);  // three pieces, 0.1 s apart, tiles grown in
        ASSERT_EQ(tray->items.size(), 3u);
    }

    // Positions count from the bottom left corner, so a control's place can be used directly as a
    // pointer position. The caller fills in the control's fields afterwards and so must still be
    // inside the build scope.
    template <class C>
    C* MakeControl(const char* name, Vec2 at) {
        return MakeRect(name, nullptr, {0, 0}, {160, 130}, at)->AddComponent<C>();
    }
    Image* Icon(Behaviour* control) {
        GameObject* go = MakeRect("Icon", &control->gameObject(), {0.5f, 0.5f}, {110, 110}, {0, 10});
        return go->AddComponent<Image>();
    }
    Text* CountLabel(Behaviour* control) {
        GameObject* go = MakeRect("Count", &control->gameObject(), {0.5f, 0}, {80, 40}, {40, 0});
        auto* text = go->AddComponent<Text>();
        // The label lies over the control and must not catch the pointer in its place.
        text->raycastTarget = false;
        return text;
    }

    // Searches by anchor because a piece's place in the list need not match it once a piece has
    // been replaced. A discarded piece has left the list and is no longer found, even while it is
    // still shrinking on screen, so tests fetch their piece before dragging it. Gives null when
    // the anchor is empty.
    ItemGroupView* PieceAt(int anchor) const {
        for (ItemGroupView* piece : tray->items)
            if (piece->spotIndex == anchor) return piece;
        return nullptr;
    }
    // Picks up the piece of an anchor (pressing `beside` its centre), carries it to `to` over a few
    // frames and lets go there.
    void DragPiece(int anchor, Vec2 to, Vec2 beside = {}) {
        // The drag takes 14 frames: one for the press, six of movement, six of holding still and
        // one for the release. Halfway from anchor 2 to the trash the pointer is at (540, 407.5).
        // It returns right after the frame of the drop, so steps in the tests count from there.
        const Vec2 from = AnchorAt[anchor] + beside;
        In().PushPointer(InputAction::Move, from);
        In().PushPointer(InputAction::Down, from);
        Step();
        for (int i = 1; i <= 6; ++i) {
            In().PushPointer(InputAction::Move, Vec2::Lerp(from, to, float(i) / 6));
            Step();
        }
        Step(6);  // the lift takes the piece off the pointer
        In().PushPointer(InputAction::Up, to);
        Step();
    }
    // Press and release fall in separate frames, two in all.
    void TapKey(const char* key) {
        In().PushKey(InputAction::Down, key);
        Step();
        In().PushKey(InputAction::Up, key);
        Step();
    }

private:
    std::unique_ptr<EventSystem> events_;
};

struct Allowance {
    int trashes, shuffles, bombs;
};

// Runs the same check once for each set of allowances listed below.
class ControlsAllowanceTest : public ControlsTest, public ::testing::WithParamInterface<Allowance> {};

TEST_P(ControlsAllowanceTest, CountsShowTheMatchAllowancesAndControlsWithNoneStayHidden) {
    const Allowance c = GetParam();
    Build(c.trashes, c.shuffles, c.bombs);
    const std::pair<Behaviour*, int> controls[] = {
        {trash, c.trashes}, {shuffle, c.shuffles}, {bomb, c.bombs}};
    for (auto [control, count] : controls) {
        SCOPED_TRACE(control->gameObject().name);
        EXPECT_EQ(control->gameObject().ActiveSelf(), count > 0);
        // Being enabled isn't enough: a hidden control must not be running either.
        EXPECT_EQ(control->Enabled() && control->gameObject().ActiveInHierarchy(), count > 0);
        if (count > 0) {
            EXPECT_EQ(control->gameObject().GetComponentInChildren<Text>()->text, std::to_string(count));
        }
    }
    EXPECT_EQ(shuffle->useButton->interactable, c.shuffles > 0);
}

// Among the three sets each control occurs both with none and with some, so hiding one is tested
// while others stay visible.
INSTANTIATE_TEST_SUITE_P(Allowances, ControlsAllowanceTest,
                         ::testing::Values(Allowance{2, 3, 1}, Allowance{0, 1, 0}, Allowance{1, 0, 4}));

TEST_F(ControlsTest, DropOnTheTrashDiscardsThePieceAndRefillsItsAnchorAtOnce) {
    Build(2, 2);
    ItemGroupView* piece = PieceAt(2);
    // The object is freed later in this test. The handle can still be asked about it then, when
    // the raw pointer may no longer be followed.
    Handle<GameObject> old(&piece->gameObject());
    DragPiece(2, TrashAt);

    // Taken before its drag ended: the piece never told the Board, which would have sent it home.
    EXPECT_FALSE(piece->Enabled());
    // A drop that reaches the board clears this flag, so finding it still set shows that the board
    // was never told.
    EXPECT_TRUE(piece->IsActive());
    EXPECT_EQ(Data::TrashesLeft(), 1);
    EXPECT_EQ(trash->trashCountText->text, "1");
    ASSERT_EQ(tray->items.size(), 3u);
    // The list still holds three, but one of them is new: the old piece left and its replacement
    // came in the same frame as the drop.
    EXPECT_EQ(std::count(tray->items.begin(), tray->items.end(), piece), 0);
    ItemGroupView* fresh = PieceAt(2);
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(fresh->transform().localPosition, tray->anchors[2]->localPosition);

    // It shrinks into the icon in 6 frames and is hidden 0.2 s after the drop.
    Step(6);
    EXPECT_NEAR(Vec3::Distance(piece->transform().Position(), trash->trashView->transform().Position()), 0,
                1e-4);
    EXPECT_EQ(piece->transform().localScale, Vec3::Zero());
    // Frame 11 after the drop; the next one is the twelfth, which makes the 0.2 s.
    Step(5);
    EXPECT_TRUE(piece->gameObject().ActiveSelf());
    Step();
    EXPECT_FALSE(old.IsAlive());  // hidden, and freed with the frame
    EXPECT_EQ(PlayedCount("trash"), 1);
    // The pointer is still over the icon and one trash is left, yet the drop itself ends the
    // shaking and sets the icon upright.
    EXPECT_FALSE(trash->Shaking());
    EXPECT_EQ(trash->trashView->transform().localRotation, Quat::Identity());
    // Two more seconds, so that a game over triggered by mistake would have time to load its
    // scene.
    Step(120);
    EXPECT_EQ(engine.ActiveSceneIndex(), GamePlay);  // moves are left
    EXPECT_FALSE(old.IsAlive());
}

TEST_F(ControlsTest, APiecePickedUpBesideItsTileGoesInTheTrashToo) {
    Build(2, 2);
    ItemGroupView* piece = PieceAt(1);
    // The press lands on (660, 180). The tile ends at x 596 and y 231, but the middle third
    // reaches x 720 and y 120, so the slot hands the drag to its piece.
    DragPiece(1, TrashAt, {120, -100});  // off the tile, in the piece's third of the tray
    EXPECT_FALSE(piece->Enabled());
    EXPECT_EQ(Data::TrashesLeft(), 1);
    EXPECT_EQ(std::count(tray->items.begin(), tray->items.end(), piece), 0);
    ASSERT_NE(PieceAt(1), nullptr);
    EXPECT_NE(PieceAt(1), piece);
}

TEST_F(ControlsTest, LastTrashDimsTheControlAndTheNextDropGoesBackThroughTheBoard) {
    Build(1, 1);
    DragPiece(0, TrashAt);
    EXPECT_EQ(Data::TrashesLeft(), 0);
    EXPECT_EQ(trash->trashCountText->text, "0");
    Step(9);
    // Nine of 18 frames take the alpha from 1 halfway to 0.5. The tolerance is about one frame's
    // change, 0.5 / 18 = 0.028.
    EXPECT_NEAR(trash->trashView->DisplayAlpha(), 0.75f, 0.03f);  // half way through 0.3 s
    Step(9);
    EXPECT_FLOAT_EQ(trash->trashView->DisplayAlpha(), 0.5f);
    EXPECT_FLOAT_EQ(trash->trashCountText->DisplayAlpha(), 0.5f);
    // A control used up during the match stays in view, dimmed; only one that starts with none is
    // hidden.
    EXPECT_TRUE(trash->gameObject().ActiveSelf());
    EXPECT_EQ(PlayedCount("trash"), 1);

    ItemGroupView* piece = PieceAt(1);
    // A copy, so that the final comparison shows the same pieces in the same order, with none
    // replaced.
    const std::vector<ItemGroupView*> before = tray->items;
    DragPiece(1, TrashAt);
    EXPECT_TRUE(piece->Enabled());
    EXPECT_FALSE(piece->IsActive());  // its end of drag reached the Board
    Step(6);
    EXPECT_EQ(piece->transform().localPosition, tray->anchors[1]->localPosition);
    EXPECT_TRUE(piece->gameObject().ActiveSelf());
    EXPECT_EQ(tray->items, before);
    EXPECT_EQ(Data::TrashesLeft(), 0);
    EXPECT_EQ(PlayedCount("trash"), 1);
}

TEST_F(ControlsTest, WithoutTrashesADropWhereItWouldBeIsTheBoardsAlone) {
    Build(0, 1);
    // Without this the test would prove nothing, because the drop must fall where a hidden control
    // lies.
    ASSERT_FALSE(trash->gameObject().ActiveSelf());
    ItemGroupView* piece = PieceAt(0);
    DragPiece(0, TrashAt);
    EXPECT_FALSE(piece->IsActive());
    Step(6);
    EXPECT_EQ(piece->transform().localPosition, tray->anchors[0]->localPosition);
    EXPECT_EQ(tray->items.size(), 3u);
    EXPECT_EQ(Data::TrashesLeft(), 0);
}

TEST_F(ControlsTest, IconShakesWhileThePointerIsOverItAndOnlyWithTrashesLeft) {
    Build(1, 1);
    Transform& icon = trash->trashView->transform();
    // Euler angles may come back as 350 instead of -10; the remainder folds them into -180 to 180.
    auto angle = [&icon] { return std::remainder(icon.LocalEulerAngles().z, 360.0f); };
    In().PushPointer(InputAction::Move, TrashAt);
    Step(6);  // a swing every 6 frames: +10, -10, +10
    EXPECT_NEAR(angle(), 10, 1e-3);
    // A swing of 20 degrees in 6 frames is halfway, at 0, after 3 and at -10 after 6.
    Step(3);
    EXPECT_NEAR(angle(), 0, 1e-3);
    Step(3);
    EXPECT_NEAR(angle(), -10, 1e-3);
    Step(6);
    EXPECT_NEAR(angle(), 10, 1e-3);
    In().PushPointer(InputAction::Move, {540, 1000});
    Step();
    EXPECT_FALSE(trash->Shaking());
    EXPECT_EQ(icon.localRotation, Quat::Identity());
    // Two more swings' worth of frames show that the animation has really stopped and wasn't just
    // caught upright.
    Step(12);
    EXPECT_EQ(icon.localRotation, Quat::Identity());

    DragPiece(0, TrashAt);  // the last trash
    // The drag left the pointer on the icon. It has to go away and come back, because it is the
    // arrival that would start the shaking.
    In().PushPointer(InputAction::Move, {540, 1000});
    Step();
    In().PushPointer(InputAction::Move, TrashAt);
    Step(6);
    EXPECT_FALSE(trash->Shaking());
    EXPECT_EQ(icon.localRotation, Quat::Identity());
}

TEST_F(ControlsTest, ReleasingUShufflesTheTrayUntilNoneAreLeft) {
    Build(1, 1);
    const std::vector<ItemGroupView*> before = tray->items;
    // The old pieces are freed during the test. From then on the pointers in the list above serve
    // only for comparison, and these handles tell whether the objects still exist.
    std::vector<Handle<GameObject>> beforeObjects;
    for (ItemGroupView* piece : before) beforeObjects.emplace_back(&piece->gameObject());
    In().PushKey(InputAction::Down, "u");
    Step();
    EXPECT_EQ(tray->items, before);  // the release counts, not the press
    In().PushKey(InputAction::Up, "u");
    Step();
    EXPECT_EQ(Data::ShufflesLeft(), 0);
    ASSERT_EQ(tray->items.size(), 3u);
    for (int anchor = 0; anchor < 3; ++anchor) {
        EXPECT_EQ(tray->items[size_t(anchor)]->spotIndex, anchor);
        // Checked in the frame of the shuffle, while the old pieces are still shrinking, so a new
        // piece can't have taken over an old one's address.
        EXPECT_EQ(std::count(before.begin(), before.end(), tray->items[size_t(anchor)]), 0);
    }
    EXPECT_FALSE(shuffle->useButton->interactable);
    EXPECT_EQ(shuffle->countText->text, "0");
    Step(18);
    EXPECT_FLOAT_EQ(shuffle->view->DisplayAlpha(), 0.5f);
    for (const auto& old : beforeObjects) EXPECT_FALSE(old.IsAlive());  // shrunk, hidden and freed
    // One sound for the whole shuffle, not one for each of the three pieces.
    EXPECT_EQ(PlayedCount("trash"), 1);

    const std::vector<ItemGroupView*> after = tray->items;
    TapKey("u");
    // Invoking the event directly goes around the button's interactable flag, so the view itself
    // must refuse when no shuffles are left.
    shuffle->useButton->onClick.Invoke();  // even a click that gets through
    Step(12);
    EXPECT_EQ(tray->items, after);
    EXPECT_EQ(Data::ShufflesLeft(), 0);
    EXPECT_EQ(PlayedCount("trash"), 1);
}

TEST_F(ControlsTest, ClickingTheShuffleButtonReplacesThePieces) {
    Build(0, 2);
    const std::vector<ItemGroupView*> before = tray->items;
    // Here the press and the release get a frame each, and the click goes through the button
    // instead of the key.
    In().PushPointer(InputAction::Down, ShuffleAt);
    Step();
    In().PushPointer(InputAction::Up, ShuffleAt);
    Step();
    EXPECT_EQ(Data::ShufflesLeft(), 1);
    EXPECT_EQ(shuffle->countText->text, "1");
    EXPECT_TRUE(shuffle->useButton->interactable);
    for (ItemGroupView* piece : tray->items) EXPECT_EQ(std::count(before.begin(), before.end(), piece), 0);
}

TEST_F(ControlsTest, BombCounterFollowsItsEventOnly) {
    Build(2, 2, 3);
    EXPECT_EQ(bomb->countText->text, "3");
    // Uses up a shuffle and a trash first: changes to the other allowances must leave the bomb's
    // label and brightness alone.
    TapKey("u");
    DragPiece(0, TrashAt);
    EXPECT_EQ(bomb->countText->text, "3");
    EXPECT_FLOAT_EQ(bomb->view->DisplayAlpha(), 1.0f);
    Data::UseBomb();
    // No frame is run in between, so the label has to change within the call to UseBomb.
    EXPECT_EQ(bomb->countText->text, "2");
}

TEST_F(ControlsTest, HiddenControlStopsListening) {
    Build(2, 2);
    trash->gameObject().SetActive(false);
    const int sounds = PlayedCount("trash");
    // The match data goes from 2 to 1, but the hidden control neither updates its label nor plays
    // its sound.
    Data::UseTrash();
    Step();
    EXPECT_EQ(trash->trashCountText->text, "2");
    EXPECT_EQ(PlayedCount("trash"), sounds);
    trash->gameObject().SetActive(true);
    // The second use takes the count from 1 to 0. The label goes straight from 2 to 0, and just
    // one sound is added, so showing the control again subscribes it exactly once.
    Data::UseTrash();
    Step();
    EXPECT_EQ(trash->trashCountText->text, "0");
    EXPECT_EQ(PlayedCount("trash"), sounds + 1);
}

}  // namespace
}  // namespace tess::test
