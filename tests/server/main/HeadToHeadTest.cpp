// Two players meet in a paid head-to-head duel on the same seed, play real matches with the game's bot,
// and the workers verify both before the pot is paid.
#include <gtest/gtest.h>

#include <thread>

#include "server/support/ServerHarness.h"

using namespace tess::test;
using nlohmann::json;

namespace {

// Long enough for bots of different seeds to score differently.
const json ShortRules = {{"time", 6}};

// Waits until the server's clock has run at least the match's game time since the ticket.
void WaitOutGameTime(std::chrono::steady_clock::time_point ticket, double gameSeconds) {
    std::this_thread::sleep_until(ticket + std::chrono::milliseconds(static_cast<int64_t>(gameSeconds * 1000) + 300));
}

TEST(HeadToHeadTest, TheHigherVerifiedScoreTakesThePotLessTheHouseShare) {
    // The bot is no person: its matches pass only with the pointer-timing checks off.
    ServerHarness server({.workers = 2, .workerArgs = {"--no-human-checks"}});
    auto [annToken, ann] = server.Player("Ann", 1000);
    auto [bobToken, bob] = server.Player("Bob", 1000);
    const auto t = server.Admin({"create-tournament", "--name", "Duel", "--format", "head_to_head", "--fee", "100",
                                 "--house-share", "1000", "--rules", ShortRules.dump()});
    ASSERT_TRUE(t.contains("id")) << t.dump() << server.Logs();
    const std::string tid = std::to_string(t["id"].get<int64_t>());

    auto joinA = server.Post("/v1/tournaments/" + tid + "/join", {{"clientKey", "a1"}}, annToken);
    ASSERT_EQ(joinA.status, 200) << joinA.raw;
    EXPECT_EQ(joinA.body["opponent"], nullptr);
    // The same key again: the same match, charged once.
    EXPECT_EQ(server.Post("/v1/tournaments/" + tid + "/join", {{"clientKey", "a1"}}, annToken).body["match"], joinA.body["match"]);
    EXPECT_EQ(server.Get("/v1/me", annToken).body["balance"], 900);
    auto joinB = server.Post("/v1/tournaments/" + tid + "/join", {{"clientKey", "b1"}}, bobToken);
    ASSERT_EQ(joinB.status, 200) << joinB.raw;
    EXPECT_EQ(joinB.body["opponent"]["name"], "Ann");
    EXPECT_FALSE(joinB.body.contains("seed")) << "no seed before the match starts";

    const auto a = std::to_string(joinA.body["match"].get<int64_t>());
    const auto b = std::to_string(joinB.body["match"].get<int64_t>());
    auto startA = server.Post("/v1/matches/" + a + "/start", json::object(), annToken);
    const auto ticketA = std::chrono::steady_clock::now();
    auto startB = server.Post("/v1/matches/" + b + "/start", json::object(), bobToken);
    const auto ticketB = std::chrono::steady_clock::now();
    ASSERT_EQ(startA.status, 200) << startA.raw;
    ASSERT_EQ(startB.status, 200) << startB.raw;
    EXPECT_EQ(startA.body["seed"], startB.body["seed"]) << "opponents play the same seed";
    EXPECT_EQ(startA.body["rules"], ShortRules);
    EXPECT_EQ(server.Post("/v1/matches/" + a + "/start", json::object(), annToken).body["ticket"], startA.body["ticket"]);

    const auto seed = startA.body["seed"].get<uint64_t>();
    const auto logA = RecordAutoplay(seed, ShortRules, a, {"--autoplay-seed", "1"});
    auto logB = RecordAutoplay(seed, ShortRules, b, {"--autoplay-seed", "2"});
    for (int s = 3; logB.score == logA.score && s < 20; ++s) logB = RecordAutoplay(seed, ShortRules, b, {"--autoplay-seed", std::to_string(s)});
    ASSERT_NE(logA.score, logB.score) << "the test needs two different scores";
    WaitOutGameTime(ticketA, logA.matchSeconds);
    WaitOutGameTime(ticketB, logB.matchSeconds);

    auto submitA = server.Post("/v1/matches/" + a + "/submit", SubmitBody(startA.body["ticket"], logA.score, logA.log), annToken);
    auto submitB = server.Post("/v1/matches/" + b + "/submit", SubmitBody(startB.body["ticket"], logB.score, logB.log), bobToken);
    ASSERT_EQ(submitA.status, 202) << submitA.raw;
    ASSERT_EQ(submitB.status, 202) << submitB.raw;
    // The same submission again gets the same answer.
    EXPECT_EQ(server.Post("/v1/matches/" + a + "/submit", SubmitBody(startA.body["ticket"], logA.score, logA.log), annToken).status, 202);
    ASSERT_TRUE(server.WaitForIdleQueue(60)) << server.Logs();

    const auto resultA = server.Get("/v1/matches/" + a, annToken).body;
    const auto resultB = server.Get("/v1/matches/" + b, bobToken).body;
    ASSERT_EQ(resultA["state"], "verified") << resultA.dump() << server.Logs();
    ASSERT_EQ(resultB["state"], "verified") << resultB.dump();
    const bool annWon = logA.score > logB.score;
    const auto& winner = annWon ? resultA : resultB;
    const auto& loser = annWon ? resultB : resultA;
    EXPECT_EQ(winner["result"], "won");
    EXPECT_EQ(winner["payout"], 180) << "both fees less the house's 10%";
    EXPECT_EQ(loser["result"], "lost");
    EXPECT_EQ(loser["payout"], 0);
    EXPECT_EQ(winner["opponent"]["score"], loser["verifiedScore"]);
    EXPECT_EQ(resultA["verifiedScore"], logA.score);

    EXPECT_EQ(server.Get("/v1/me", annWon ? annToken : bobToken).body["balance"], 1080);
    EXPECT_EQ(server.Get("/v1/me", annWon ? bobToken : annToken).body["balance"], 900);
    EXPECT_GT(server.Get("/v1/me", annWon ? annToken : bobToken).body["rating"].get<int>(), 1500);
    // The holds are empty, the house has its share, and the books balance.
    EXPECT_EQ(server.Sql("SELECT coalesce(sum(balance), 0) FROM accounts WHERE kind = 'hold'"), "0");
    EXPECT_EQ(server.Sql("SELECT sum(e.amount) FROM entries e JOIN accounts a ON a.id = e.account_id WHERE a.kind = 'house'"), "20");
    EXPECT_EQ(server.Sql("SELECT count(*) FROM (SELECT transfer_id FROM entries GROUP BY transfer_id HAVING sum(amount) <> 0) x"), "0");
    EXPECT_EQ(server.Sql("SELECT sum(e.amount) FROM entries e JOIN accounts a ON a.id = e.account_id WHERE a.kind <> 'outside'"),
              "2000") << "all accounts together hold what was deposited";
    EXPECT_EQ(server.Sql("SELECT count(*) FROM transfers WHERE kind = 'payout'"), "1");
    int code = -1;
    const auto check = server.Admin({"check"}, &code);
    EXPECT_EQ(code, 0) << check.dump();
    EXPECT_EQ(check["ok"], true);
}

}  // namespace
