#include <gtest/gtest.h>

#include <string>

#include "BoardFixture.h"

namespace tess::test {
namespace {

using boardkit::Lattice;
using boardkit::PieceOf;

// Presses anywhere in a third of the tray (reference pixels: the tray is 1080 x 440 at the bottom)
// pick up that third's piece; a two-tile piece is small next to its slot.
class TraySlotTest : public BoardFixture {
protected:
    void SetUp() override {
        BoardFixture::SetUp();
        scene = boardkit::BuildBoard(engine, {PieceOf({Lattice(0, 0), Lattice(0, 2)})});
        scene.tray->AllowSpawn();
        Step(30);
        ASSERT_EQ(scene.tray->items.size(), 3u);
    }
    ItemGroupView* PieceAt(int anchor) const {
        for (ItemGroupView* piece : scene.tray->items)
            if (piece->spotIndex == anchor) return piece;
        return nullptr;
    }
    // Presses at `at` and moves past the drag threshold; the piece being carried, or null.
    ItemGroupView* PressAndDrag(Vec2 at) {
        pointer_ = at;
        input.PushPointer(InputAction::Down, pointer_);
        Step();
        pointer_ = pointer_ + Vec2(0, 20);
        input.PushPointer(InputAction::Move, pointer_);
        Step();
        for (ItemGroupView* piece : scene.tray->items)
            if (piece->IsActive()) return piece;
        return nullptr;
    }
    boardkit::BoardScene scene;
};

TEST_F(TraySlotTest, APressAnywhereInAThirdDragsThatThirdsPiece) {
    struct Case {
        Vec2 at;
        int anchor;  // -1: nothing is picked up
    };
    const Vec2 centre1 = Screen(PieceAt(1)->transform().Position());
    const Case cases[] = {
        {centre1 + Vec2(40, 0), 1},   // beside the piece's two tiles
        {centre1 + Vec2(-40, 0), 1},  // on the other side
        {{5, 5}, 0},                  // the corners of the thirds
        {{355, 435}, 0},
        {{365, 5}, 1},
        {{715, 435}, 1},
        {{725, 5}, 2},
        {{1075, 435}, 2},
        {{540, 460}, -1},  // above the tray
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("press at " + std::to_string(c.at.x) + ", " + std::to_string(c.at.y));
        ItemGroupView* carried = PressAndDrag(c.at);
        if (c.anchor < 0)
            EXPECT_EQ(carried, nullptr);
        else
            EXPECT_EQ(carried, PieceAt(c.anchor));
        Release();
        Step(30);  // back on its anchor
        EXPECT_TRUE(TraceOf("placement").empty());
    }
}

TEST_F(TraySlotTest, APiecePickedUpBesideItsTilesLandsWhereItIsLetGo) {
    ItemGroupView* piece = PieceAt(2);
    const int id = piece->pieceId;
    ASSERT_EQ(PressAndDrag(Screen(piece->transform().Position()) + Vec2(-40, 0)), piece);
    DragOriginTo(piece, scene.CellWorld(4, 4));
    Release();
    Step(30);
    ASSERT_EQ(TraceOf("placement").size(), 1u);
    EXPECT_EQ(TraceOf("placement")[0]["piece"], id);
    EXPECT_TRUE(scene.Spot(4, 4)->isBusy);
    EXPECT_FALSE(piece && scene.tray->Holds(PieceAt(2)) && PieceAt(2)->pieceId == id);
}

}  // namespace
}  // namespace tess::test
