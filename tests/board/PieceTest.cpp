/*
 * Checks how a board piece draws its shape and colour, grows, follows the pointer and returns
 * home, and whether the template's shapes fit the board's cells. Pieces come either straight from
 * a template, hung on the scene's canvas, or from the tray when dragging is tested. The board
 * scene has to be built first, because the canvas belongs to it. Init then picks the shape and
 * colour from the platform's random sequence, which Script fills beforehand where the result
 * matters. Time moves through Step, so animation lengths are checked as exact frame counts.
 */
#include <gtest/gtest.h>

#include <set>

#include "BoardFixture.h"
#include "anim/Utils.h"
#include "scenes/PieceTemplate.h"

namespace tess::test {
namespace {

using boardkit::KitPiece;
using boardkit::Lattice;
using boardkit::PieceOf;

// The scene starts empty, and a test that calls Make without a parent must assign it from
// BuildBoard first, since Make then reads the canvas from it. The weight test needs no scene.
class PieceTest : public BoardFixture {
protected:
    // A piece made straight from a template, outside the tray.
    ItemGroupView* Make(const Template& prefab, GameObject* parent = nullptr) {
        // The piece comes back before Init, so it still holds the template's whole tile list and
        // has no shape or colour drawn. Callers can copy that list or script the draws before they
        // call Init.
        GameObject* go = engine.Instantiate(prefab, parent ? parent : &scene.canvas->gameObject());
        return go->GetComponent<ItemGroupView>();
    }

