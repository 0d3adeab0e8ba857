/*
 * Checks where a grid layout puts its cells and which changes make it lay them out again. Build()
 * creates a grid with a number of children, a test sets the grid's fields, and the layout runs
 * either at once through LayoutNow() or during a stepped frame. Centres() then reads the
 * children's positions back in a form that is easy to work out by hand. The first test covers the
 * geometry of each constraint, corner and alignment, the second the triggers.
 */
#include <gtest/gtest.h>

#include "EventTestKit.h"
#include "platform/ui/GridLayoutGroup.h"

namespace tess::test::events {
namespace {

using Grid = GridLayoutGroup;
using Points = std::vector<Vec2>;

class GridLayoutTest : public UiFixture {
protected:
    // These describe the grid made by the latest Build(). The children stay in creation order,
    // which is the order the expected centres are listed in.
    GameObject* parent = nullptr;
    Grid* grid = nullptr;
    std::vector<GameObject*> children;

    // A 400 x 300 rectangle with padding 10 left and right, 20 top and bottom; cells 100 x 50 spaced
    // 10 x 5.
    void Build(int count) {
        // Replaces parent and grid but appends to children, so a test that builds again has to
        // clear the list first.
        parent = engine.CreateObject("grid", CanvasObject());
        parent->AddComponent<RectTransform>()->Place({0.5f, 0.5f}, {400, 300}, {0, 0});
        grid = parent->AddComponent<Grid>();
        // The padding leaves 380 x 260 for cells. Three columns take 3 * 100 + 2 * 10 = 320 and
        // fit; four would need 430.
        grid->padding = {10, 10, 20, 20};
        grid->cellSize = {100, 50};
        grid->spacing = {10, 5};
        for (int i = 0; i < count; ++i) {
            GameObject* c = engine.CreateObject("cell" + std::to_string(i), parent);
            c->AddComponent<RectTransform>();
            children.push_back(c);
        }
    }

    // Cell centres measured from the grid's top left corner, y downwards.
    Points Centres() const {
        // Local positions are measured from the grid's centre with y upwards, so the left edge is
        // at -200 and the top at 150. A cell at (-140, 105) becomes (60, 45). Hidden children are
        // left out, since the layout gives them no cell.
        tess::Rect r = parent->GetComponent<RectTransform>()->GetRect();
        Points out;
        for (GameObject* c : children)
            if (c->ActiveSelf())
                out.push_back(
                    {c->transform.localPosition.x - r.x, r.y + r.height - c->transform.localPosition.y});
        return out;
    }
};

TEST_F(GridLayoutTest, PlacesCellsForEachConstraint) {
    struct Case {
        const char* name;
        int count;
        Grid::Constraint constraint;
        int constraintCount;
        Grid::Axis axis;
        Grid::Corner corner;
        Grid::Alignment alignment;
        int columns, rows;
        Points centres;
    };
    // From the upper left the first centre is (10 + 50, 20 + 25) = (60, 45), and further ones
    // follow every 110 across and 55 down. Alignment shifts the whole block by the spare room:
    // three columns and two rows take 320 x 105, so centring adds 30 and 77.5 and gives (90,
    // 122.5). Two cells aligned lower right take 210 x 50 and move by the full 170 and 210, to
    // (230, 255). The start corner changes which cell the first child gets, not where the block
    // lies.
    const Case cases[] = {
        {"three fixed columns",
         5,
         Grid::Constraint::FixedColumnCount,
         3,
         Grid::Axis::Horizontal,
         Grid::Corner::UpperLeft,
         Grid::Alignment::UpperLeft,
         3,
         2,
         {{60, 45}, {170, 45}, {280, 45}, {60, 100}, {170, 100}}},
        {"two fixed rows filled column by column",
         5,
         Grid::Constraint::FixedRowCount,
         2,
         Grid::Axis::Vertical,
         Grid::Corner::UpperLeft,
         Grid::Alignment::UpperLeft,
         3,
         2,
         {{60, 45}, {60, 100}, {170, 45}, {170, 100}, {280, 45}}},
        {"flexible, centred: as many columns as fit",
         5,
         Grid::Constraint::Flexible,
         0,
         Grid::Axis::Horizontal,
         Grid::Corner::UpperLeft,
         Grid::Alignment::MiddleCenter,
         3,
         2,
         {{90, 122.5f}, {200, 122.5f}, {310, 122.5f}, {90, 177.5f}, {200, 177.5f}}},
        {"two fixed columns from the lower right",
         3,
         Grid::Constraint::FixedColumnCount,
         2,
         Grid::Axis::Horizontal,
         Grid::Corner::LowerRight,
         Grid::Alignment::UpperLeft,
         2,
         2,
         {{170, 100}, {60, 100}, {170, 45}}},
        {"flexible, aligned lower right",
         2,
         Grid::Constraint::Flexible,
         0,
         Grid::Axis::Horizontal,
         Grid::Corner::UpperLeft,
         Grid::Alignment::LowerRight,
         2,
         1,
         {{230, 255}, {340, 255}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Build(c.count);
        grid->constraint = c.constraint;
        grid->constraintCount = c.constraintCount;
        grid->startAxis = c.axis;
        grid->startCorner = c.corner;
        grid->childAlignment = c.alignment;
        // Lays out immediately, so the results can be read without stepping a frame.
        grid->LayoutNow();
        EXPECT_EQ(Centres(), c.centres);
        EXPECT_EQ(grid->Columns(), c.columns);
        EXPECT_EQ(grid->Rows(), c.rows);
        for (GameObject* child : children)
            EXPECT_EQ(child->GetComponent<RectTransform>()->Size(), (Vec2{100, 50}));
        // Hides this case's grid and empties the list, so that the next Build() starts afresh and
        // Centres() does not return cells of an earlier case.
        parent->SetActive(false);
        children.clear();
    }
}

TEST_F(GridLayoutTest, RelaysOutWhenChildrenOrSettingsChange) {
    Build(4);
    grid->constraint = Grid::Constraint::FixedColumnCount;
    grid->constraintCount = 2;
    // The new settings take effect during the frame, without a call to LayoutNow().
    Step();
    EXPECT_EQ(Centres(), (Points{{60, 45}, {170, 45}, {60, 100}, {170, 100}}));

    children[1]->SetActive(false);  // hidden children leave a gap-free grid
    Step();
    EXPECT_EQ(Centres(), (Points{{60, 45}, {170, 45}, {60, 100}}));

    grid->constraintCount = 3;
    Step();
    EXPECT_EQ(Centres(), (Points{{60, 45}, {170, 45}, {280, 45}}));

    // Between changes the grid leaves its children alone (tweens may move them).
    children[0]->transform.localPosition.x += 7;
    // Nothing the grid depends on has changed, so the nudged child has to stay at 60 + 7 = 67.
    Step();
    EXPECT_EQ(Centres().front(), (Vec2{67, 45}));

    // A new child triggers a layout of all the cells: it becomes the fourth visible one and opens
    // the second row, and the nudged first child returns to 60.
    GameObject* added = engine.CreateObject("late", parent);
    added->AddComponent<RectTransform>();
    children.push_back(added);
    Step();
    EXPECT_EQ(Centres(), (Points{{60, 45}, {170, 45}, {280, 45}, {60, 100}}));

    // The child is moved after the grid is marked and still ends up back at 60, so the layout
    // happens in the next frame and not inside this call.
    grid->SetLayoutDirty();
    children[0]->transform.localPosition.x += 7;
    Step();
    EXPECT_EQ(Centres().front(), (Vec2{60, 45}));
}

}  // namespace
}  // namespace tess::test::events
