// A worker claims the next job while one replays when more are waiting, so the database's round trips
// overlap the replay; it claims one ahead, never the whole queue, and every job is verified once.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>
#include <thread>

#include "server/support/ServerHarness.h"

using namespace tess::test;
using nlohmann::json;

namespace {

// Queues four finished practice matches while no worker runs, then starts a single worker with a
// slowed verifier and counts in the jobs table how many it holds. All submissions must come before
// StartWorker, or the worker could find too few jobs waiting to claim one ahead. Afterwards the
// queue drains and the test checks attempts and verdicts per job.
const json ShortRules = {{"time", 3}};

TEST(WorkerPipelineTest, TheNextJobIsClaimedWhileOneReplaysOneAheadOnly) {
    ServerHarness server({.workers = 0, .workerArgs = {"--no-human-checks"}});
    const auto slow = server.Folder() / "slow-verifier.sh";
    // The temporary stream closes at the end of the statement, so the script is complete before
    // anyone runs it. Its exec replaces the shell, so the verifier's exit status is the game's
    // own.
    std::ofstream(slow) << "#!/bin/sh\nsleep 3\nexec " << ServerHarness::GameBinary() << " \"$@\"\n";
    ::chmod(slow.c_str(), 0755);
    ::chmod(server.Folder().c_str(), 0755);
    auto [token, player] = server.Player("Pia", 0);
    const auto t = server.Admin(
        {"create-tournament", "--name", "Practice", "--format", "practice", "--rules", ShortRules.dump()});
    const std::string tid = std::to_string(t["id"].get<int64_t>());
    constexpr int kJobs = 4;
    for (int i = 0; i < kJobs; ++i) {
        // The key differs on each round, k0 to k3, to ask for four separate matches.
        const auto j =
            server.Post("/v1/tournaments/" + tid + "/join", {{"clientKey", "k" + std::to_string(i)}}, token);
        ASSERT_EQ(j.status, 200) << j.raw;
        const std::string match = std::to_string(j.body["match"].get<int64_t>());
        const auto s = server.Post("/v1/matches/" + match + "/start", json::object(), token);
        ASSERT_EQ(s.status, 200) << s.raw;
        const auto m =
            RecordAutoplay(s.body["seed"], ShortRules, match, {"--autoplay-seed", std::to_string(i + 1)});
        ASSERT_EQ(
            server
                .Post("/v1/matches/" + match + "/submit", SubmitBody(s.body["ticket"], m.score, m.log), token)
                .status,
            202);
    }

    server.StartWorker({"--verifier", slow.string()});
    // The first replay takes three seconds: meanwhile the worker holds that job and the next, no more.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (server.Sql("SELECT count(*) FROM jobs WHERE state = 'running'") == "0" &&
           std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    // One second leaves time for the second claim and still falls within the first job's
    // three-second sleep, so two of the four jobs are running and two queued.
    std::this_thread::sleep_for(std::chrono::milliseconds(1000));
    EXPECT_EQ(server.Sql("SELECT count(*) FROM jobs WHERE state = 'running'"), "2") << server.Logs();
    EXPECT_EQ(server.Sql("SELECT count(DISTINCT lease_holder) FROM jobs WHERE state = 'running'"), "1");
    EXPECT_EQ(server.Sql("SELECT count(*) FROM jobs WHERE state = 'queued'"), std::to_string(kJobs - 2));

    ASSERT_TRUE(server.WaitForIdleQueue(60)) << server.Logs();
    EXPECT_EQ(server.Sql("SELECT count(*) FROM jobs WHERE state = 'done' AND attempts = 1"),
              std::to_string(kJobs));
    // The inner query keeps matches with exactly one verdict: a match judged twice would drop out
    // and make the count 3.
    EXPECT_EQ(
        server.Sql(
            "SELECT count(*) FROM (SELECT match_id FROM audit_log WHERE action = 'verdict' GROUP BY match_id "
            "HAVING count(*) = 1) once"),
        std::to_string(kJobs));
    int code = -1;
    EXPECT_EQ(server.Admin({"check"}, &code)["ok"], true);
    EXPECT_EQ(code, 0);
}

}  // namespace
