/*
 * Checks when the piece tray spawns pieces, which anchor each one takes and when an old piece is
 * freed. Tests move time on by stepping frames, six of which span the tenth of a second between
 * spawns, and compare the tray's items with its anchors. The order of items matters throughout: a
 * replacement goes to the back of the list, whichever anchor it fills.
 */
#include <gtest/gtest.h>

#include "BoardFixture.h"

namespace tess::test {
namespace {

using boardkit::Lattice;
using boardkit::PieceOf;

class TrayTest : public BoardFixture {
protected:
    void SetUp() override {
        BoardFixture::SetUp();
        scene = boardkit::BuildBoard(engine, {PieceOf({Lattice(0, 0)})});
    }
    // Needed first by tests that start from a full tray. The three spawns are done by frame 13
    // (frames 1, 7 and 13), so 30 frames leave a margin.
    void Fill() {
        scene.tray->AllowSpawn();
        Step(30);
        ASSERT_EQ(scene.tray->items.size(), 3u);
    }
    // Lists anchor indices in the order of items, not sorted, so a result also shows which piece
    // was added last.
    std::vector<int> Anchors() const {
        std::vector<int> out;
        for (const ItemGroupView* piece : scene.tray->items) out.push_back(piece->spotIndex);
        return out;
    }
    Vec3 Anchor(int i) const { return scene.tray->anchors[size_t(i)]->localPosition; }
    std::vector<int> TracedAnchors() const {
        std::vector<int> out;
        for (const auto& spawn : TraceOf("spawn")) out.push_back(spawn["anchor"]);
        return out;
    }
    boardkit::BoardScene scene;
};

TEST_F(TrayTest, StaysEmptyUntilTheIntroAllowsSpawning) {
    // Far longer than a whole fill takes, so an empty tray here means spawning is held back, not
    // merely late.
    Step(300);
    EXPECT_TRUE(scene.tray->items.empty());
    EXPECT_FALSE(scene.tray->CanSpawn());
}

TEST_F(TrayTest, FirstFillPutsOnePieceOnEachAnchorATenthOfASecondApart) {
    scene.tray->AllowSpawn();
    Step();
    EXPECT_EQ(Anchors(), (std::vector<int>{0}));
    EXPECT_EQ(scene.tray->items[0]->transform().localPosition, Anchor(0));  // never seen at the spawn point
    // Frames 2 to 6 bring nothing; the second piece comes on frame 7, six frames after the first.
    Step(5);
    EXPECT_EQ(Anchors(), (std::vector<int>{0}));
    Step();
    EXPECT_EQ(Anchors(), (std::vector<int>{0, 1}));
    Step(6);
    EXPECT_EQ(Anchors(), (std::vector<int>{0, 1, 2}));
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(scene.tray->items[size_t(i)]->transform().localPosition, Anchor(i));
        EXPECT_EQ(&scene.tray->items[size_t(i)]->gameObject().Parent()->transform, scene.tray->container);
    }
}

TEST_F(TrayTest, PlacedPieceIsReplacedOnItsAnchorWhenThePlacementEnds) {
    Fill();
    ItemGroupView* placed = scene.tray->items[1];
    // Taken before the drop, because the handle can still be asked about the object once the raw
    // pointer is stale.
    const Handle<GameObject> placedObject(&placed->gameObject());
    DropAt(placed, scene.CellWorld(4, 4));
    Step(5);
    EXPECT_EQ(Anchors(), (std::vector<int>{0, 1, 2}));  // the tiles are still flying
    Step();
    // Anchor 1's piece left the middle of the list and its replacement was appended, so the new
    // piece is items[2] although it stands on anchor 1.
    EXPECT_EQ(Anchors(), (std::vector<int>{0, 2, 1}));
    EXPECT_FALSE(placedObject.IsAlive());  // hidden, and freed with the frame
    EXPECT_EQ(scene.tray->items[2]->transform().localPosition, Anchor(1));
    EXPECT_NE(scene.tray->items[2], placed);
}

TEST_F(TrayTest, TrashedPieceIsReplacedAtOnceWhileItShrinksAway) {
    Fill();
    ItemGroupView* trashed = scene.tray->items[2];
    const std::vector<ItemGroupView*> before = scene.tray->items;
    // What the trash control does with a dropped piece.
    auto* host = Spawn<Host>("trash");
    trashed->SetEnabled(false);
    trashed->StopAllCoroutines();
    // The shrinking runs on a separate host, since the piece is disabled and its own coroutines
    // have just been stopped.
    host->StartCoroutine(trashed->MoveToTrash({3, -3, 0}));
    scene.tray->OnTrashUsed(trashed);
    ASSERT_EQ(scene.tray->items.size(), 3u);
    EXPECT_EQ(Anchors(), (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(scene.tray->items[2]->transform().localPosition, Anchor(2));
    // The anchors alone would read the same had nothing been replaced, so the old pointer must be
    // gone too.
    EXPECT_EQ(std::count(scene.tray->items.begin(), scene.tray->items.end(), trashed), 0);
    EXPECT_TRUE(trashed->gameObject().ActiveSelf());
    Step(6);
    EXPECT_EQ(trashed->transform().localScale, Vec3::Zero());
    EXPECT_NEAR(trashed->transform().Position().x, 3.0f, 1e-4f);
    Step(5);
    EXPECT_TRUE(trashed->gameObject().ActiveSelf());
    const Handle<GameObject> trashedObject(&trashed->gameObject());
    Step();
    EXPECT_FALSE(trashedObject.IsAlive());  // hidden 0.2 s after the drop, and freed with that frame
    EXPECT_EQ(scene.tray->items.size(), 3u);
}

TEST_F(TrayTest, ShuffleReplacesAllThreePiecesInAnchorOrder) {
    Fill();
    const std::vector<ItemGroupView*> old = scene.tray->items;
    // Restarts the trace so that TracedAnchors sees only spawns made from here on.
    Trace::ResetProcessState();
    Trace::Capture(true);
    scene.tray->OnShuffleUsed();
    EXPECT_EQ(Anchors(), (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(TracedAnchors(), (std::vector<int>{0, 1, 2}));
    for (ItemGroupView* piece : scene.tray->items) {
        EXPECT_EQ(std::count(old.begin(), old.end(), piece), 0);
        EXPECT_TRUE(piece->gameObject().ActiveSelf());
    }
    for (ItemGroupView* piece : old) EXPECT_TRUE(piece->gameObject().ActiveSelf());  // still shrinking
    Step(5);
    // Handles are made on the fifth frame, the last on which the old pieces still exist; the sixth
    // frees them.
    std::vector<Handle<GameObject>> oldObjects;
    for (ItemGroupView* piece : old) {
        EXPECT_EQ(piece->transform().localScale, Vec3::Zero());
        oldObjects.emplace_back(&piece->gameObject());
    }
    Step();
    for (const auto& object : oldObjects) EXPECT_FALSE(object.IsAlive());  // hidden and freed
    EXPECT_EQ(scene.tray->items.size(), 3u);
}

}  // namespace
}  // namespace tess::test
