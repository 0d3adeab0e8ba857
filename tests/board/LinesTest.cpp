/*
 * Checks the board's lines and the scoring of placements. The first group of tests reads the line
 * tables: nine columns and nine diagonals in each of two directions, which must be straight and
 * cover each playable cell once per kind. The second group drops real pieces through the event
 * system, then follows the tiles' flight, the clearing of complete lines, the score and its
 * labels. Frame counts matter there, because points for a cleared line arrive later than the clear
 * itself.
 */
#include <gtest/gtest.h>

#include <map>

#include "BoardFixture.h"

namespace tess::test {
namespace {

using boardkit::Lattice;
using boardkit::PieceOf;

// Turns a line into its (column, row) coordinates and keeps the order, so comparisons also check
// the direction in which a line runs.
std::vector<Vec2> Cells(const std::vector<SpotView*>& line) {
    std::vector<Vec2> out;
    for (const SpotView* spot : line) out.push_back(spot->position);
    return out;
}

// The 27 lines of the 61-cell board.
class LineTableTest : public BoardFixture {
protected:
    void SetUp() override {
        // The base set-up loads the scene and resets the shared data, so it must run before the
        // board is built.
        BoardFixture::SetUp();
        scene = boardkit::BuildBoard(engine);
    }
    boardkit::BoardScene scene;
};

TEST_F(LineTableTest, ColumnsAreThePlayableRowsTopDown) {
    // The 61-cell hexagon with five cells on each side.
    const int firstRow[] = {2, 1, 1, 0, 0, 0, 1, 1, 2};
    // Both ends are inclusive: column 0 covers rows 2 to 6, five cells, and column 4 covers rows 0
    // to 8, nine cells. The two tables are not mirror images because odd columns sit half a row
    // lower.
    const int lastRow[] = {6, 6, 7, 7, 8, 7, 7, 6, 6};
    for (int c = 0; c < boardkit::Columns; ++c) {
        std::vector<Vec2> expected;
        for (int r = firstRow[c]; r <= lastRow[c]; ++r) expected.emplace_back(float(c), float(r));
        EXPECT_EQ(Cells(scene.board->GetColumn(c)), expected) << "column " << c;
    }
}

TEST_F(LineTableTest, DiagonalsRunAlongTheHexagonEdges) {
    const std::vector<int> lengths{5, 6, 7, 8, 9, 8, 7, 6, 5};
    for (int d = 0; d < 9; ++d) {
        EXPECT_EQ(scene.board->GetColumn(d).size(), size_t(lengths[size_t(d)]));
        EXPECT_EQ(scene.board->GetDiagonal(d, true).size(), size_t(lengths[size_t(d)])) << "clockwise " << d;
        EXPECT_EQ(scene.board->GetDiagonal(d, false).size(), size_t(lengths[size_t(d)])) << "counter " << d;
    }
    // Diagonals climb the screen: clockwise ones run from left to right, counter-clockwise ones
    // from right to left. The row number drops only on a step from an even to an odd column, as
    // the odd one already sits half a row lower.
    EXPECT_EQ(Cells(scene.board->GetDiagonal(0, true)),
              (std::vector<Vec2>{{0, 2}, {1, 1}, {2, 1}, {3, 0}, {4, 0}}));
    EXPECT_EQ(Cells(scene.board->GetDiagonal(0, false)),
              (std::vector<Vec2>{{8, 2}, {7, 1}, {6, 1}, {5, 0}, {4, 0}}));
    EXPECT_EQ(Cells(scene.board->GetDiagonal(8, false)),
              (std::vector<Vec2>{{4, 8}, {3, 7}, {2, 7}, {1, 6}, {0, 6}}));
    // Diagonal 4 is the longest, nine cells, and passes through the centre cell (4, 4).
    const auto middle = Cells(scene.board->GetDiagonal(4, true));
    EXPECT_EQ(middle.front(), Vec2(0, 6));
    EXPECT_EQ(middle.back(), Vec2(8, 2));
}

TEST_F(LineTableTest, EveryLineIsStraightOnScreen) {
    // Consecutive cells of a line are neighbours one step apart in one direction.
    auto check = [&](const std::vector<SpotView*>& line, const char* kind, int d) {
        // Guards the reads of line[0] and line[1] just below.
        ASSERT_GE(line.size(), 2u);
        const Vec3 step = line[1]->transform().Position() - line[0]->transform().Position();
        // One length fits all three kinds. A column step is sqrt(3) sizes; a diagonal step is 1.5
        // sizes across and half of sqrt(3) up, and the root of 2.25 + 0.75 is sqrt(3) again.
        EXPECT_NEAR(step.Length(), 1.7320508f * 56 / Canvas::PixelsPerUnit, 1e-4f) << kind << d;
        for (size_t i = 2; i < line.size(); ++i) {
            const Vec3 next = line[i]->transform().Position() - line[i - 1]->transform().Position();
            EXPECT_NEAR(next.x, step.x, 1e-4f) << kind << d;
            EXPECT_NEAR(next.y, step.y, 1e-4f) << kind << d;
        }
    };
    for (int d = 0; d < 9; ++d) {
        check(scene.board->GetColumn(d), "column ", d);
        check(scene.board->GetDiagonal(d, true), "clockwise ", d);
        check(scene.board->GetDiagonal(d, false), "counter-clockwise ", d);
    }
}

TEST_F(LineTableTest, EveryPlayableCellIsOnExactlyOneLineOfEachKind) {
    std::map<const SpotView*, int> columns, clockwise, counter;
    for (int d = 0; d < 9; ++d) {
        for (SpotView* s : scene.board->GetColumn(d)) ++columns[s];
        for (SpotView* s : scene.board->GetDiagonal(d, true)) ++clockwise[s];
        for (SpotView* s : scene.board->GetDiagonal(d, false)) ++counter[s];
    }
    int playable = 0;
    for (SpotView* spot : scene.board->spots) {
        if (spot->isDisabled) {
            // Disabled corner cells must be on no line at all; count is used here because indexing
            // the map would add an entry.
            EXPECT_EQ(columns.count(spot) + clockwise.count(spot) + counter.count(spot), 0u);
            continue;
        }
        ++playable;
        EXPECT_EQ(columns[spot], 1);
        EXPECT_EQ(clockwise[spot], 1);
        EXPECT_EQ(counter[spot], 1);
    }
    EXPECT_EQ(playable, 61);
}

TEST_F(LineTableTest, CompletedLinesAreListedColumnsThenClockwiseThenCounterClockwise) {
    for (SpotView* s : scene.board->GetColumn(6)) boardkit::Fill(s);
    for (SpotView* s : scene.board->GetColumn(2)) boardkit::Fill(s);
    for (SpotView* s : scene.board->GetDiagonal(1, false)) boardkit::Fill(s);
    for (SpotView* s : scene.board->GetDiagonal(7, true)) boardkit::Fill(s);
    for (SpotView* s : scene.board->GetDiagonal(2, true)) boardkit::Fill(s);
    // Column 6 was filled before column 2, yet the result is ascending: the order comes from the
    // line index, not from the order of filling.
    EXPECT_EQ(scene.board->GetCompletedColumns(), (std::vector<int>{2, 6}));
    EXPECT_EQ(scene.board->GetCompletedDiagonals(),
              (std::vector<Board::Diagonal>{{2, true}, {7, true}, {1, false}}));
    // One free cell is enough to make column 2 incomplete, and the test is made afresh on each
    // call.
    scene.Spot(2, 4)->isBusy = false;
    EXPECT_FALSE(scene.board->IsColumnCompleted(2));
    EXPECT_TRUE(scene.board->IsColumnCompleted(6));
}

// Placements through the event system, with the score labels recorded by the scene's hooks.
class ScoringTest : public BoardFixture {
protected:
    // What a label showed and where it stood when its hook ran. The order of the records is the
    // order of the hook calls.
    struct Label {
        int value;
        Vec3 position;
        bool multiplier;
    };

