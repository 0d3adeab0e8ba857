// PostgreSQL killed (kill -9) right after the server answered: an acknowledged submission is there after
// the restart with its match's join, ticket and entry fee; so is a match whose ticket was handed out, and
// a join alone with its fee (the player was told it was paid); the books balance.
#include <gtest/gtest.h>

#include "server/support/PgCluster.h"
#include "server/support/ServerHarness.h"

using namespace tess::test;
using nlohmann::json;

namespace {

const json ShortRules = {{"time", 6}};

TEST(DatabaseCrashTest, AcknowledgedSubmissionsTicketsAndJoinsAreKept) {
    ServerHarness server({.workers = 0});
    auto [token, player] = server.Player("Ann", 500);
    const auto t = server.Admin({"create-tournament", "--name", "Daily", "--format", "leaderboard", "--fee",
                                 "50", "--prizes", "10000", "--seed-policy", "shared", "--max-attempts", "10",
                                 "--rules", ShortRules.dump()});
    const std::string tid = std::to_string(t["id"].get<int64_t>());

    for (int round = 0; round < 3; ++round) {
        const auto j = server.Post("/v1/tournaments/" + tid + "/join",
                                   {{"clientKey", "a" + std::to_string(round)}}, token);
        ASSERT_EQ(j.status, 200) << j.raw;
        const auto match = std::to_string(j.body["match"].get<int64_t>());
        const auto s = server.Post("/v1/matches/" + match + "/start", json::object(), token);
        ASSERT_EQ(s.status, 200) << s.raw;
        const auto m = RecordAutoplay(s.body["seed"].get<uint64_t>(), ShortRules, match,
                                      {"--autoplay-seed", std::to_string(round + 1)});
        ASSERT_EQ(
            server
                .Post("/v1/matches/" + match + "/submit", SubmitBody(s.body["ticket"], m.score, m.log), token)
                .status,
            202);
        // A ticket handed out, its match not submitted yet: the player may be playing it.
        const auto playing = server.Post("/v1/tournaments/" + tid + "/join",
                                         {{"clientKey", "b" + std::to_string(round)}}, token);
        ASSERT_EQ(playing.status, 200) << playing.raw;
        const auto ticketed = std::to_string(playing.body["match"].get<int64_t>());
        ASSERT_EQ(server.Post("/v1/matches/" + ticketed + "/start", json::object(), token).status, 200);
        // A join alone, the last thing before the crash.
        const auto alone = server.Post("/v1/tournaments/" + tid + "/join",
                                       {{"clientKey", "c" + std::to_string(round)}}, token);
        ASSERT_EQ(alone.status, 200) << alone.raw;
        const auto lone = std::to_string(alone.body["match"].get<int64_t>());

        SharedPgCluster().Kill9();
        SharedPgCluster().StartAgain();

        EXPECT_EQ(server.Sql("SELECT state FROM matches WHERE id = " + match), "submitted")
            << "round " << round;
        EXPECT_EQ(server.Sql("SELECT count(*) FROM match_logs WHERE match_id = " + match), "1");
        EXPECT_EQ(server.Sql("SELECT count(*) FROM jobs WHERE match_id = " + match), "1");
        EXPECT_NE(server.Sql("SELECT issued_at FROM matches WHERE id = " + match), "")
            << "its ticket's start was kept";
        EXPECT_EQ(server.Sql("SELECT count(*) FROM transfers WHERE id = 'entry:" + match + "'"), "1");
        EXPECT_EQ(server.Sql("SELECT state FROM matches WHERE id = " + ticketed), "playing")
            << "round " << round << ": a ticket handed out is kept, so its match can be submitted";
        EXPECT_EQ(server.Sql("SELECT count(*) FROM transfers WHERE id = 'entry:" + ticketed + "'"), "1");
        EXPECT_EQ(server.Sql("SELECT state FROM matches WHERE id = " + lone), "joined")
            << "round " << round << ": an acknowledged join is kept";
        EXPECT_EQ(server.Sql("SELECT count(*) FROM transfers WHERE id = 'entry:" + lone + "'"), "1");
    }
    const auto matches =
        std::stoll(server.Sql("SELECT count(*) FROM matches WHERE player_id = " + std::to_string(player)));
    EXPECT_EQ(server.Sql("SELECT balance FROM accounts WHERE kind = 'wallet' AND owner = " +
                         std::to_string(player)),
              std::to_string(500 - 50 * matches));
    int code = -1;
    EXPECT_EQ(server.Admin({"check"}, &code)["ok"], true);
    EXPECT_EQ(code, 0);
    // The server goes on after the restarts.
    EXPECT_EQ(server.Get("/v1/me", token).status, 200);
}

}  // namespace
