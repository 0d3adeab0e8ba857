/*
 * Plays the first match through a scripted client to check what stops match time. One test leaves
 * the tutorial open, then closes it and expects the held intro and countdown to carry on. The
 * other sends the app to the background mid-match and ends the match from the pause panel that
 * opens.
 */
#include <gtest/gtest.h>

#include "GameClient.h"
#include "match/Data.h"
#include "match/GameParam.h"
#include "platform/core/ServiceContext.h"

namespace tess::test {
namespace {

class PanelsFlowTest : public ::testing::Test {
protected:
    void SetUp() override { ServiceContext::ResetStatics(); }
    // GoogleTest builds a new fixture for each test, so each gets its own folder and its match
    // counts as a first one.
    TempDir dir;

    void EnterFirstMatch(GameClient& c) {
        c.Seconds(1.2);
        c.Click("play");
        c.Step(2);
        ASSERT_EQ(c.Scene(), "GamePlay");
    }
};

TEST_F(PanelsFlowTest, TheFirstMatchOpensTheTutorialAndHoldsTheIntroAndCountdownUntilItCloses) {
    GameClient c(dir.Path(), true);
    EnterFirstMatch(c);
    c.Seconds(1);
    auto state = c.State();
    EXPECT_TRUE(state["tutorial"]["visible"]);
    EXPECT_EQ(state["tutorial"]["slide"], 0);
    EXPECT_TRUE(state["gamePaused"]);
    // Longer than the 2.5 seconds that fill the tray after closing below, so an intro that was not
    // held would show pieces here.
    c.Seconds(5);
    state = c.State();
    EXPECT_TRUE(state["tray"].empty());  // the intro waits
    EXPECT_EQ(state["timeLeft"], 120);
    c.Click("tutorial_next");
    c.Seconds(0.6);
    EXPECT_EQ(c.State()["tutorial"]["slide"], 1);
    c.Click("tutorial_close");
    c.Seconds(2.5);
    state = c.State();
    EXPECT_FALSE(state["tutorial"]["visible"]);
    EXPECT_FALSE(state["gamePaused"]);
    EXPECT_EQ(state["tray"].size(), 3u);  // the intro went on
    ASSERT_TRUE(c.PlaceAnyPiece());
    c.Seconds(2.05);
    EXPECT_LE(c.State()["timeLeft"].get<int>(), 119);  // and the countdown runs
}

TEST_F(PanelsFlowTest, BackgroundOpensThePauseHoldingTheCountdownAndEndGoesToGameOverWithTheScore) {
    GameClient c(dir.Path(), true);
    EnterFirstMatch(c);
    c.CloseTutorialAndWaitForTheTray();
    ASSERT_TRUE(c.PlaceAnyPiece());
    c.Seconds(3);
    const int before = c.State()["timeLeft"];
    const int score = c.State()["score"];
    EXPECT_GT(score, 0);
    c.Send({{"cmd", "app"}, {"action", "pause"}});
    c.Seconds(1);
    auto state = c.State();
    EXPECT_TRUE(state["pause"]["visible"]);
    EXPECT_TRUE(state["gamePaused"]);
    c.Send({{"cmd", "app"}, {"action", "resume"}});
    // A running countdown would lose about ten seconds here; the check allows one, for a tick
    // between reading the value and pausing.
    c.Seconds(10);
    state = c.State();
    EXPECT_GE(state["timeLeft"].get<int>(), before - 1);  // held while paused
    EXPECT_TRUE(state["pause"]["visible"]);
    c.Click("pause_end");
    c.Step(2);
    EXPECT_EQ(c.Scene(), "GameOver");
    EXPECT_EQ(c.State()["score"], score);
}

}  // namespace
}  // namespace tess::test