    void SetUp() override {
        BoardFixture::SetUp();
        // A bare object is enough, since the hooks only need something with a position.
        Template label = [](Engine& e, GameObject* parent) {
            GameObject* go = e.CreateObject("Label", parent);
            go->AddComponent<RectTransform>();
            return go;
        };
        // Shapes: single tile, vertical line of three, vertical line of four (origin on the second tile).
        boardkit::KitPiece shapes{{Lattice(0, 0), Lattice(0, -2), Lattice(0, 2), Lattice(0, 4)},
                                  {{{0}, 1}, {{1, 0, 2}, 1}, {{1, 0, 2, 3}, 1}}};
        scene = boardkit::BuildBoard(engine, {PieceOf(shapes), label, label});
        scene.board->initScoreLabel = [this](GameObject* go, int v) {
            labels.push_back({v, go->transform.Position(), false});
        };
        scene.board->initMultiplierLabel = [this](GameObject* go, int v) {
            labels.push_back({v, go->transform.Position(), true});
        };
        // Tray: anchor 0 a single, anchor 1 a line of three, anchor 2 a line of four; refills are singles.
        Script({0, 0, 1, 1, 2, 2});
        // The scripted numbers must be in place by now, because the tray draws shapes and colours
        // when it spawns.
        scene.tray->AllowSpawn();
        Step(30);
    }

