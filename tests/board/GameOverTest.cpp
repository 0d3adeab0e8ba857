/*
 * Checks when the board declares the match lost and how the ending unfolds. The match is over when
 * no tray piece fits and no trash or shuffle is left; a refused drop or the use of an allowance
 * starts a delayed check. The ending then runs by the clock: banner, overlay and trace first, then
 * the turning cells, then the GameOver scene. Tests count frames with Step, 60 to the second.
 */
#include <gtest/gtest.h>

#include <set>

#include "BoardFixture.h"
#include "platform/ui/Text.h"
#include "screen/MessageBox.h"

namespace tess::test {
namespace {

using boardkit::Lattice;
using boardkit::PieceOf;

// The tray holds vertical pairs; the board is full apart from the cells a test leaves free.
class GameOverTest : public BoardFixture {
protected:
    // Allowances has to come before BuildBoard, because the board copies the numbers when it is
    // created. The free cells are (column, row) pairs, and each test must leave (2, 2) out of
    // them, since FailedDrop relies on that cell being busy.
    void Build(int trashes, int shuffles, std::set<std::pair<int, int>> freeCells) {
        Allowances(trashes, shuffles);
        scene = boardkit::BuildBoard(engine, {PieceOf({Lattice(0, 0), Lattice(0, 2)})});
        {
            Engine::BuildScope scope(engine);
            GameObject* banner = boardkit::RectObject(engine, "Banner", &scene.canvas->gameObject(),
                                                      {0.5f, 1}, {1000, 100}, {0, -270});
            banner->AddComponent<Text>();
            message = banner->AddComponent<MessageBox>();
            GameObject* blocker = engine.CreateObject("Overlay", &scene.canvas->gameObject());
            blocker->AddComponent<RectTransform>()->FillParent();
            auto* image = boardkit::AddImage(blocker, Color::Clear(), true);
            overlay = blocker->AddComponent<OverlayPanelView>();
            overlay->view = image;
        }
        overlay->SetState(false);
        for (SpotView* spot : scene.board->spots)
            if (!spot->isDisabled && !freeCells.count({int(spot->position.x), int(spot->position.y)}))
                boardkit::Fill(spot);
        scene.tray->AllowSpawn();
        Step(30);
    }
    // A drop the board refuses: onto a busy cell.
    void FailedDrop() {
        // A refused piece stays active, which tells this drop from a placement, where the piece is
        // hidden.
        ItemGroupView* piece = scene.tray->items[0];
        DropAt(piece, scene.CellWorld(2, 2));
        ASSERT_TRUE(piece->gameObject().ActiveSelf());
    }
    // True only when every playable cell has left its unrotated state; a single cell still at
    // identity gives false.
    bool CellsTurned() const {
        for (SpotView* spot : scene.board->spots)
            if (!spot->isDisabled && spot->transform().localRotation == Quat::Identity()) return false;
        return true;
    }

    boardkit::BoardScene scene;
    MessageBox* message = nullptr;
    OverlayPanelView* overlay = nullptr;
};

TEST_F(GameOverTest, NoMovesLeftAnnouncesSpinsAndOpensGameOverThreeSecondsAfterTheDrop) {
    Build(0, 0, {{4, 4}, {4, 6}, {1, 3}});  // free cells, but no two of them one above the other
    FailedDrop();
    // One frame short of a second after the release. Each stage is checked this way, at 59 frames
    // and again at 60, so a delay that is off by one frame fails on one side.
    Step(59);
    EXPECT_EQ(message->LabelText(), "");
    Step();
    EXPECT_EQ(message->LabelText(), "No Moves Left");
    EXPECT_EQ(message->label->color, MessageBox::RedOrange);
    EXPECT_TRUE(overlay->State());
    EXPECT_EQ(TraceOf("gameover").size(), 1u);
    EXPECT_EQ(TraceOf("gameover")[0]["reason"], "No Moves Left");
    Step(59);
    EXPECT_FALSE(CellsTurned());
    Step();
    EXPECT_TRUE(CellsTurned());
    Step(59);
    EXPECT_FALSE(gameOverLoaded);
    Step();
    EXPECT_TRUE(gameOverLoaded);
}

TEST_F(GameOverTest, ATrashOrAShuffleLeftKeepsTheMatchGoing) {
    for (auto [trashes, shuffles] : {std::pair{1, 0}, std::pair{0, 1}}) {
        Build(trashes, shuffles, {});
        EXPECT_FALSE(scene.board->CheckGameOver());
        FailedDrop();
        // Longer than the 180 frames that the whole ending takes, so a late start would show as
        // well.
        Step(200);
        EXPECT_FALSE(gameOverLoaded);
        EXPECT_TRUE(TraceOf("gameover").empty());
        // Removes this round's board, tray and overlay before the next Build makes new ones in the
        // same scene.
        engine.Destroy(&scene.canvas->gameObject());
        Step();
    }
}

TEST_F(GameOverTest, APieceThatFitsInOnePlaceKeepsTheMatchGoing) {
    Build(0, 0, {{1, 3}, {1, 4}});
    EXPECT_FALSE(scene.board->CheckGameOver());
    FailedDrop();
    Step(200);
    EXPECT_FALSE(gameOverLoaded);
    // Only (1, 3) is free now, too little for a vertical pair, and no allowance is left, so the
    // same check turns true.
    scene.Spot(1, 4)->isBusy = true;
    EXPECT_TRUE(scene.board->CheckGameOver());
}

TEST_F(GameOverTest, UsingTheLastTrashChecksOneSecondLater) {
    Build(1, 0, {});
    // Spends the only trash, leaving 0 and 0. The board hears of it without any drop and looks for
    // moves 60 frames later.
    Data::UseTrash();
    Step(59);
    EXPECT_TRUE(TraceOf("gameover").empty());
    Step();
    EXPECT_EQ(TraceOf("gameover").size(), 1u);
}

TEST_F(GameOverTest, DisabledBoardStopsListeningToTheControls) {
    Build(1, 0, {});
    scene.board->SetEnabled(false);
    Data::UseTrash();
    // Twice the one-second delay, so the silence is not just a check that is still waiting.
    Step(120);
    EXPECT_TRUE(TraceOf("gameover").empty());
}

}  // namespace
}  // namespace tess::test
