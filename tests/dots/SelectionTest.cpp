#include <gtest/gtest.h>

#include <memory>

#include "DotsFixture.h"
#include "dots/DotViewSelection.h"
#include "dots/Selection.h"

namespace tess::test {
namespace {

class SelectionTest : public DotsFixture {};

TEST_F(SelectionTest, TypeIsTheFirstDotsOrMinusOne) {
    Selection s;
    EXPECT_TRUE(s.IsEmpty());
    EXPECT_EQ(s.GetType(), -1);
    PaintGrid([](int c, int) { return c % 5; });
    s = Chain({{3, 0}, {2, 0}, {1, 0}});
    EXPECT_FALSE(s.IsEmpty());
    EXPECT_EQ(s.GetType(), 3);
}

TEST_F(SelectionTest, ReturningToTheFirstDotOfFourOrMoreLocks) {
    struct Case {
        int chainLength;
        bool offerFirst;  // the first dot, else a dot outside the chain
        bool locked;
    };
    // The square (0,0) (1,0) (1,1) (0,1) and on to (0,2) (1,2).
    const std::pair<int, int> path[] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}, {0, 2}, {1, 2}};
    for (Case c : {Case{1, true, false}, Case{3, true, false}, Case{4, true, true}, Case{6, true, true},
                   Case{4, false, false}, Case{0, false, false}}) {
        SCOPED_TRACE(testing::Message() << c.chainLength << (c.offerFirst ? " first" : " other"));
        Selection s;
        for (int i = 0; i < c.chainLength; ++i) s.push_back(At(path[i].first, path[i].second));
        s.UpdateLocking(c.offerFirst ? At(0, 0) : At(5, 5));
        EXPECT_EQ(s.IsLocked(), c.locked);
    }

    // A lock lasts only until the next dot is offered; a dot equal in place but not the grid's is no loop.
    Selection s = Chain({{0, 0}, {1, 0}, {1, 1}, {0, 1}});
    s.UpdateLocking(At(0, 0));
    ASSERT_TRUE(s.IsLocked());
    s.UpdateLocking(At(0, 2));
    EXPECT_FALSE(s.IsLocked());
    s.UpdateLocking(std::make_shared<Dot>(*At(0, 0)));
    EXPECT_FALSE(s.IsLocked());
}

TEST(ClampedVectorTest, SnapsToEightDirections) {
    struct Case {
        Vec2 in, out;
    };
    const Case cases[] = {
        {{5, 0}, {1, 0}},     {{-30, 2}, {-1, 0}}, {{1, 40}, {0, 1}},    {{-3, -60}, {0, -1}},
        {{10, 10}, {1, 1}},   {{-7, 7}, {-1, 1}},  {{-4, -4}, {-1, -1}}, {{9, -9}, {1, -1}},
        {{10, 9}, {1, 1}},                       // within 0.2 of each other once normalised: still a diagonal
        {{10, 7}, {1, 0}},                       // |0.819 - 0.573| = 0.246: the stronger axis
        {{-7, -10}, {0, -1}}, {{0, 0}, {1, 1}},  // a zero direction counts as positive on both axes
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.in.x << ", " << c.in.y);
        EXPECT_EQ(DotViewSelection::GetClampedVector(c.in), c.out);
    }
}

}  // namespace
}  // namespace tess::test
