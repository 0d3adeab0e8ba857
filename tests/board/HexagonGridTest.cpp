/*
 * Checks how the hexagon grid places its items in a rectangle and numbers the cells. Items are
 * listed row by row; columns lie 1.5 sizes apart, rows sqrt(3) sizes apart, and odd columns sit
 * half a row lower. Layout takes place when the build scope closes, so the tests fill in the grid
 * inside the scope and read positions straight after it, without a Step.
 */
#include <gtest/gtest.h>

#include "BoardKit.h"
#include "board/HexagonGrid.h"
#include "board/SpotView.h"
#include "platform/core/Log.h"
#include "platform/ui/Canvas.h"
#include "support/EngineFixture.h"

namespace tess::test {
namespace {

constexpr float Sqrt3 = 1.7320508f;

// A grid on a 1000 x 900 rectangle; every item anchored top-left and pivoted at its centre.
class HexagonGridTest : public EngineFixture {
protected:
    HexagonGrid* grid = nullptr;
    std::vector<RectTransform*> items;

    void Build(float size, int columns, int rows, bool withSpots = true) {
        Engine::BuildScope scope(engine);
        Canvas* canvas = Canvas::Create(engine, "Canvas");
        GameObject* board =
            boardkit::RectObject(engine, "Board", &canvas->gameObject(), {0.5f, 0.5f}, {1000, 900}, {0, 0});
        grid = board->AddComponent<HexagonGrid>();
        grid->size = size;
        grid->columns = columns;
        grid->rows = rows;
        // At least one cell is made even for an empty grid, so that there is an item whose
        // position can be shown to stay put.
        for (int i = 0; i < std::max(columns * rows, 1); ++i) {
            // The starting position (-7, 7) lies outside the rectangle, up and to the left, so an
            // item the layout has not touched is easy to tell.
            GameObject* cell = boardkit::RectObject(engine, "cell", board, {0, 1}, {80, 70}, {-7, 7});
            if (withSpots) cell->AddComponent<SpotView>();
            items.push_back(cell->GetComponent<RectTransform>());
        }
        // Must be set before the scope closes, because the grid lays out the items it holds at
        // that moment.
        grid->items = items;
    }
    // The index is row times columns plus column: in a grid of 3 columns, (1, 1) is item 4.
    Vec2 At(int c, int r) const {
        return items[static_cast<size_t>(r * grid->columns + c)]->AnchoredPosition();
    }
    static void ExpectNear(Vec2 actual, Vec2 expected) {
        EXPECT_NEAR(actual.x, expected.x, 1e-3f);
        EXPECT_NEAR(actual.y, expected.y, 1e-3f);
    }
};

TEST_F(HexagonGridTest, NeighboursSitOneAndAHalfSizesApartAndOddColumnsHalfARowLower) {
    // With size 40 a column step is 60 and a row step about 69.28; the odd column adds half of
    // that, about 34.64.
    Build(40, 3, 2);
    const Vec2 origin = At(0, 0);
    ExpectNear(At(1, 0) - origin, {60, -20 * Sqrt3});  // y up in the rectangle: "below" is negative
    ExpectNear(At(2, 0) - origin, {120, 0});
    ExpectNear(At(0, 1) - origin, {0, -40 * Sqrt3});
    ExpectNear(At(1, 1) - origin, {60, -60 * Sqrt3});
}

TEST_F(HexagonGridTest, NineByNineSpanIsCentredInTheRectangle) {
    Build(56, 9, 9);
    // last = (12 size, 8 sqrt(3) size), measured on the last column.
    ExpectNear(At(8, 8) - At(0, 0), {12 * 56, -8 * Sqrt3 * 56});
    // The margins are equal on both sides: (1000 - 672) / 2 = 164 across and (900 - 775.96) / 2,
    // about 62.02, down.
    ExpectNear(At(0, 0), {(1000 - 12 * 56) * 0.5f, -(900 - 8 * Sqrt3 * 56) * 0.5f});
    // Odd columns reach half a row further down than that extent.
    ExpectNear(At(7, 8) - At(8, 8), {-84, -0.5f * Sqrt3 * 56});
}

TEST_F(HexagonGridTest, CellsLearnTheirGridCoordinates) {
    Build(56, 9, 9);
    for (int r = 0; r < 9; ++r)
        for (int c = 0; c < 9; ++c) {
            auto* spot = items[static_cast<size_t>(r * 9 + c)]->gameObject().GetComponent<SpotView>();
            // The coordinates are (column, row), so item 10 of the nine-wide grid becomes (1, 1).
            EXPECT_EQ(spot->position, Vec2(static_cast<float>(c), static_cast<float>(r)));
        }
}

TEST_F(HexagonGridTest, EmptyGridPlacesNothing) {
    for (auto [columns, rows] : {std::pair{0, 3}, std::pair{3, 0}}) {
        // Build appends to the list, so without this the second round would look at the first
        // round's cell.
        items.clear();
        Build(40, columns, rows);
        ExpectNear(items[0]->AnchoredPosition(), {-7, 7});
    }
}

TEST_F(HexagonGridTest, ItemWithoutSpotIsPlacedButGetsNoCoordinates) {
    Build(40, 2, 1, /*withSpots=*/false);
    ExpectNear(At(1, 0) - At(0, 0), {60, -20 * Sqrt3});
    EXPECT_EQ(items[1]->gameObject().GetComponent<SpotView>(), nullptr);
}

TEST_F(HexagonGridTest, ShortItemListPlacesWhatThereIs) {
    // Capturing has to begin before the scope below closes, since that is when the layout reports
    // the short list.
    LogCapture log;
    {
        Engine::BuildScope scope(engine);
        Canvas* canvas = Canvas::Create(engine, "Canvas");
        GameObject* board =
            boardkit::RectObject(engine, "Board", &canvas->gameObject(), {0.5f, 0.5f}, {400, 400}, {0, 0});
        grid = board->AddComponent<HexagonGrid>();
        grid->size = 40;
        grid->columns = 3;
        grid->rows = 3;
        GameObject* cell = boardkit::RectObject(engine, "cell", board, {0, 1}, {80, 70}, {0, 0});
        grid->items = {cell->GetComponent<RectTransform>()};
    }
    // Centring goes by the configured 3 x 3 and not by the one item present: the span is 120 by
    // about 138.56, which puts the first cell at about (140, -130.72).
    ExpectNear(grid->items[0]->AnchoredPosition(), {(400 - 120) * 0.5f, -(400 - 2 * Sqrt3 * 40) * 0.5f});
    EXPECT_TRUE(log.ContainsError("hexagon grid"));
}

}  // namespace
}  // namespace tess::test
