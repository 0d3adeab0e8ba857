#include <gtest/gtest.h>

#include <algorithm>

#include "BoardFixture.h"

namespace tess::test {
namespace {

using boardkit::Lattice;
using boardkit::PieceOf;

// The fit rules on the 61-cell board, with pieces placed by hand where the rule is pure geometry.
class FitTest : public BoardFixture {
protected:
    void SetUp() override {
        BoardFixture::SetUp();
        scene = boardkit::BuildBoard(engine);
    }
    ItemGroupView* Piece(std::vector<boardkit::KitTile> tiles) {
        GameObject* go = engine.Instantiate(PieceOf(std::move(tiles)), &scene.canvas->gameObject());
        auto* piece = go->GetComponent<ItemGroupView>();
        piece->Init(0);
        go->transform.localScale = Vec3::One();
        return piece;
    }
    std::vector<Vec2> Targets(ItemGroupView* piece, int c, int r) const {
        std::vector<Vec2> out;
        for (SpotView* spot : scene.board->GetDestinationSpots(piece, scene.Spot(c, r)))
            out.push_back(spot->position);
        return out;
    }
    boardkit::BoardScene scene;
};

TEST_F(FitTest, LandingColumnParityPicksTheOffset) {
    // One tile up and to the right of the origin.
    ItemGroupView* piece = Piece({Lattice(1, -1)});
    EXPECT_EQ(piece->items[0]->offset1, Vec2(1, -1));
    EXPECT_EQ(piece->items[0]->offset2, Vec2(1, 0));
    EXPECT_EQ(Targets(piece, 3, 2), (std::vector<Vec2>{{4, 2}}));  // odd column: offset2
    EXPECT_EQ(Targets(piece, 4, 2), (std::vector<Vec2>{{5, 1}}));  // even column: offset1
}

TEST_F(FitTest, BusyOrDisabledLandingCellFitsWhenTheTargetsAreFree) {
    ItemGroupView* piece = Piece({Lattice(1, -1)});
    ASSERT_TRUE(scene.Spot(3, 8)->isDisabled);
    EXPECT_TRUE(scene.board->CanDropItemGroup(piece, scene.Spot(3, 8)));  // onto (4, 8)
    boardkit::Fill(scene.Spot(4, 4));
    EXPECT_TRUE(scene.board->CanDropItemGroup(piece, scene.Spot(4, 4)));  // onto (5, 3)
    boardkit::Fill(scene.Spot(5, 3));
    EXPECT_FALSE(scene.board->CanDropItemGroup(piece, scene.Spot(4, 4)));
}

TEST_F(FitTest, TargetOnADisabledSlotOrOffTheBoardDoesNotFit) {
    ItemGroupView* piece = Piece({Lattice(0, -2), Lattice(0, 0), Lattice(0, 2)});
    EXPECT_EQ(Targets(piece, 4, 7), (std::vector<Vec2>{{4, 6}, {4, 7}, {4, 8}}));
    EXPECT_FALSE(scene.board->CanDropItemGroup(piece, scene.Spot(3, 7)));  // (3, 8) is no cell
    EXPECT_FALSE(scene.board->CanDropItemGroup(piece, scene.Spot(4, 8)));  // (4, 9) is off the board
    EXPECT_EQ(Targets(piece, 4, 8).size(), 2u);

    // Dragged there: nothing lights up and every preview flag is cleared.
    scene.Spot(2, 2)->canBeCollected = true;
    scene.Spot(6, 5)->canBeCollected = true;
    piece->transform().SetPosition(scene.CellWorld(4, 8));
    scene.board->HandleDragItem(piece);
    for (SpotView* spot : scene.board->spots) {
        EXPECT_FALSE(spot->IsHighlighted());
        EXPECT_FALSE(spot->canBeCollected);
    }
}

TEST_F(FitTest, PieceFarFromTheBoardStillLandsOnTheNearestCell) {
    ItemGroupView* piece = Piece({Lattice(0, 0)});
    piece->transform().SetPosition(scene.CellWorld(8, 4) + Vec3(40, 0.1f, 0));
    EXPECT_EQ(scene.board->GetSpotView(piece), scene.Spot(8, 4));
    LogCapture log;
    scene.board->HandleDragItem(piece);
    EXPECT_TRUE(log.Contains("spot (8, 4)"));
    for (const auto& line : log.Lines()) {
        if (line.text.rfind("spot ", 0) == 0) {
            EXPECT_EQ(line.level, LogLevel::Debug) << "one a drag movement";
        }
    }
    EXPECT_TRUE(scene.Spot(8, 4)->IsHighlighted());
    EXPECT_EQ(scene.Spot(8, 4)->highlight->color, piece->items[0]->color);
    scene.board->HandleDropItem(piece);
    EXPECT_TRUE(scene.Spot(8, 4)->isBusy);  // taken at once, before the tile has flown in
    EXPECT_FALSE(scene.Spot(8, 4)->IsHighlighted());
}

TEST_F(FitTest, TheLandingCellFollowsTheBoardWhenItMoves) {
    ItemGroupView* piece = Piece({Lattice(0, 0)});
    piece->transform().SetPosition(scene.CellWorld(4, 4));
    ASSERT_EQ(scene.board->GetSpotView(piece), scene.Spot(4, 4));
    // The board shifts by two columns (as a new canvas scale or layout would move it): the piece, left
    // where it was, is now over the cell two columns to the left.
    const Vec3 step = scene.CellWorld(4, 4) - scene.CellWorld(2, 4);
    scene.board->transform().SetPosition(scene.board->transform().Position() + step);
    EXPECT_EQ(scene.board->GetSpotView(piece), scene.Spot(2, 4));
    // And a cell laid out anew is found at its new place.
    scene.Spot(2, 4)->transform().localPosition.y += 1000;
    EXPECT_NE(scene.board->GetSpotView(piece), scene.Spot(2, 4));
    // The board's list of cells changes (two slots swap their cells): a cell is found where it is,
    // whichever slot now holds it.
    SpotView* target = scene.Spot(6, 4);
    piece->transform().SetPosition(target->transform().Position());
    ASSERT_EQ(scene.board->GetSpotView(piece), target);
    auto& spots = scene.board->spots;
    const auto at = std::find(spots.begin(), spots.end(), target) - spots.begin();
    std::swap(spots[size_t(at)], spots[size_t(at) + 1]);
    EXPECT_EQ(scene.board->GetSpotView(piece), target);
    std::swap(spots[size_t(at)], spots[size_t(at) + 1]);
}

// Dragging a tray piece through the event system, as a player does.
class DragPreviewTest : public BoardFixture {
protected:
    void SetUp() override {
        BoardFixture::SetUp();
        scene = boardkit::BuildBoard(engine, {PieceOf({Lattice(0, 0)})});
        scene.tray->AllowSpawn();
        Step(30);
        // Column 0 (rows 2 ... 6) needs only (0, 6).
        for (int r = 2; r <= 5; ++r) boardkit::Fill(scene.Spot(0, r));
    }
    std::vector<SpotView*> Column0() const { return scene.board->GetColumn(0); }
    boardkit::BoardScene scene;
};

TEST_F(DragPreviewTest, LineTheDropWouldCompletePulsesUntilThePieceMovesWhereItCannotFit) {
    ItemGroupView* piece = scene.tray->items[0];
    BeginDrag(piece);
    DragOriginTo(piece, scene.CellWorld(0, 6));
    EXPECT_TRUE(scene.Spot(0, 6)->IsHighlighted());
    EXPECT_FLOAT_EQ(scene.Spot(0, 6)->highlight->DisplayAlpha(), 0.7f);
    EXPECT_FALSE(scene.Spot(0, 6)->isBusy);  // the preview puts the piece down only for the check
    for (SpotView* spot : Column0()) EXPECT_TRUE(spot->canBeCollected);
    for (SpotView* spot : scene.board->spots) {
        if (spot->position.x != 0) {
            EXPECT_FALSE(spot->canBeCollected);
        }
    }
    Step(6);
    EXPECT_LT(scene.Spot(0, 3)->item->transform().localScale.x, 1.0f);  // pulsing

    DragOriginTo(piece, scene.CellWorld(0, 3));  // busy: no fit
    for (SpotView* spot : Column0()) EXPECT_FALSE(spot->canBeCollected);
    EXPECT_FALSE(scene.Spot(0, 6)->IsHighlighted());
    Step(40);  // the cycle in progress ends, no new one starts
    for (SpotView* spot : Column0()) {
        EXPECT_EQ(spot->RunningRoutineCount(), 0u);
        // The hidden highlight cut the free cell's cycle short; its tile is transparent anyway.
        if (spot->isBusy) {
            EXPECT_FLOAT_EQ(spot->item->transform().localScale.x, 1.0f);
        }
    }
    Release();
    Step(6);
    EXPECT_EQ(piece->transform().localPosition, scene.tray->anchors[0]->localPosition);
    EXPECT_FALSE(scene.Spot(0, 6)->isBusy);
}

TEST_F(DragPreviewTest, DropWhereThePieceNoLongerFitsClearsThePreview) {
    ItemGroupView* piece = scene.tray->items[0];
    BeginDrag(piece);
    DragOriginTo(piece, scene.CellWorld(0, 6));
    ASSERT_TRUE(scene.Spot(0, 2)->canBeCollected);
    // Moved without a drag step (as the lift does) onto a busy cell, and released there.
    piece->transform().SetPosition(scene.CellWorld(0, 3));
    scene.board->HandleDropItem(piece);
    for (SpotView* spot : Column0()) EXPECT_FALSE(spot->canBeCollected);
    EXPECT_FALSE(scene.Spot(0, 6)->isBusy);
    EXPECT_FALSE(scene.Spot(0, 6)->IsHighlighted());
}

}  // namespace
}  // namespace tess::test