    boardkit::BoardScene scene;
};

TEST_F(PieceTest, DrawListRepeatsEachShapeByItsWeight) {
    EXPECT_EQ(ItemGroupConfig::DrawList({{{0}, 3}, {{1}, 1}}), (std::vector<int>{0, 0, 0, 1}));
    EXPECT_EQ(ItemGroupConfig::DrawList({{{0}, 0}, {{1}, 2}, {{2}, 0}}), (std::vector<int>{1, 1}));
    // The draw made without the list lands on the list's shape at every position.
    const std::vector<ItemGroupConfig> configs = {{{0}, 3}, {{1}, 0}, {{2}, 1}, {{3}, -2}, {{4}, 2}};
    // With weights of zero or less adding no entries, the list is 0, 0, 0, 2, 4, 4. DrawCount must
    // therefore be 6, where a plain sum of the weights would give 4, and DrawAt must give 2 at
    // position 3 and 4 at positions 4 and 5.
    const std::vector<int> list = ItemGroupConfig::DrawList(configs);
    ASSERT_EQ(ItemGroupConfig::DrawCount(configs), static_cast<int>(list.size()));
    for (int i = 0; i < static_cast<int>(list.size()); ++i) EXPECT_EQ(ItemGroupConfig::DrawAt(configs, i), list[size_t(i)]) << i;
}

TEST_F(PieceTest, ShapeThenColourAreDrawnFromThePlatformSequence) {
    // Shapes A (tile 0) weight 3 and B (tiles 1, 2) weight 1; a weight-0 shape C never comes up.
    KitPiece spec{{Lattice(0, 0), Lattice(0, 2), Lattice(1, 1)}, {{{0}, 3}, {{0, 1, 2}, 0}, {{2, 1}, 1}}};
    scene = boardkit::BuildBoard(engine);
    struct Case {
        int r;
        int shape;
        std::vector<int> tiles;
    };
    // The weights 3, 0 and 1 give four positions. Draws 0 to 2 land on shape 0 and draw 3 on shape
    // 2: the index still counts the shape of weight zero. Its tiles are expected as {2, 1}, in the
    // order the shape lists them, not sorted.
    for (const Case& c : {Case{0, 0, {0}}, Case{1, 0, {0}}, Case{2, 0, {0}}, Case{3, 2, {2, 1}}}) {
        // Emptied for each case so that the count of two below covers this piece alone. It also
        // shows that making the piece draws nothing beyond what Init needs.
        platform->rangeCalls.clear();
        Script({c.r, 5});
        ItemGroupView* piece = Make(PieceOf(spec));
        // This has to be a copy taken before Init, which narrows items to the drawn shape. The
        // shape's indexes refer to the full list, and the tiles left out must still be reachable
        // to check that they are hidden.
        const auto all = piece->items;
        piece->Init(1);
        ASSERT_EQ(platform->rangeCalls.size(), 2u);
        // The upper bound is exclusive: 4 allows draws 0 to 3, and 7 below allows the seven
        // palette indexes 0 to 6.
        EXPECT_EQ(platform->rangeCalls[0].max, 4);  // A, A, A, B
        EXPECT_EQ(platform->rangeCalls[1].max, 7);  // the palette
        EXPECT_EQ(piece->configIndex, c.shape) << "r = " << c.r;
        ASSERT_EQ(piece->items.size(), c.tiles.size());
        for (size_t i = 0; i < c.tiles.size(); ++i)
            EXPECT_EQ(piece->items[i], all[static_cast<size_t>(c.tiles[i])]);
        for (ItemView* tile : all) {
            const bool shown =
                std::find(piece->items.begin(), piece->items.end(), tile) != piece->items.end();
            EXPECT_EQ(tile->gameObject().ActiveSelf(), shown);
            if (shown) {
                EXPECT_EQ(tile->colorIndex, 5);
                EXPECT_EQ(tile->color, PieceTemplate::Palette()[5]);
                // No frame has passed since Init, so the shown tiles are still at the start of
                // their growth. The piece itself already has its tray scale of 0.7.
                EXPECT_EQ(tile->transform().localScale, Vec3::Zero());
            }
        }
        EXPECT_EQ(piece->transform().localScale, Vec3::One() * 0.7f);
        EXPECT_EQ(piece->spotIndex, 1);
    }
    // One spawn entry per case, in order, so the last one belongs to draw 3: shape 2, colour 5 and
    // the anchor 1 passed to Init.
    auto spawns = TraceOf("spawn");
    ASSERT_EQ(spawns.size(), 4u);
    EXPECT_EQ(spawns[3]["shape"], 2);
    EXPECT_EQ(spawns[3]["color"], 5);
    EXPECT_EQ(spawns[3]["anchor"], 1);
}

TEST_F(PieceTest, BrokenTemplateMakesAnEmptyPieceThatFitsNowhere) {
    scene = boardkit::BuildBoard(engine);
    // Has to exist before Init runs, since that is where the error is logged.
    LogCapture log;
    // The sole shape has weight 0, so the draw list is empty and there is nothing to choose from.
    ItemGroupView* piece = Make(PieceOf(KitPiece{{Lattice(0, 0)}, {{{0}, 0}}}));
    piece->Init(0);
    EXPECT_TRUE(piece->items.empty());
    EXPECT_TRUE(log.ContainsError("piece template"));
    // An empty piece has no tile that could be blocked, so a check that just looks for blocked
    // tiles would accept it anywhere. It has to be refused even on a board with no pieces placed.
    EXPECT_FALSE(scene.board->CanDropItemGroup(piece, scene.Spot(4, 4)));
}

TEST_F(PieceTest, NewPieceSitsAtItsAnchorAndItsTilesGrowInNineFrames) {
    scene = boardkit::BuildBoard(engine);
    ItemGroupView* piece = Make(PieceOf({Lattice(0, 0), Lattice(1, 1)}));
    piece->Init(0);
    piece->SetInitPosition({123, 45, 0});
    EXPECT_EQ(piece->transform().localPosition, Vec3(123, 45, 0));
    EXPECT_EQ(piece->transform().localScale, Vec3::One() * 0.7f);
    // Seven steps leave the second tile short of full size and the eighth completes it, so the
    // pair of checks catches growth that is either too fast or too slow.
    Step(7);
    EXPECT_LT(piece->items[1]->transform().localScale.x, 1.0f);
    Step();
    for (ItemView* tile : piece->items) EXPECT_EQ(tile->transform().localScale, Vec3::One());
}

// Pieces in the tray of a full board scene, dragged through the event system.
class PieceDragTest : public BoardFixture {
protected:
    // One template is on offer, so the tray's pieces are alike. The thirty steps let them appear
    // and settle before a test reads a home position or starts a drag, and at(1) throws if the
    // tray did not fill.
    void SetUp() override {
        BoardFixture::SetUp();
        scene = boardkit::BuildBoard(engine, {PieceOf({Lattice(0, 0), Lattice(0, 2)})});
        scene.tray->AllowSpawn();
        Step(30);
        piece = scene.tray->items.at(1);
    }
    boardkit::BoardScene scene;
    ItemGroupView* piece = nullptr;
};

TEST_F(PieceDragTest, HeldPieceRisesAboveThePointerByFifteenUnitsASecond) {
    BeginDrag(piece);
    EXPECT_TRUE(piece->IsActive());
    // Read once, because the pointer stays still for the whole test: any change in height comes
    // from the lift alone.
    const Vec3 pointer{Canvas::ReferenceToWorld(pointer_).x, Canvas::ReferenceToWorld(pointer_).y, 0};
    // The pick-up frame's own step already lifts by one frame's worth.
    for (int frame = 1; frame <= 8; ++frame) {
        // At 60 frames a second, 15 units a second is 0.25 a frame. The lift reaches its cap of
        // 1.5 on frame 6, and frames 7 and 8 check that it stays there.
        const float lift = std::min(0.25f * static_cast<float>(frame), 1.5f);
        EXPECT_NEAR(piece->OffsetUp(), lift, 1e-5f) << "frame " << frame;
        const Vec3 expected = pointer + piece->DragOffset() + Vec3(0, lift, 0);
        EXPECT_NEAR(piece->transform().Position().y, expected.y, 1e-4f);
        EXPECT_NEAR(piece->transform().Position().x, expected.x, 1e-4f);
        Step();
    }
    // Growing to full size (12 frames from the pick-up) while lifted.
    Step(3);
    // The pick-up frame counts as the first, the loop adds eight and the last call three: 1 + 8 +
    // 3 = 12.
    EXPECT_EQ(piece->transform().localScale, Vec3::One());
}

TEST_F(PieceDragTest, RejectedDropGoesHomeInSixFramesAndBackToTrayScaleInTwelve) {
    // Must be read before the drag moves the piece.
    const Vec3 home = piece->transform().localPosition;
    BeginDrag(piece);
    // Above the top-left corner: the landing cell is a disabled slot and the second tile is off the board.
    DragOriginTo(piece, scene.CellWorld(0, 0) + Vec3(-1, 1, 0));
    // Guards the setup: if the piece fitted here, the release would place it and the checks on the
    // way home would mean nothing.
    ASSERT_FALSE(scene.board->CanDropItemGroup(piece, scene.board->GetSpotView(piece)));
    Release();
    EXPECT_FALSE(piece->IsActive());
    // The release frame counts as the first. Four steps make five frames, not yet home, and the
    // next makes six. Six more steps bring the scale back to 0.7 on frame twelve.
    Step(4);
    EXPECT_NE(piece->transform().localPosition, home);
    Step();
    EXPECT_EQ(piece->transform().localPosition, home);
    EXPECT_GT(piece->transform().localScale.x, 0.7f);
    Step(6);
    EXPECT_FLOAT_EQ(piece->transform().localScale.x, 0.7f);
    // A rejected piece keeps its place in the tray, and no replacement is spawned.
    EXPECT_EQ(scene.tray->items.size(), 3u);
}

TEST_F(PieceDragTest, PickedPieceDrawsAboveTheOthers) {
    BeginDrag(piece);
    // Siblings are drawn in order, so the last child of the container ends up on top.
    EXPECT_EQ(piece->gameObject().SiblingIndex(), static_cast<int>(scene.container->Children().size()) - 1);
}

// The shipped template: tiles in the board's geometry, the shapes, the palette.
class PieceTemplateTest : public BoardFixture {};

TEST_F(PieceTemplateTest, EveryShapeCoversCellsExactlyWhereItsTilesAreDrawn) {
    boardkit::BoardScene scene = boardkit::BuildBoard(engine);
    const auto& shapes = PieceTemplate::Shapes();
    // One piece serves all shapes: Init is skipped, and the loop sets items by hand to the tiles
    // of the shape under test, so no random draw is involved.
    GameObject* go = engine.Instantiate(&PieceTemplate::Build, &scene.canvas->gameObject());
    auto* piece = go->GetComponent<ItemGroupView>();
    const auto all = piece->items;
    ASSERT_EQ(piece->configs.size(), shapes.size());
    // Tiles line up with cells at full size. At the tray scale of 0.7 they would be drawn closer
    // to the piece's origin than the cells are spaced.
    go->transform.localScale = Vec3::One();
    // Landing cells in even and odd columns, high and low rows.
    for (auto [c, r] : {std::pair{4, 4}, std::pair{3, 3}, std::pair{5, 4}, std::pair{2, 4}}) {
        for (size_t s = 0; s < shapes.size(); ++s) {
            piece->items.clear();
            for (int index : piece->configs[s].indexes)
                piece->items.push_back(all.at(static_cast<size_t>(index)));
            // A little off the cell centre: the nearest cell still decides.
            go->transform.SetPosition(scene.CellWorld(c, r) + Vec3(0.05f, -0.04f, 0));
            ASSERT_EQ(scene.board->GetSpotView(piece), scene.Spot(c, r));
            const auto dest = scene.board->GetDestinationSpots(piece, scene.Spot(c, r));
            // Targets off the board are left out of the result, which would shift the later
            // entries. Equal sizes are needed before dest[i] can be paired with items[i].
            ASSERT_EQ(dest.size(), piece->items.size()) << shapes[s].name << " at " << c << "," << r;
            for (size_t i = 0; i < dest.size(); ++i) {
                // Takes the small shift back out, so that the tile is compared with the exact cell
                // centre.
                const Vec3 tile = piece->items[i]->transform().Position() - Vec3(0.05f, -0.04f, 0);
                const Vec3 cell = dest[i]->transform().Position();
                EXPECT_NEAR(tile.x, cell.x, 1e-3f) << shapes[s].name;
                EXPECT_NEAR(tile.y, cell.y, 1e-3f) << shapes[s].name;
            }
        }
    }
}

TEST_F(PieceTemplateTest, ShapesCoverTheLinesOfTheBoardAndSmallOnesAreCommon) {
    const auto& shapes = PieceTemplate::Shapes();
    int smallWeight = 0, bigWeight = 0, total = 0;
    for (const auto& shape : shapes) {
        total += shape.weight;
        EXPECT_GE(shape.weight, 1) << shape.name;
        if (shape.tiles.size() <= 3) smallWeight += shape.weight;
        if (shape.tiles.size() >= 6) bigWeight += shape.weight;
        // Connected, no tile twice, every tile on the lattice.
        for (size_t i = 0; i < shape.tiles.size(); ++i) {
            const auto a = shape.tiles[i];
            // Column and height must be both even or both odd: (1, 1) and (0, 2) pass, (1, 0) does
            // not. A negative odd difference gives -1 in C++, so comparing with 0 works for either
            // sign.
            EXPECT_EQ((a.dc - a.h) % 2, 0) << shape.name;
            // A single tile has no neighbour to find, so it counts as touching from the start.
            bool touches = shape.tiles.size() == 1;
            for (size_t j = 0; j < shape.tiles.size(); ++j) {
                if (i == j) continue;
                const auto b = shape.tiles[j];
                EXPECT_FALSE(a.dc == b.dc && a.h == b.h) << shape.name;
                const int dc = std::abs(a.dc - b.dc), dh = std::abs(a.h - b.h);
                // A tile has six neighbours: two in its own column at height 2 away, and four in
                // the adjacent columns at height 1 away.
                touches = touches || (dc == 0 && dh == 2) || (dc == 1 && dh == 1);
            }
            EXPECT_TRUE(touches) << shape.name;
        }
    }
    EXPECT_GT(smallWeight * 3, total * 2);  // over two thirds of the draws
    EXPECT_LT(bigWeight * 10, total);

    // Straight runs of 2, 3 and 4 in each of the three line directions.
    for (auto [dc, h] : {std::pair{0, 2}, std::pair{1, 1}, std::pair{1, -1}})
        for (size_t length = 2; length <= 4; ++length) {
            bool found = false;
            for (const auto& shape : shapes) {
                // A run as long as the shape uses up all its tiles, so a longer shape that merely
                // contains the line does not count.
                if (shape.tiles.size() != length) continue;
                std::set<std::pair<int, int>> cells;
                for (auto t : shape.tiles) cells.insert({t.dc, t.h});
                // The tiles may be listed in any order, so each one is tried as the start. For (0,
                // 0), (1, 1), (2, 2) along (1, 1), starting at (0, 0) finds the whole run, while
                // starting at (1, 1) fails at (3, 3).
                for (auto start : cells) {
                    bool run = true;
                    for (size_t k = 0; k < length; ++k)
                        run = run && cells.count({start.first + dc * int(k), start.second + h * int(k)});
                    found = found || run;
                }
            }
            EXPECT_TRUE(found) << "line of " << length << " along (" << dc << ", " << h << ")";
        }
}

TEST_F(PieceTemplateTest, SevenDistinctColoursEachWithItsOwnMark) {
    const auto& palette = PieceTemplate::Palette();
    ASSERT_EQ(palette.size(), 7u);
    for (size_t i = 0; i < palette.size(); ++i)
        for (size_t j = i + 1; j < palette.size(); ++j) {
            const float d = std::abs(palette[i].r - palette[j].r) + std::abs(palette[i].g - palette[j].g) +
                            std::abs(palette[i].b - palette[j].b);
            // The distance is the sum of the three channel differences. A change of 0.1 in each
            // channel gives about 0.3 and is too close.
            EXPECT_GT(d, 0.3f) << i << " vs " << j;
        }
    boardkit::BoardScene scene = boardkit::BuildBoard(engine);
    auto* piece =
        engine.Instantiate(&PieceTemplate::Build, &scene.canvas->gameObject())->GetComponent<ItemGroupView>();
    for (ItemView* tile : piece->items) {
        EXPECT_EQ(std::vector<Color>(tile->colors.begin(), tile->colors.end()), palette);
        ASSERT_NE(tile->mark, nullptr);
        // Compares sprite objects by address, so two colours sharing one sprite would leave the
        // set smaller than the palette.
        std::set<const Sprite*> distinct;
        for (size_t i = 0; i < palette.size(); ++i) {
            ASSERT_NE(tile->markSprites[i], nullptr) << i;
            distinct.insert(tile->markSprites[i].get());
        }
        EXPECT_EQ(distinct.size(), palette.size());
        EXPECT_TRUE(tile->image()->raycastTarget);
    }
    // A shown tile carries the mark of its colour, in a tone that stands apart from the tile.
    Script({0, 4});
    piece->Init(0);
    ItemView* tile = piece->items.front();
    EXPECT_EQ(tile->mark->sprite, tile->markSprites[4]);
    const Color mark = tile->mark->color, body = tile->color;
    EXPECT_GT(std::abs(mark.r - body.r) + std::abs(mark.g - body.g) + std::abs(mark.b - body.b), 0.4f);
}

// Every piece views one shape table and the one palette instead of copying them, so no piece may
// change them: a piece drawn and narrowed, then destroyed, leaves the next one exactly as the shapes
// say (tiles, offsets, weights, colours, marks).
TEST_F(PieceTemplateTest, PiecesShareTheShapeTableAndPaletteAndEachGetsThemWhole) {
    boardkit::BoardScene scene = boardkit::BuildBoard(engine);
    const auto& shapes = PieceTemplate::Shapes();
    const auto& palette = PieceTemplate::Palette();
    auto make = [&] {
        return engine.Instantiate(&PieceTemplate::Build, &scene.canvas->gameObject())->GetComponent<ItemGroupView>();
    };
    ItemGroupView* first = make();
    int draws = 0;
    for (const auto& shape : shapes) draws += shape.weight;
    // Positions count from 0, so the sum of the weights minus one is the last position and falls
    // on the last shape. With weights 3, 1 and 2, position 5 gives the third. Colour 6 is likewise
    // the last palette index.
    Script({draws - 1, 6});  // the last shape (the flower), reddish purple
    first->Init(0);
    ASSERT_EQ(first->configIndex, static_cast<int>(shapes.size()) - 1);
    engine.Destroy(&first->gameObject());
    Step();

    ItemGroupView* piece = make();
    // Both pieces must be alive at once: an address taken from a destroyed piece could be reused
    // by the next one and make separate copies look shared.
    ItemGroupView* other = make();
    EXPECT_EQ(piece->configs.data(), other->configs.data());  // one table, not a copy per piece
    ASSERT_EQ(piece->configs.size(), shapes.size());
    // Neither piece has been through Init, so items still holds the full tile list that the
    // shapes' indexes refer to.
    const auto all = piece->items;
    for (size_t s = 0; s < shapes.size(); ++s) {
        SCOPED_TRACE(shapes[s].name);
        const ItemGroupConfig& config = piece->configs[s];
        EXPECT_EQ(config.weight, shapes[s].weight);
        ASSERT_EQ(config.indexes.size(), shapes[s].tiles.size());
        for (size_t k = 0; k < config.indexes.size(); ++k) {
            const PieceTemplate::Tile tile = shapes[s].tiles[k];
            const ItemView* view = all.at(static_cast<size_t>(config.indexes[k]));
            EXPECT_EQ(view->gameObject().GetComponent<RectTransform>()->AnchoredPosition(), PieceTemplate::LocalPosition(tile));
            // offset1 serves even landing columns and offset2 odd ones, because neighbouring
            // columns are staggered. A tile with offsets (1, -1) and (1, 0) goes from (4, 2) to
            // (5, 1), but from (3, 2) to (4, 2).
            EXPECT_EQ(view->offset1, PieceTemplate::GridOffset(tile, 0));
            EXPECT_EQ(view->offset2, PieceTemplate::GridOffset(tile, 1));
        }
    }
    for (size_t i = 0; i < all.size(); ++i) {
        const ItemView* view = all[i];
        EXPECT_EQ(view->colors.data(), palette.data());  // the palette itself, not a copy per tile
        EXPECT_EQ(view->colors.size(), palette.size());
        for (size_t c = 0; c < palette.size(); ++c) EXPECT_EQ(view->markSprites[c], other->items[i]->markSprites[c]);
    }
}

}  // namespace
}  // namespace tess::test
