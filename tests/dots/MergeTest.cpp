#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>
#include <vector>

#include "DotsFixture.h"
#include "dots/DataMergeReward.h"
#include "dots/MergeFactory.h"
#include "match/GameParam.h"

namespace tess::test {
namespace {

// Columns alternate between types 1 and 2 from the bottom up, except column 6, which is all type 3:
// every type-2 dot is at an odd row of columns 0 ... 5.
int Pattern(int column, int row) {
    return column == 6 ? 3 : 1 + row % 2;
}

class MergeTest : public DotsFixture {
protected:
    void SetUp() override {
        DotsFixture::SetUp();
        PaintGrid(Pattern);
    }

    // The grid's dots of one type, in grid order.
    static DotList OfType(int type) {
        DotList out;
        for (const auto& dot : Data::Dots())
            if (dot->type == type) out.push_back(dot);
        return out;
    }
    // A closed loop of type-2 dots: (0,1) (1,1) (2,1) (3,1) and back to (0,1).
    static Selection Loop() {
        Selection s = Chain({{0, 1}, {1, 1}, {2, 1}, {3, 1}});
        s.UpdateLocking(s.front());
        s.push_back(s.front());
        return s;
    }
};

TEST_F(MergeTest, AnOpenChainMergesItselfOnly) {
    const Selection chain = Chain({{0, 1}, {1, 1}, {2, 1}});
    const Merge merge = MergeFactory::GetMergeBySelection(chain);
    EXPECT_EQ(merge.type, MergeType::Regular);
    EXPECT_EQ(merge.selected, static_cast<const DotList&>(chain));  // the grid's own dots, in chain order
    EXPECT_TRUE(merge.additional.empty());
}

TEST_F(MergeTest, AClosedLoopAlsoTakesTheRestOfItsColour) {
    const Selection loop = Loop();
    ASSERT_TRUE(loop.IsLocked());
    const Merge merge = MergeFactory::GetMergeBySelection(loop);
    EXPECT_EQ(merge.type, MergeType::Colored);
    EXPECT_EQ(merge.selected, static_cast<const DotList&>(loop));

    DotList expected;
    for (const auto& dot : OfType(2))
        if (std::find(loop.begin(), loop.end(), dot) == loop.end()) expected.push_back(dot);
    EXPECT_EQ(merge.additional, expected);
    EXPECT_EQ(merge.additional.size(), 18u - 4u);  // 3 odd rows x 6 columns, less the loop's four

    // No dot is both chained and additional, and none is listed twice.
    std::set<Dot*> seen;
    for (const auto& dot : merge.additional) EXPECT_TRUE(seen.insert(dot.get()).second);
    for (const auto& dot : loop) EXPECT_EQ(seen.count(dot.get()), 0u);
}

TEST_F(MergeTest, LaserAndBombTakeFromTheWholeGrid) {
    const Merge laser = MergeFactory::GetMergeByLaser(3);
    EXPECT_EQ(laser.type, MergeType::Laser);
    EXPECT_TRUE(laser.selected.empty());
    EXPECT_EQ(laser.additional, OfType(3));
    EXPECT_EQ(laser.additional.size(), 7u);
    EXPECT_TRUE(MergeFactory::GetMergeByLaser(4).additional.empty());

    const Merge bomb = MergeFactory::GetMergeByBomb();
    EXPECT_EQ(bomb.type, MergeType::Bomb);
    EXPECT_TRUE(bomb.selected.empty());
    EXPECT_EQ(bomb.additional, Data::Dots());
    EXPECT_EQ(bomb.additional.size(), 49u);
}

TEST_F(MergeTest, RewardPaysEachChainedDotMoreThanTheOneBefore) {
    int raised = 0;
    Data::OnScoreUpdated().SubscribeUnbound([&raised] { ++raised; });
    platform->inProgress = true;

    Merge merge;
    merge.selected = Chain({{0, 1}, {1, 1}, {2, 1}, {3, 1}});
    DataMergeReward::AddMergeReward(merge);
    EXPECT_EQ(Data::Score(), 100);  // 10 + 20 + 30 + 40
    std::vector<int> scores;
    for (const auto& dot : merge.selected) scores.push_back(dot->score);
    EXPECT_EQ(scores, (std::vector<int>{10, 20, 30, 40}));
    EXPECT_EQ(At(1, 1)->score, 20);  // written into the grid

    // The same chain with six more dots of its colour.
    merge.additional = Chain({{4, 1}, {5, 1}, {0, 3}, {1, 3}, {2, 3}, {3, 3}});
    DataMergeReward::AddMergeReward(merge);
    EXPECT_EQ(Data::Score(), 100 + 160);
    EXPECT_EQ(At(0, 3)->score, 10);
    EXPECT_EQ(raised, 2);  // one score change per merge
    EXPECT_EQ(platform->reportedScores, (std::vector<int>{100, 260}));
    EXPECT_EQ(Data::HighScore(), 260);
}

TEST_F(MergeTest, RewardFollowsTheMatchRules) {
    GameParam::InitWith(
        {{"score_selected_dot", "5"}, {"score_selected_dot_bonus", "3"}, {"score_additional_dot", "7"}});
    Merge merge = MergeFactory::GetMergeBySelection(Loop());
    // Five chain places (the loop's first dot twice): 5 + 8 + 11 + 14 + 17 = 55; 14 further dots at 7.
    DataMergeReward::AddMergeReward(merge);
    EXPECT_EQ(Data::Score(), 55 + 14 * 7);
    EXPECT_EQ(At(0, 1)->score, 17);  // its last place counts
    EXPECT_EQ(At(3, 1)->score, 14);
}

TEST_F(MergeTest, ABombRewardsEveryDotOfTheGrid) {
    GameParam::InitWith({{"score_additional_dot", "4"}});
    for (const auto& dot : Data::Dots()) dot->score = -1;
    DataMergeReward::AddMergeReward(MergeFactory::GetMergeByBomb());
    for (const auto& dot : Data::Dots()) EXPECT_EQ(dot->score, 4);
    EXPECT_EQ(Data::Score(), 49 * 4);
}

TEST_F(MergeTest, AnEmptyMergeStillReportsTheScore) {
    int raised = 0;
    Data::OnScoreUpdated().SubscribeUnbound([&raised] { ++raised; });
    DataMergeReward::AddMergeReward(Merge{});
    EXPECT_EQ(Data::Score(), 0);
    EXPECT_EQ(raised, 1);
}

}  // namespace
}  // namespace tess::test
