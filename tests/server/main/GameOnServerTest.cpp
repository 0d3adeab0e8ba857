// Two headless games play a paid head-to-head duel on the server themselves: signed in from their data
// folders, they join the same tournament, play the ticket's seed at real-time pace, submit through the
// outbox and wait for the settled result, which both print as they end.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <future>
#include <sstream>
#include <thread>

#include "platform/io/DataFolder.h"
#include "platform/io/SqlitePreferencesStore.h"
#include "platform/remote/RemoteTournamentPlatform.h"
#include "server/support/ServerHarness.h"
#include "support/TempFolder.h"

extern char** environ;

using namespace tess::test;
using nlohmann::json;

namespace {

struct GameRun {
    int status = -1;
    std::string out;
    json platform;  // the state it printed at its end
};

// A whole game process; its standard output and exit status.
GameRun RunGame(const std::vector<std::string>& args) {
    GameRun run;
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) return run;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    std::vector<char*> argv;
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    const int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[1]);
    char buf[4096];
    for (ssize_t n; rc == 0 && (n = ::read(fds[0], buf, sizeof buf)) != 0;) {
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) break;
        run.out.append(buf, static_cast<size_t>(n));
    }
    ::close(fds[0]);
    int st = 0;
    if (rc == 0 && ::waitpid(pid, &st, 0) == pid && WIFEXITED(st)) run.status = WEXITSTATUS(st);
    std::istringstream lines(run.out);
    const std::string prefix = "tessaroo: platform ";
    for (std::string line; std::getline(lines, line);)
        if (line.rfind(prefix, 0) == 0)
            run.platform = json::parse(line.substr(prefix.size()), nullptr, false);
    return run;
}

// A data folder that holds the player's token, as a game that signed in before keeps it.
void SignedInFolder(const std::filesystem::path& folder, const std::string& serverUrl,
                    const std::string& token, const std::string& name) {
    auto prefs = tess::SqlitePreferencesStore::Open(tess::DataFolder::PreferencesFile(folder));
    prefs->SetString(tess::RemoteTournamentPlatform::TokenKey(serverUrl), token);
    prefs->SetString(tess::RemoteTournamentPlatform::NameKey(serverUrl), name);
    prefs->Checkpoint();
}

TEST(GameOnServerTest, TwoAutoplayedGamesPlayADuelAndBothSeeItSettled) {
    // The bot is no person: its matches pass only with the pointer-timing checks off.
    ServerHarness server({.workers = 2, .workerArgs = {"--no-human-checks"}});
    auto [annToken, ann] = server.Player("Ann", 1000);
    auto [bobToken, bob] = server.Player("Bob", 1000);
    // 10 s matches: at 6 s most seeds leave the bots of seeds 1 and 2 on the same score (none of 80 at 10 s).
    const auto t = server.Admin({"create-tournament", "--name", "Duel", "--format", "head_to_head", "--fee",
                                 "100", "--house-share", "1000", "--rules", json{{"time", 10}}.dump()});
    ASSERT_TRUE(t.contains("id")) << t.dump() << server.Logs();
    const std::string tid = std::to_string(t["id"].get<int64_t>());

    TempFolder annFolder, bobFolder;
    SignedInFolder(annFolder.Path(), server.BaseUrl(), annToken, "Ann");
    SignedInFolder(bobFolder.Path(), server.BaseUrl(), bobToken, "Bob");
    // Ann's run also keeps its input log, which must name the ticket's match and play its rules.
    const std::filesystem::path annLog = annFolder.Path() / "ann.jsonl";
    auto play = [&](const std::filesystem::path& folder, const char* botSeed,
                    std::vector<std::string> more = {}) {
        std::vector<std::string> args{ServerHarness::GameBinary(),
                                      "--headless",
                                      "--autoplay",
                                      "--realtime",
                                      "--server",
                                      server.BaseUrl(),
                                      "--tournament",
                                      tid,
                                      "--data-dir",
                                      folder.string(),
                                      "--autoplay-seed",
                                      botSeed};
        args.insert(args.end(), more.begin(), more.end());
        return std::async(std::launch::async, RunGame, args);
    };
    auto annRun = play(annFolder.Path(), "1", {"--record", annLog.string()});
    // Bob joins once Ann waits in her duel: two joins at the same instant each open a duel of their own.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (server.Sql("SELECT count(*) FROM matches") != "1" && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    auto bobRun = play(bobFolder.Path(), "2");
    const GameRun a = annRun.get();
    const GameRun b = bobRun.get();
    ASSERT_EQ(a.status, 0) << a.out << server.Logs();
    ASSERT_EQ(b.status, 0) << b.out << server.Logs();

    for (const GameRun* run : {&a, &b}) {
        ASSERT_TRUE(run->platform.is_object()) << run->out;
        EXPECT_EQ(run->platform["kind"], "remote");
        EXPECT_EQ(run->platform["outbox"], 0) << "the submission reached the server";
        ASSERT_TRUE(run->platform["lastResult"].is_object()) << run->out << server.Logs();
        EXPECT_EQ(run->platform["lastResult"]["state"], "verified") << run->out << server.Logs();
        EXPECT_EQ(run->platform["lastResult"]["match"], run->platform["matchId"])
            << "the ticket's match was settled";
    }
    const json& ra = a.platform["lastResult"];
    const json& rb = b.platform["lastResult"];
    ASSERT_NE(ra["verifiedScore"], rb["verifiedScore"])
        << "the bots of seeds 1 and 2 tie: the test needs a winner";
    const bool annWon = ra["verifiedScore"].get<int64_t>() > rb["verifiedScore"].get<int64_t>();
    EXPECT_EQ((annWon ? ra : rb)["status"], "won");
    EXPECT_EQ((annWon ? rb : ra)["status"], "lost");
    EXPECT_EQ((annWon ? ra : rb)["payout"], 180) << "both fees less the house's 10%";
    EXPECT_EQ(ra["duel"], rb["duel"]) << "the two met in one duel";
    EXPECT_NE(ra["duel"], nullptr);

    EXPECT_EQ(server.Get("/v1/me", annWon ? annToken : bobToken).body["balance"], 1080);
    EXPECT_EQ(server.Get("/v1/me", annWon ? bobToken : annToken).body["balance"], 900);

    const GameRun verify = RunGame({ServerHarness::GameBinary(), "--verify", annLog.string()});
    const json verified = json::parse(verify.out.substr(0, verify.out.find('\n')), nullptr, false);
    ASSERT_TRUE(verified.is_object()) << verify.out;
    EXPECT_EQ(verified["matchId"], std::to_string(a.platform["matchId"].get<int64_t>()))
        << "the recorded log names the ticket's match";
    EXPECT_EQ(verified["rules"]["time"], 10) << "and the rules the ticket gave";
    EXPECT_EQ(verified["score"], ra["verifiedScore"]);

    int code = -1;
    const auto check = server.Admin({"check"}, &code);
    EXPECT_EQ(code, 0) << check.dump();
    EXPECT_EQ(check["ok"], true);
}

}  // namespace
