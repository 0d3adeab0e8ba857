/*
 * Plays one placement to start a two-unit clock, then holds a second piece over a free cell until
 * the time is gone and releases it. The same gesture runs with and without a tournament match: in
 * a tournament the piece returns to the tray and a lateDrop line is traced, otherwise it is placed
 * and scores.
 */
#include <gtest/gtest.h>

#include "BoardFixture.h"
#include "screen/TimerView.h"

namespace tess::test {
namespace {

using boardkit::Lattice;
using boardkit::PieceOf;

// A piece held in a drag when the clock runs out (the overlay stops new presses, not a drag under
// way). Parameter: whether a tournament match is in progress.
class DropAfterTheClockTest : public BoardFixture, public ::testing::WithParamInterface<bool> {
protected:
    void SetUp() override {
        BoardFixture::SetUp();
        // The base SetUp must run first, as it creates the platform this pointer refers to.
        platform->inProgress = GetParam();
        GameParam::InitWith({{"time", "2"}, {"trashes", "0"}, {"shuffles", "0"}});
        scene = boardkit::BuildBoard(engine, {PieceOf({Lattice(0, 0)})});
        {
            Engine::BuildScope scope(engine);
            engine.CreateObject("Timer", &scene.canvas->gameObject())->AddComponent<TimerView>();
        }
        scene.tray->AllowSpawn();
        Step(30);
    }
    boardkit::BoardScene scene;
};

TEST_P(DropAfterTheClockTest, ScoresOnlyOutsideATournament) {
    const bool tournament = GetParam();
    DropAt(scene.tray->items[0], scene.CellWorld(4, 4));  // the first placement starts the clock
    Step(30);
    ASSERT_EQ(TraceOf("placement").size(), 1u);
    // Read again after the first drop, because the slot's earlier piece is now on the board.
    ItemGroupView* held = scene.tray->items[0];
    BeginDrag(held);
    DragOriginTo(held, scene.CellWorld(2, 4));
    // The cap of 600 frames makes a clock that never runs fail the assertion below instead of
    // hanging.
    for (int i = 0; i < 600 && Data::TimeLeft() > 0; ++i) Step();
    ASSERT_EQ(Data::TimeLeft(), 0);
    Step(16);
    // Taken while the piece is still held, so any later difference comes from the late release
    // alone.
    const int score = Data::Score();
    Release();
    Step(30);
    if (tournament) {
        EXPECT_EQ(Data::Score(), score);
        EXPECT_EQ(TraceOf("placement").size(), 1u);
        EXPECT_TRUE(held->InTray());
        EXPECT_FALSE(scene.Spot(2, 4)->isBusy);
        ASSERT_EQ(TraceOf("lateDrop").size(), 1u);
        EXPECT_EQ(TraceOf("lateDrop")[0]["piece"], held->pieceId);
    } else {
        EXPECT_GT(Data::Score(), score);
        EXPECT_EQ(TraceOf("placement").size(), 2u);
        EXPECT_TRUE(scene.Spot(2, 4)->isBusy);
        EXPECT_TRUE(TraceOf("lateDrop").empty());
    }
}

INSTANTIATE_TEST_SUITE_P(Modes, DropAfterTheClockTest, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Tournament" : "Practice"; });

}  // namespace
}  // namespace tess::test
