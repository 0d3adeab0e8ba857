/*
 * Drives the whole game through GameClient to one screen after another, presses escape once and
 * checks what closed. A table gives each screen a function that reaches it and one that checks the
 * result, and a single loop runs them. Each case gets its own data folder and reset statics, so
 * its history is just what the case asks for.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "GameClient.h"
#include "match/Data.h"
#include "match/GameParam.h"
#include "platform/core/ServiceContext.h"
#include "support/FreshGameTest.h"

namespace tess::test {
namespace {

// The back key closes the layer on top, on every screen a player can reach.
class BackKeyTest : public FreshGameTest {};

// Press and release are sent in separate steps, so the game sees a full key stroke. Two steps have
// already passed when a case's checks begin.
void Back(GameClient& c) {
    c.Send({{"cmd", "key"}, {"action", "down"}, {"key", "escape"}});
    c.Step(1);
    c.Send({{"cmd", "key"}, {"action", "up"}, {"key", "escape"}});
    c.Step(1);
}

// A first launch has pressed play once, so Home shows its optional buttons on the next visit.
void PlayedBefore(const std::filesystem::path& dir) {
    // This client is gone when the function returns, before the case opens its own on the same
    // folder; what carries over is what the first run saved there.
    GameClient c(dir, true);
    c.Seconds(1.2);
    c.Click("play");
    c.Step(2);
}

// The assertion leaves this helper alone, not the function that called it; the loop at the end
// looks for the failure.
void InMatch(GameClient& c) {
    c.Seconds(1.2);
    c.Click("play");
    c.Step(2);
    ASSERT_EQ(c.Scene(), "GamePlay");
}

// dev picks the route from play: a development run enters the match directly, the others go
// through the platform's lobby. playedBefore decides whether the folder already holds an earlier
// launch.
struct Case {
    const char* where;
    bool dev;
    bool playedBefore;
    std::function<void(GameClient&)> reach;
    std::function<void(GameClient&)> expect;
};

// Home has nothing above it, so there the key ends the game; on the other screens the game must go
// on running.
TEST_F(BackKeyTest, ClosesTheLayerOnTopOfEachScreen) {
    const Case cases[] = {
        {"Home", true, false, [](GameClient& c) { c.Seconds(1.5); },
         [](GameClient& c) { EXPECT_TRUE(c.game->Finished()); }},
        {"the tutorial on Home", true, true,
         [](GameClient& c) {
             c.Seconds(1.5);
             c.Click("tutorial");
             c.Seconds(0.5);
             ASSERT_TRUE(c.State()["tutorial"]["visible"]);
         },
         [](GameClient& c) {
             c.Seconds(0.5);
             EXPECT_FALSE(c.game->Finished());
             EXPECT_EQ(c.Scene(), "Home");
             EXPECT_FALSE(c.State()["tutorial"]["visible"]);
         }},
        {"the lobby", false, false,
         [](GameClient& c) {
             c.Seconds(1.5);
             c.Click("play");
             ASSERT_EQ(c.State()["platform"]["screen"], "lobby");
         },
         [](GameClient& c) {
             // Leaving the lobby must lead back to a usable Home, hence the check that play can be
             // clicked again.
             c.Step(2);
             EXPECT_FALSE(c.game->Finished());
             EXPECT_EQ(c.State()["platform"]["screen"], "none");
             EXPECT_EQ(c.Scene(), "Home");
             EXPECT_TRUE(c.HasVisibleButton("play"));
         }},
        {"a match", true, true,
         [](GameClient& c) {
             InMatch(c);
             c.CloseTutorialAndWaitForTheTray();
         },
         [](GameClient& c) {
             c.Seconds(0.5);
             EXPECT_FALSE(c.game->Finished());
             EXPECT_TRUE(c.State()["pause"]["visible"]);
             EXPECT_TRUE(c.State()["gamePaused"]);
         }},
        {"the pause panel", true, true,
         [](GameClient& c) {
             InMatch(c);
             c.CloseTutorialAndWaitForTheTray();
             c.Click("pause");
             c.Seconds(1);
             ASSERT_TRUE(c.State()["pause"]["visible"]);
         },
         [](GameClient& c) {
             // Long enough for the panel to close and the game to resume, as both are checked.
             c.Seconds(1.2);
             EXPECT_FALSE(c.State()["pause"]["visible"]);
             EXPECT_FALSE(c.State()["gamePaused"]);
             EXPECT_EQ(c.Scene(), "GamePlay");
         }},
        {"the first match's tutorial", true, false,
         [](GameClient& c) {
             InMatch(c);
             c.Seconds(1);
             ASSERT_TRUE(c.State()["tutorial"]["visible"]);
         },
         [](GameClient& c) {
             c.Seconds(0.5);
             EXPECT_FALSE(c.State()["tutorial"]["visible"]);
             EXPECT_FALSE(c.State()["pause"]["visible"]);  // only the top layer closes
             // The game is still given time after the tutorial closes: the pause must lift and the
             // tray must fill with its three pieces, without a pause panel appearing.
             c.Seconds(2.5);
             EXPECT_FALSE(c.State()["gamePaused"]);
             EXPECT_EQ(c.State()["tray"].size(), 3u);
         }},
        {"GameOver", true, true,
         [](GameClient& c) {
             InMatch(c);
             c.CloseTutorialAndWaitForTheTray();
             c.Click("pause");
             c.Seconds(1);
             c.Click("pause_end");
             c.Step(2);
             ASSERT_EQ(c.Scene(), "GameOver");
         },
         [](GameClient& c) {
             c.Step(2);
             EXPECT_EQ(c.Scene(), "Home");  // submitted at once, without a platform
             // Exactly one submission: the back key must neither skip the score nor send it twice.
             EXPECT_EQ(c.TraceCount("submit"), 1);
             EXPECT_FALSE(c.game->Finished());
         }},
        {"the results", false, true,
         [](GameClient& c) {
             c.Seconds(1.5);
             c.Click("play");
             c.Click("lobby_play");
             c.Step(2);
             c.CloseTutorialAndWaitForTheTray();
             c.Click("pause");
             c.Seconds(1);
             c.Click("pause_end");
             // The confirmation is clicked if it appears, so the case works with or without it.
             if (c.HasVisibleButton("pause_end_confirm")) c.Click("pause_end_confirm");
             c.Step(2);
             ASSERT_EQ(c.Scene(), "GameOver");
             c.Click("submit");
             ASSERT_EQ(c.State()["platform"]["screen"], "results");
         },
         [](GameClient& c) {
             c.Step(2);
             EXPECT_FALSE(c.game->Finished());
             EXPECT_EQ(c.State()["platform"]["screen"], "none");
             EXPECT_EQ(c.Scene(), "Home");
         }},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.where);
        // Declared before the client, so the folder outlives it and is removed last.
        TempDir data;
        // All cases share one process, and static state left by the previous one would otherwise
        // leak into this one.
        ServiceContext::ResetStatics();
        if (k.playedBefore) PlayedBefore(data.Path());
        GameClient c(data.Path(), k.dev);
        k.reach(c);
        // A failed assertion in reach returns from that function alone. Stopping here keeps the
        // key from being pressed on the wrong screen.
        if (::testing::Test::HasFatalFailure()) return;
        // Shows that the game was still running before the key, so in the Home case it is the key
        // that ends it.
        EXPECT_FALSE(c.game->Finished());
        Back(c);
        k.expect(c);
    }
}

}  // namespace
}  // namespace tess::test
