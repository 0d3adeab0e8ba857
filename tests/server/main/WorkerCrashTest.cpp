// A worker killed in the middle of a job: its lease runs out, another worker takes the job, and the
// duel it decides is paid exactly once.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <fstream>
#include <thread>

#include "server/support/ServerHarness.h"

using namespace tess::test;
using nlohmann::json;

namespace {

// Long enough for bots of different seeds to score differently.
const json ShortRules = {{"time", 6}};

bool WaitFor(const std::function<bool()>& done, double seconds) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < until) {
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

TEST(WorkerCrashTest, AJobWhoseWorkerDiedIsFinishedByAnotherAndSettledOnce) {
    ServerHarness server({.workers = 0, .workerArgs = {"--no-human-checks"}});
    // A verifier that takes its time, so the worker can be killed mid-job.
    const auto slow = server.Folder() / "slow-verifier.sh";
    {
        std::ofstream(slow) << "#!/bin/sh\nsleep 30\nexec " << ServerHarness::GameBinary() << " \"$@\"\n";
    }
    ::chmod(slow.c_str(), 0755);
    ::chmod(server.Folder().c_str(), 0755);

    auto [annToken, ann] = server.Player("Ann", 500);
    auto [bobToken, bob] = server.Player("Bob", 500);
    const auto t = server.Admin({"create-tournament", "--name", "Duel", "--format", "head_to_head", "--fee", "200",
                                 "--house-share", "500", "--rules", ShortRules.dump()});
    const std::string tid = std::to_string(t["id"].get<int64_t>());
    struct Player {
        std::string token, match, ticket;
        uint64_t seed;
        std::chrono::steady_clock::time_point at;
    };
    std::vector<Player> players;
    for (const auto& token : {annToken, bobToken}) {
        const auto j = server.Post("/v1/tournaments/" + tid + "/join", {{"clientKey", "k"}}, token);
        ASSERT_EQ(j.status, 200) << j.raw;
        Player p{token, std::to_string(j.body["match"].get<int64_t>()), "", 0, {}};
        const auto s = server.Post("/v1/matches/" + p.match + "/start", json::object(), token);
        p.at = std::chrono::steady_clock::now();
        p.ticket = s.body["ticket"];
        p.seed = s.body["seed"];
        players.push_back(p);
    }
    int botSeed = 1;
    for (auto& p : players) {
        const auto m = RecordAutoplay(p.seed, ShortRules, p.match, {"--autoplay-seed", std::to_string(botSeed++)});
        std::this_thread::sleep_until(p.at + std::chrono::milliseconds(static_cast<int64_t>(m.matchSeconds * 1000) + 300));
        ASSERT_EQ(server.Post("/v1/matches/" + p.match + "/submit", SubmitBody(p.ticket, m.score, m.log), p.token).status, 202);
    }

    // The slow worker takes the first job (and the next, claimed while the first replays) with a short
    // lease, and is killed while it verifies.
    const pid_t doomed = server.StartWorker({"--verifier", slow.string(), "--lease-seconds", "2", "--timeout-seconds", "60"});
    ASSERT_TRUE(WaitFor([&] { return server.Sql("SELECT count(*) FROM jobs WHERE state = 'running'") != "0"; }, 20)) << server.Logs();
    const auto jobMatch = server.Sql("SELECT match_id FROM jobs WHERE state = 'running' ORDER BY id LIMIT 1");
    ASSERT_EQ(::kill(doomed, SIGKILL), 0);
    int status = 0;
    ::waitpid(doomed, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status));

    // A healthy worker finishes both jobs once the lease has run out.
    server.StartWorker();
    ASSERT_TRUE(server.WaitForIdleQueue(60)) << server.Logs();
    EXPECT_EQ(server.Sql("SELECT attempts FROM jobs WHERE match_id = " + jobMatch), "2");
    EXPECT_EQ(server.Sql("SELECT lease_holder FROM jobs WHERE match_id = " + jobMatch), "test-worker-2");
    EXPECT_EQ(server.Sql("SELECT count(*) FROM matches WHERE state = 'verified'"), "2")
        << server.Logs() << server.Sql("SELECT string_agg(state || ' ' || flags::text, '; ') FROM matches");
    EXPECT_EQ(server.Sql("SELECT count(*) FROM transfers WHERE id LIKE 'settle:duel:%'"), "1");
    EXPECT_EQ(server.Sql("SELECT count(*) FROM audit_log WHERE action = 'verdict'"), "2");
    EXPECT_EQ(server.Sql("SELECT count(*) FROM audit_log WHERE action = 'settle_duel'"), "1");
    const auto a = server.Get("/v1/me", annToken).body["balance"].get<int64_t>();
    const auto b = server.Get("/v1/me", bobToken).body["balance"].get<int64_t>();
    EXPECT_EQ(a + b, 1000 - 20) << "the pot less the house's 5%, paid once";
    EXPECT_TRUE((a == 300 + 380 && b == 300) || (b == 300 + 380 && a == 300) || (a == 490 && b == 490)) << a << " " << b;
    int code = -1;
    EXPECT_EQ(server.Admin({"check"}, &code)["ok"], true);
    EXPECT_EQ(code, 0);
}

}  // namespace
