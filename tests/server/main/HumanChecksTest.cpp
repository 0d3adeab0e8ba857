// With the default limits, a match played by the game's bot is flagged for its machine-like timing.
#include <gtest/gtest.h>

#include "server/support/ServerHarness.h"

using namespace tess::test;
using nlohmann::json;

namespace {

TEST(HumanChecksTest, TheBotsMatchIsFlaggedForItsTiming) {
    ServerHarness server({.workers = 1});
    const auto t = server.Admin({"create-tournament", "--name", "Practice", "--format", "practice"});
    const auto token = server.Player("Robot", 0).first;
    const auto j = server.Post("/v1/tournaments/" + std::to_string(t["id"].get<int64_t>()) + "/join", {{"clientKey", "1"}}, token);
    const auto match = std::to_string(j.body["match"].get<int64_t>());
    const auto s = server.Post("/v1/matches/" + match + "/start", json::object(), token);
    const auto m = RecordAutoplay(s.body["seed"], json::object(), match);
    ASSERT_EQ(server.Post("/v1/matches/" + match + "/submit", SubmitBody(s.body["ticket"], m.score, m.log), token).status, 202);
    ASSERT_TRUE(server.WaitForIdleQueue(60)) << server.Logs();
    const auto r = server.Get("/v1/matches/" + match, token).body;
    EXPECT_EQ(r["state"], "flagged");
    std::set<std::string> codes;
    for (const auto& f : r["flags"]) codes.insert(f["code"]);
    EXPECT_TRUE(codes.count("press_too_regular")) << r.dump();
    EXPECT_TRUE(codes.count("reaction_too_fast")) << r.dump();
    EXPECT_EQ(r["verifiedScore"], m.score) << "the replay itself agrees";
}

}  // namespace
