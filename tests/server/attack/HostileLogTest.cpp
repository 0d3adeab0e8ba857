// Logs built to make the verifier run long, allocate without end or fill the disk: each run is stopped
// by the worker's limits and its match flagged with the reason, and the worker goes on to verify the
// next match. The game's own verifier bounds what a log can ask of it (frames, events, line lengths),
// so the costly runs it cannot be made to do are played by a stand-in that misbehaves on a marker in
// the log and is the real verifier for every other log.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>

#include <fstream>
#include <thread>

#include "server/support/ServerHarness.h"

using namespace tess::test;
using nlohmann::json;

namespace {

const json ShortRules = {{"time", 3}};

TEST(HostileLogTest, RunsBeyondTheLimitsAreStoppedAndFlaggedAndTheWorkerGoesOn) {
    ServerHarness server({.workers = 0});
    const auto standIn = server.Folder() / "verifier.sh";
    {
        std::ofstream(standIn)
            << "#!/bin/sh\n"
               "case \"$(/usr/bin/head -c 32 \"$2\")\" in\n"
               "  allocate-forever*) exec /bin/dd if=/dev/zero of=/dev/null bs=1G count=1000 ;;\n"
               "  write-a-huge-file*) exec /usr/bin/head -c 1073741824 /dev/zero > big ;;\n"
               "  sleep-forever*) exec /bin/sleep 600 ;;\n"
               "esac\n"
               "exec "
            << ServerHarness::GameBinary() << " \"$@\"\n";
    }
    ::chmod(standIn.c_str(), 0755);
    ::chmod(server.Folder().c_str(), 0755);
    std::vector<std::string> limits = {
        "--verifier", standIn.string(),    "--cpu-seconds",  "1", "--timeout-seconds",
        "4",          "--no-human-checks", "--max-attempts", "1"};
#ifndef TESS_SANITIZED
    limits.insert(limits.end(), {"--memory-mb", "256"});
#endif
    const auto t = server.Admin(
        {"create-tournament", "--name", "Hostile", "--format", "practice", "--rules", ShortRules.dump()});
    const std::string tournament = std::to_string(t["id"].get<int64_t>());
    const auto token = server.Player("Mallory", 0).first;
    struct Case {
        const char* what;
        const char* failure;  // part of the flag's reason; "" for the honest match
        std::string match, ticket, log;
        int64_t score = 0;
    };
    std::vector<Case> cases = {
        {"a log of ten million frames", "CPU limit", "", "", "", 1},
        {"a run that allocates past its memory", "memory exhausted", "", "", "allocate-forever\n", 1},
        {"a run that writes a huge file", "signal 25", "", "", "write-a-huge-file\n", 1},
        {"a run that never ends", "time limit", "", "", "sleep-forever\n", 1},
        {"an honest match after them", "", "", "", "", 0},
    };
#ifdef TESS_SANITIZED
    cases.erase(cases.begin() + 1);  // no address-space limit can hold a sanitized verifier
#endif
    for (auto& c : cases) {
        const auto j = server.Post("/v1/tournaments/" + tournament + "/join", {{"clientKey", c.what}}, token);
        ASSERT_EQ(j.status, 200) << j.raw;
        c.match = std::to_string(j.body["match"].get<int64_t>());
        const auto s = server.Post("/v1/matches/" + c.match + "/start", json::object(), token);
        ASSERT_EQ(s.status, 200) << s.raw;
        c.ticket = s.body["ticket"];
        if (!c.log.empty()) continue;
        const auto played = RecordAutoplay(s.body["seed"], ShortRules, c.match);
        if (*c.failure) {
            // The match's own opening, then nothing until the last frame a log may name.
            size_t at = 0;
            for (int line = 0; line < 6; ++line) at = played.log.find('\n', at) + 1;
            c.log = played.log.substr(0, at) + "{\"end\":9999999}\n";
        } else {
            c.log = played.log;
            c.score = played.score;
            std::this_thread::sleep_for(
                std::chrono::milliseconds(static_cast<int64_t>(played.matchSeconds * 1000) + 300));
        }
    }
    for (const auto& c : cases) {
        const auto a =
            server.Post("/v1/matches/" + c.match + "/submit", SubmitBody(c.ticket, c.score, c.log), token);
        ASSERT_EQ(a.status, 202) << c.what << ": " << a.raw;
    }
    const pid_t worker = server.StartWorker(limits);
    ASSERT_TRUE(server.WaitForIdleQueue(120)) << server.Logs();
    for (const auto& c : cases) {
        const auto r = server.Get("/v1/matches/" + c.match, token).body;
        if (!*c.failure) {
            EXPECT_EQ(r["state"], "verified") << c.what << ": " << r.dump() << server.Logs();
            continue;
        }
        EXPECT_EQ(r["state"], "flagged") << c.what << ": " << r.dump();
        ASSERT_TRUE(r["flags"].is_array() && !r["flags"].empty()) << c.what << ": " << r.dump();
        EXPECT_EQ(r["flags"][0]["code"], "does_not_replay") << c.what;
        EXPECT_NE(r["flags"][0]["message"].get<std::string>().find(c.failure), std::string::npos)
            << c.what << ": " << r.dump();
    }
    // Each job ran once, in the one worker, which is still there.
    EXPECT_EQ(server.Sql("SELECT count(*) FROM jobs WHERE attempts <> 1"), "0");
    EXPECT_EQ(::kill(worker, 0), 0) << "the worker is gone";
}

}  // namespace
