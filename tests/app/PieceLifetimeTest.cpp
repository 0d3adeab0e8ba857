#include <gtest/gtest.h>

#include "GameClient.h"
#include "match/Data.h"
#include "match/GameParam.h"
#include "platform/core/ServiceContext.h"

namespace tess::test {
namespace {

class PieceLifetimeTest : public ::testing::Test {
protected:
    void SetUp() override { ServiceContext::ResetStatics(); }
    TempDir dir;
};

// Pieces that leave the tray for good (placed, trashed, shuffled away) are freed, so a long match holds
// as many objects as a short one once its animations have settled.
TEST_F(PieceLifetimeTest, TheObjectCountStaysFlatOverAMatch) {
    GameClient c(dir.Path(), true);
    c.Seconds(1.2);
    c.Click("play");
    c.Step(2);
    c.CloseTutorialAndWaitForTheTray();
    Engine& engine = c.game->GetEngine();
    auto settle = [&] {
        c.Seconds(2);  // labels land and free themselves, trashed and shuffled pieces shrink away
        return engine.ObjectCount();
    };
    ASSERT_TRUE(c.PlaceAnyPiece());
    const size_t first = settle();
    int placed = 1;
    for (int round = 0; round < 8; ++round) {
        if (c.PlaceAnyPiece()) ++placed;
        if (round == 3) {  // a shuffle replaces all three pieces
            c.Send({{"cmd", "key"}, {"action", "down"}, {"key", "u"}});
            c.Step(1);
            c.Send({{"cmd", "key"}, {"action", "up"}, {"key", "u"}});
        }
        EXPECT_EQ(settle(), first) << "after " << placed << " placements";
    }
    EXPECT_GE(placed, 6);
    EXPECT_EQ(c.State()["shufflesLeft"], 1);
}

}  // namespace
}  // namespace tess::test
