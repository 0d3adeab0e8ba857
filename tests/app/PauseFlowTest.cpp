#include <gtest/gtest.h>

#include "GameClient.h"
#include "match/Data.h"
#include "match/GameParam.h"
#include "platform/core/ServiceContext.h"
#include "platform/io/PreferencesStore.h"

namespace tess::test {
namespace {

class PauseFlowTest : public ::testing::Test {
protected:
    void SetUp() override { ServiceContext::ResetStatics(); }
    void TearDown() override { Data::ResetProcessState(); }

    // Places a piece before pausing, so that the match is under way. The flag must agree with the
    // client's platform: only the local tournament has a lobby_play button to press.
    static void Paused(GameClient& c, bool tournament) {
        c.Seconds(1.5);
        c.Click("play");
        if (tournament) c.Click("lobby_play");
        c.Step(2);
        ASSERT_EQ(c.Scene(), "GamePlay");
        c.CloseTutorialAndWaitForTheTray();
        ASSERT_TRUE(c.PlaceAnyPiece());
        c.Seconds(1);
        c.Click("pause");
        c.Seconds(1);
        ASSERT_TRUE(c.State()["pause"]["visible"]);
    }
    // Holds the key down for one frame and gives the release a frame of its own, so the game sees
    // a full key press.
    static void Back(GameClient& c) {
        c.Send({{"cmd", "key"}, {"action", "down"}, {"key", "escape"}});
        c.Step(1);
        c.Send({{"cmd", "key"}, {"action", "up"}, {"key", "escape"}});
        c.Step(1);
    }
};

// Ending a tournament match early submits its score, so the panel asks first; a practice match ends at once.
TEST_F(PauseFlowTest, EndGameAsksFirstInATournamentMatch) {
    {
        TempDir dir;
        GameClient c(dir.Path(), true);
        Paused(c, false);
        c.Click("pause_end");
        c.Step(2);
        EXPECT_EQ(c.Scene(), "GameOver") << "without a tournament nothing is at stake";
    }
    TempDir dir;
    GameClient c(dir.Path(), false);
    Paused(c, true);
    const int score = c.State()["score"];
    c.Click("pause_end");
    // Two frames were enough to reach GameOver in the practice match, so still being in GamePlay
    // shows that the press only asked.
    c.Step(2);
    EXPECT_EQ(c.Scene(), "GamePlay");
    EXPECT_TRUE(c.HasVisibleButton("pause_end_confirm"));
    EXPECT_FALSE(c.HasVisibleButton("pause_close")) << "the card's other controls step aside";
    c.Click("pause_end_cancel");  // keep playing
    EXPECT_FALSE(c.HasVisibleButton("pause_end_confirm"));
    EXPECT_TRUE(c.HasVisibleButton("pause_continue"));
    EXPECT_TRUE(c.State()["pause"]["visible"]);
    c.Click("pause_end");
    Back(c);  // back cancels the question, not the panel
    EXPECT_FALSE(c.HasVisibleButton("pause_end_confirm"));
    EXPECT_TRUE(c.State()["pause"]["visible"]);
    EXPECT_EQ(c.Scene(), "GamePlay");
    c.Click("pause_end");
    c.Click("pause_end_confirm");
    c.Step(2);
    EXPECT_EQ(c.Scene(), "GameOver");
    EXPECT_EQ(c.State()["score"], score);
    // End was pressed three times and confirmed once, which must count as a single game over.
    EXPECT_EQ(c.TraceCount("gameover"), 1);
}

TEST_F(PauseFlowTest, ThePausePanelSwitchesTheSound) {
    TempDir dir;
    GameClient c(dir.Path(), true);
    Paused(c, false);
    ASSERT_TRUE(c.HasVisibleButton("pause_sound"));
    // Sound starts switched on: the first press stores 1, the second 0. One button drives both the
    // sound and the music setting.
    for (int muted : {1, 0}) {
        c.Click("pause_sound");
        // The fallback of -1 matches neither expected value, so a setting that was never written
        // fails instead of passing as 0.
        EXPECT_EQ(PreferencesStore::Current().GetInt("IsSoundsMuted", -1), muted);
        EXPECT_EQ(PreferencesStore::Current().GetInt("IsMusicMuted", -1), muted);
    }
    EXPECT_TRUE(c.State()["pause"]["visible"]) << "the panel stays up";
}

// Small controls take presses over a thumb's width (MinTouchSize, 150 reference pixels: 50 CSS pixels on a
// phone 360 wide) though they are drawn smaller; the state reports the size that takes presses.
TEST_F(PauseFlowTest, SmallControlsTakePressesOverAThumbsWidth) {
    TempDir dir;
    GameClient c(dir.Path(), false);
    c.Seconds(1.5);
    c.Click("play");
    c.Click("lobby_play");
    c.Step(2);
    c.CloseTutorialAndWaitForTheTray();
    auto atLeastAThumb = [&](const char* name) {
        auto b = c.FindButton(name);
        ASSERT_FALSE(b.is_null()) << name;
        EXPECT_GE(b["width"].get<double>(), 150) << name;
        EXPECT_GE(b["height"].get<double>(), 150) << name;
    };
    for (const char* name : {"pause", "trash", "shuffle"}) atLeastAThumb(name);
    // The pause button is drawn 130 across: a press 74 pixels left of its centre is off the drawing, and
    // still pauses (the target shrinks a little with the held button, and still takes the release).
    auto pause = c.FindButton("pause");
    const double x = pause["x"].get<double>() - 74, y = pause["y"].get<double>();
    c.Send({{"cmd", "pointer"}, {"action", "down"}, {"x", x}, {"y", y}});
    c.Step(1);
    c.Send({{"cmd", "pointer"}, {"action", "up"}, {"x", x}, {"y", y}});
    c.Seconds(1);
    ASSERT_TRUE(c.State()["pause"]["visible"]);
    for (const char* name : {"pause_sound", "pause_close", "pause_continue", "pause_end"})
        atLeastAThumb(name);
    // Beyond the widened target a press is not on it.
    c.Click("pause_continue");
    c.Seconds(1);
    ASSERT_FALSE(c.State()["pause"]["visible"]);
    pause = c.FindButton("pause");
    const double far = pause["x"].get<double>() - 85;
    c.Send({{"cmd", "pointer"}, {"action", "down"}, {"x", far}, {"y", y}});
    c.Step(1);
    c.Send({{"cmd", "pointer"}, {"action", "up"}, {"x", far}, {"y", y}});
    c.Seconds(1);
    EXPECT_FALSE(c.State()["pause"]["visible"]);
}

}  // namespace
}  // namespace tess::test
