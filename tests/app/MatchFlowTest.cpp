/*
 * Drives whole matches from start to finish and back to Home, on the development platform and on
 * the local one with its lobby and results. State is read from the client's reports while it runs;
 * the event log and the tournament database are opened only after the client has gone out of
 * scope. The last two tests start a second client on the same folder to check which Home buttons
 * show after a restart.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include <sqlite3.h>

#include "GameClient.h"
#include "match/Data.h"
#include "match/GameParam.h"
#include "platform/core/ServiceContext.h"
#include "platform/io/PreferencesStore.h"

namespace tess::test {
namespace {

std::string ReadAll(const std::filesystem::path& file) {
    std::ifstream in(file);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

class MatchFlowTest : public ::testing::Test {
protected:
    void SetUp() override { ServiceContext::ResetStatics(); }
    // Data is shared by the whole process, so it is cleared here before another test runs.
    void TearDown() override { Data::ResetProcessState(); }
    TempDir dir;
};

TEST_F(MatchFlowTest, DevelopmentModeGoesInitHomeGamePlayGameOverHome) {
    GameClient c(dir.Path(), true);
    EXPECT_EQ(c.Scene(), "Init");
    c.Seconds(1.1);
    EXPECT_EQ(c.Scene(), "Home");
    EXPECT_EQ(c.State()["platform"]["kind"], "dev");
    c.Seconds(1);
    c.Click("play");
    c.Step(1);
    EXPECT_EQ(c.Scene(), "GamePlay");
    c.CloseTutorialAndWaitForTheTray();
    ASSERT_TRUE(c.PlaceAnyPiece());
    c.Seconds(0.5);
    const int score = c.State()["score"];
    EXPECT_GT(score, 0);
    // 120 seconds of match time plus 3 to get past the closing message.
    c.Seconds(120 + 3);  // the countdown runs out
    EXPECT_EQ(c.Scene(), "GameOver");
    EXPECT_EQ(c.State()["score"], score);  // carried to the submission
    c.Seconds(1.5 + 7.0 + 0.1);             // the wait, then the drain
    EXPECT_EQ(c.Scene(), "Home");
    EXPECT_EQ(c.State()["score"], 0);
    EXPECT_EQ(c.State()["highScore"], score);
    // The score was sent once, by the automatic submission, as nothing here pressed submit.
    EXPECT_EQ(c.TraceCount("submit"), 1);
}

TEST_F(MatchFlowTest, LocalPlatformGoesHomeLobbyMatchResultsAndBackAndRecordsTheMatch) {
    {
        auto rules = dir.Path() / "rules.json";
        // A five-second clock; both placements below have to come before it runs out.
        std::ofstream(rules) << R"({"time": 5})";
        GameClient c(dir.Path(), false, 42, rules.string());
        c.Seconds(2.2);
        EXPECT_EQ(c.Scene(), "Home");
        c.Click("play");
        auto platform = c.State()["platform"];
        EXPECT_EQ(platform["kind"], "local");
        EXPECT_EQ(platform["screen"], "lobby");
        EXPECT_FALSE(platform["matchInProgress"]);
        c.Click("lobby_play");
        c.Step(1);
        EXPECT_EQ(c.Scene(), "GamePlay");
        EXPECT_TRUE(c.State()["platform"]["matchInProgress"]);
        c.CloseTutorialAndWaitForTheTray();
        ASSERT_TRUE(c.PlaceAnyPiece());
        c.Seconds(0.5);
        ASSERT_TRUE(c.PlaceAnyPiece());
        c.Seconds(5 + 3);
        EXPECT_EQ(c.Scene(), "GameOver");
        c.Click("submit");  // pressed during the wait: submits at once
        platform = c.State()["platform"];
        EXPECT_EQ(platform["screen"], "results");
        EXPECT_FALSE(platform["matchInProgress"]);
        c.Seconds(10);  // the automatic submission never follows
        EXPECT_EQ(c.TraceCount("submit"), 1);
        c.Click("results_leave");
        c.Step(1);
        EXPECT_EQ(c.Scene(), "Home");
        EXPECT_EQ(c.State()["platform"]["screen"], "none");
    }
    std::string events = ReadAll(dir.Path() / "events.jsonl");
    EXPECT_NE(events.find("\"Game\""), std::string::npos);  // isCash absent: not a "Pro Game"
    EXPECT_NE(events.find("match_False_"), std::string::npos);

    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open((dir.Path() / "tournament.db").string().c_str(), &db), SQLITE_OK);
    sqlite3_stmt* st = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT seed, final_score, flagged, ended_at FROM matches", -1, &st, nullptr),
              SQLITE_OK);
    ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
    // The seed handed to the client above, stored with the match.
    EXPECT_EQ(sqlite3_column_int64(st, 0), 42);
    EXPECT_GT(sqlite3_column_int(st, 1), 0);
    EXPECT_EQ(sqlite3_column_int(st, 2), 0);
    // An end time is present, so the match was closed and not left open.
    EXPECT_NE(sqlite3_column_text(st, 3), nullptr);
    // Finalized before the pointer is reused; sqlite3_close would refuse to close the database
    // while a statement is still open.
    sqlite3_finalize(st);
    ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT count(*) FROM running_scores", -1, &st, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
    // Two rows for the two pieces placed.
    EXPECT_EQ(sqlite3_column_int(st, 0), 2);
    sqlite3_finalize(st);
    sqlite3_close(db);
}

TEST_F(MatchFlowTest, OptionalHomeButtonsAppearAfterTheFirstPlayAndStayAfterARestart) {
    const char* optional[] = {"promo1", "promo2", "tutorial", "rate"};
    {
        GameClient c(dir.Path(), true);
        c.Seconds(2);
        // Hidden on a first launch, when the folder holds no earlier play or high score.
        for (const char* name : optional) EXPECT_FALSE(c.HasVisibleButton(name)) << name;
        EXPECT_TRUE(c.HasVisibleButton("play"));
        EXPECT_TRUE(c.HasVisibleButton("sound"));
        c.Click("play");
        c.CloseTutorialAndWaitForTheTray();
        ASSERT_TRUE(c.PlaceAnyPiece());
        // Past the 120 seconds, so the match is over and the submit button can be pressed.
        c.Seconds(124);
        c.Click("submit");
        c.Step(2);
        EXPECT_EQ(c.Scene(), "Home");
        for (const char* name : optional) EXPECT_TRUE(c.HasVisibleButton(name)) << name;
    }
    // The first client is gone by now, so two games never run at once on this folder.
    GameClient restarted(dir.Path(), true);
    restarted.Seconds(2);
    for (const char* name : optional) EXPECT_TRUE(restarted.HasVisibleButton(name)) << name;
}

TEST_F(MatchFlowTest, AStoredHighScoreShowsTheOptionalButtonsWithoutAPlay) {
    {
        GameClient c(dir.Path(), true);
        // Stored without a match being played; the value alone has to bring the buttons out in the
        // next client.
        PreferencesStore::Current().SetInt("HighScore", 250);
    }
    GameClient c(dir.Path(), true);
    c.Seconds(2);
    EXPECT_TRUE(c.HasVisibleButton("promo1"));
    EXPECT_TRUE(c.HasVisibleButton("rate"));
}

}  // namespace
}  // namespace tess::test