    // Drops the piece with its origin on (c, r) and runs the placement to its end.
    void Place(ItemGroupView* piece, int c, int r) {
        // DropAt includes the release frame. A placement that clears lines scores 18 frames later,
        // so 20 more frames see it through.
        DropAt(piece, scene.CellWorld(c, r));
        Step(20);
    }
    // The mean of the cells' world positions, which is where the labels of a placement are
    // expected. The list must not be empty, as the sum is divided by its size.
    Vec3 Centre(std::vector<std::pair<int, int>> cells) const {
        Vec3 sum{};
        for (auto [c, r] : cells) sum += scene.CellWorld(c, r);
        return sum / static_cast<float>(cells.size());
    }

    boardkit::BoardScene scene;
    std::vector<Label> labels;
};

TEST_F(ScoringTest, ThreeTilesWithoutALineScoreThirtyAtOnceAfterTheFlight) {
    ItemGroupView* piece = scene.tray->items[1];
    // The piece is freed during the placement, so its colour and id are copied now and only the
    // handle is asked about it later.
    const Handle<GameObject> pieceObject(&piece->gameObject());
    const Color color = piece->items[0]->color;
    const int id = piece->pieceId;
    DropAt(piece, scene.CellWorld(4, 4));
    EXPECT_TRUE(Data::GameStarted());
    // The cells are taken as soon as the piece is dropped, while its tiles are still flying, so
    // nothing else can claim them.
    for (int r = 3; r <= 5; ++r) EXPECT_TRUE(scene.Spot(4, r)->isBusy);
    Step(4);
    // The tiles land in 5 frames.
    EXPECT_NEAR(Vec3::Distance(piece->items[0]->transform().Position(), scene.CellWorld(4, 3)), 0.0f, 1e-5f);
    Step();
    EXPECT_EQ(Data::Score(), 0);
    Step();  // the placement goes on one frame after the flight
    EXPECT_EQ(Data::Score(), 30);
    EXPECT_EQ(Data::CollectionStreak(), 0);
    // One label only: with a multiplier of 1 there is no multiplier label.
    ASSERT_EQ(labels.size(), 1u);
    EXPECT_EQ(labels[0].value, 30);
    EXPECT_FALSE(labels[0].multiplier);
    EXPECT_NEAR(labels[0].position.y, scene.CellWorld(4, 4).y, 1e-4f);
    EXPECT_FALSE(pieceObject.IsAlive());  // hidden when placed, and freed with the frame
    // The piece is gone, but its colour lives on in the cells.
    for (int r = 3; r <= 5; ++r) EXPECT_EQ(scene.Spot(4, r)->item->color, color);

    auto placements = TraceOf("placement");
    ASSERT_EQ(placements.size(), 1u);
    EXPECT_EQ(placements[0]["cells"], nlohmann::json::parse("[[4,3],[4,4],[4,5]]"));
    EXPECT_EQ(placements[0]["piece"], 2);  // the second piece the tray spawned
    EXPECT_EQ(placements[0]["piece"], id);
    EXPECT_EQ(placements[0]["lines"], nlohmann::json::array());
    EXPECT_EQ(placements[0]["points"], 30);
    EXPECT_EQ(placements[0]["linesCleared"], 0);
    EXPECT_EQ(placements[0]["multiplier"], 1);
    EXPECT_EQ(placements[0]["streak"], 0);
    EXPECT_EQ(platform->reportedScores, (std::vector<int>{30}));
}

TEST_F(ScoringTest, LinesScoreNineCellsEachWithMultipliersForSeveralAndForStreaks) {
    // Column 0 (rows 2 ... 6) lacks rows 3 ... 6: the line of four completes it.
    boardkit::Fill(scene.Spot(0, 2));
    // The origin is the second tile of four, so a drop on row 4 covers rows 3 to 6.
    DropAt(scene.tray->items[2], scene.CellWorld(0, 4));
    Step(5);
    EXPECT_TRUE(scene.Spot(0, 2)->isBusy);
    Step();
    EXPECT_FALSE(scene.Spot(0, 2)->isBusy);  // cleared once the tiles have landed
    // Together with the next Step these are 12 frames, 0.2 s at 60 frames a second, and the score
    // must not move before the last of them.
    Step(11);
    EXPECT_EQ(Data::Score(), 0);  // 0.2 s after the clear
    Step();
    // A line counts as nine cells whatever its length: column 0 has only five.
    EXPECT_EQ(Data::Score(), 130);  // 10 x (4 + 9)
    EXPECT_EQ(Data::CollectionStreak(), 1);
    ASSERT_EQ(labels.size(), 1u);
    EXPECT_FALSE(labels[0].multiplier);
    Step(5);

    // Column 8 and the lower-right edge (clockwise 8) both lack (8, 4 ... 6) or (8, 6).
    for (auto [c, r] : {std::pair{8, 2}, {8, 3}, {4, 8}, {5, 7}, {6, 7}, {7, 6}})
        boardkit::Fill(scene.Spot(c, r));
    // Leaves only the next placement's labels, so the indexes below start at 0 again.
    labels.clear();
    // Covers (8, 4) to (8, 6). That completes column 8, and its lowest tile also fills the last
    // gap of clockwise diagonal 8.
    Place(scene.tray->items[1], 8, 5);    // the line of three
    EXPECT_EQ(Data::Score(), 130 + 840);  // 10 x (3 + 2 x 9) x 2 lines x streak 2
    EXPECT_EQ(Data::CollectionStreak(), 2);
    ASSERT_EQ(labels.size(), 2u);
    EXPECT_TRUE(labels[0].multiplier);
    // The multiplier label comes before the score label and shows 2 lines x streak 2 = 4.
    EXPECT_EQ(labels[0].value, 4);
    EXPECT_EQ(labels[1].value, 840);
    const Vec3 centre = Centre({{8, 4}, {8, 5}, {8, 6}});
    EXPECT_NEAR(labels[1].position.x, centre.x, 1e-4f);
    EXPECT_NEAR(labels[1].position.y, centre.y, 1e-4f);
    EXPECT_NEAR(labels[0].position.x, centre.x, 1e-4f);
    // The multiplier stands one world unit above the score, so the two do not overlap at the same
    // centre.
    EXPECT_NEAR(labels[0].position.y, centre.y + 1.0f, 1e-4f);
    for (SpotView* s : scene.board->GetColumn(8)) EXPECT_FALSE(s->isBusy);
    for (SpotView* s : scene.board->GetDiagonal(8, true)) EXPECT_FALSE(s->isBusy);

    // A placement without a line ends the streak.
    Place(scene.tray->items[0], 4, 4);
    EXPECT_EQ(Data::CollectionStreak(), 0);
    // No line means no multiplier: one tile adds 10 points, whatever the streak was before.
    EXPECT_EQ(Data::Score(), 130 + 840 + 10);
}

TEST_F(ScoringTest, CrossingColumnAndDiagonalAreBothCleared) {
    // Column 4 and clockwise diagonal 4 cross at (4, 4), the only free cell of either.
    for (SpotView* s : scene.board->GetColumn(4)) boardkit::Fill(s);
    for (SpotView* s : scene.board->GetDiagonal(4, true)) boardkit::Fill(s);
    // Both loops above have filled the crossing cell as well, so it is freed last.
    scene.Spot(4, 4)->isBusy = false;
    Place(scene.tray->items[0], 4, 4);
    auto placements = TraceOf("placement");
    ASSERT_EQ(placements.size(), 1u);
    EXPECT_EQ(placements[0]["linesCleared"], 2);
    EXPECT_EQ(placements[0]["lines"], nlohmann::json::parse(R"([{"kind": "column", "index": 4},
                                                                 {"kind": "clockwise", "index": 4}])"));
    EXPECT_EQ(placements[0]["points"], 380);  // 10 x (1 + 18) x 2 lines x streak 1
    // The score is already in; these frames let the clearing animation finish before the cells'
    // final look is checked.
    Step(30);
    for (SpotView* s : scene.board->GetColumn(4)) EXPECT_FALSE(s->isBusy);
    for (SpotView* s : scene.board->GetDiagonal(4, true)) EXPECT_FALSE(s->isBusy);
    // This cell belongs to both lines and is cleared for each of them, yet it must end up like any
    // other emptied cell: not collecting, transparent and shrunk to 0.2.
    SpotView* shared = scene.Spot(4, 4);
    EXPECT_FALSE(shared->IsCollecting());
    EXPECT_EQ(shared->item->color, Color::Clear());
    EXPECT_FLOAT_EQ(shared->item->transform().localScale.x, 0.2f);
}

TEST_F(ScoringTest, EveryCompleteLineIsClearedNotOnlyThoseThroughTheNewTiles) {
    // Complete before any piece is dropped. The single tile lands on (6, 4), off this column, and
    // the column is still cleared and paid as nine cells, which gives 100 points.
    for (SpotView* s : scene.board->GetColumn(1)) boardkit::Fill(s);
    Place(scene.tray->items[0], 6, 4);
    EXPECT_EQ(Data::Score(), 10 * (1 + 9));
    for (SpotView* s : scene.board->GetColumn(1)) EXPECT_FALSE(s->isBusy);
}

}  // namespace
}  // namespace tess::test
