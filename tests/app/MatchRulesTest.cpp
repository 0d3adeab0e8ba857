/*
 * Writes rules files with values in and out of range, starts a local match under each and follows
 * the numbers from the lobby text into the running match. Both places must show the corrected
 * values, and the clock must count down from them.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "GameClient.h"
#include "match/Data.h"
#include "match/GameParam.h"
#include "platform/core/ServiceContext.h"
#include "platform/ui/Text.h"

namespace tess::test {
namespace {

class MatchRulesTest : public ::testing::Test {
protected:
    void SetUp() override { ServiceContext::ResetStatics(); }
    // Finds the lobby text by the name of its object; an empty result means none was found, and
    // the comparison then fails.
    static std::string LobbyRules(GameClient& c) {
        for (Text* text : c.game->GetEngine().FindObjectsOfType<Text>())
            if (text->gameObject().name == "Rules") return text->text;
        return "";
    }
    TempDir dir;
};

// Rules out of range play with the defaults, and the lobby announces those, not the raw entries.
TEST_F(MatchRulesTest, OutOfRangeRulesReachTheMatchAsTheirDefaults) {
    struct Case {
        const char* rules;
        const char* lobby;
        int time, trashes, shuffles;
    };
    // Negative values and a time of 0 fall back to 120 seconds, 2 trashes and 2 shuffles, while 0
    // trashes is a legal choice and stays 0.
    const Case cases[] = {
        {R"({"time": -5, "trashes": -3})", "2:00 on the clock   2 trashes   2 shuffles", 120, 2, 2},
        {R"({"time": 0, "shuffles": -1, "trashes": 0})", "2:00 on the clock   0 trashes   2 shuffles", 120, 0,
         2},
        {R"({"time": 75, "shuffles": 4})", "1:15 on the clock   2 trashes   4 shuffles", 75, 2, 4},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.rules);
        ServiceContext::ResetStatics();
        // Clears what the previous case saved, so each one begins with an empty folder.
        std::filesystem::remove_all(dir.Path());
        std::filesystem::create_directories(dir.Path());
        auto file = dir.Path() / "rules.json";
        std::ofstream(file) << k.rules;
        GameClient c(dir.Path(), false, 7, file.string());
        c.Seconds(1.2);
        c.Click("play");
        c.Step(2);
        EXPECT_EQ(LobbyRules(c), k.lobby);
        c.Click("lobby_play");
        c.Step(2);
        ASSERT_EQ(c.Scene(), "GamePlay");
        c.CloseTutorialAndWaitForTheTray();
        auto state = c.State();
        EXPECT_EQ(state["timeLeft"], k.time);
        EXPECT_EQ(state["trashesLeft"], k.trashes);
        EXPECT_EQ(state["shufflesLeft"], k.shuffles);
        ASSERT_TRUE(c.PlaceAnyPiece());
        c.Seconds(2);
        // The countdown runs down from the full time, a second at a time.
        EXPECT_EQ(c.State()["timeLeft"], k.time - 2);
        EXPECT_EQ(c.Scene(), "GamePlay");
    }
}

}  // namespace
}  // namespace tess::test
