// The desktop game against a server in trouble, watched frame by frame through the control protocol
// while its bot plays: the server killed mid-match, answering 500 for a while, or answering only after
// 5 s each time. The match always plays to its end, the submission waits where the player can see it,
// and it is delivered and settled once when the server is well again; no frame waits for the network.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <future>
#include <map>
#include <thread>

#include "platform/io/DataFolder.h"
#include "platform/io/SqlitePreferencesStore.h"
#include "platform/remote/RemoteTournamentPlatform.h"
#include "server/support/FaultProxy.h"
#include "server/support/ServerHarness.h"
#include "support/TempFolder.h"

extern char** environ;

using namespace tess::test;
using nlohmann::json;
using Clock = std::chrono::steady_clock;

namespace {

const json MatchRules = {{"time", 10}};

// A game process in --control mode: one command line in, one answer line out.
class ControlSession {
public:
    static constexpr int AnswerTimeoutMs = 60000;

    explicit ControlSession(const std::vector<std::string>& args) {
        int in[2], out[2];
        if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
        posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
        std::vector<char*> argv;
        for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        if (posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ) != 0)
            throw std::runtime_error("cannot start the game");
        posix_spawn_file_actions_destroy(&actions);
        ::close(in[0]);
        ::close(out[1]);
        to_ = in[1];
        from_ = out[0];
    }
    ~ControlSession() {
        ::close(to_);
        ::close(from_);
        int st = 0;
        if (::waitpid(pid_, &st, WNOHANG) == 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, &st, 0);
        }
    }
    ControlSession(const ControlSession&) = delete;
    ControlSession& operator=(const ControlSession&) = delete;

    json Send(const json& command) {
        const std::string line = command.dump() + "\n";
        if (::write(to_, line.data(), line.size()) != static_cast<ssize_t>(line.size())) return nullptr;
        std::string answer;
        for (;;) {
            if (const auto eol = buffer_.find('\n'); eol != std::string::npos) {
                answer = buffer_.substr(0, eol);
                buffer_.erase(0, eol + 1);
                break;
            }
            // A game that stopped answering fails the test instead of hanging it.
            pollfd ready{from_, POLLIN, 0};
            if (::poll(&ready, 1, AnswerTimeoutMs) <= 0) return nullptr;
            char buf[65536];
            const ssize_t n = ::read(from_, buf, sizeof buf);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return nullptr;
            buffer_.append(buf, static_cast<size_t>(n));
        }
        return json::parse(answer, nullptr, false);
    }
    json Step(int frames) { return Send({{"cmd", "step"}, {"frames", frames}}); }
    json State() { return Send({{"cmd", "state"}}); }

private:
    pid_t pid_ = -1;
    int to_ = -1, from_ = -1;
    std::string buffer_;
};

// A data folder that holds the player's token for this server, as a game that signed in before keeps it.
void SignedInFolder(const std::filesystem::path& folder, const std::string& serverUrl,
                    const std::string& token, const std::string& name) {
    auto prefs = tess::SqlitePreferencesStore::Open(tess::DataFolder::PreferencesFile(folder));
    prefs->SetString(tess::RemoteTournamentPlatform::TokenKey(serverUrl), token);
    prefs->SetString(tess::RemoteTournamentPlatform::NameKey(serverUrl), name);
    prefs->Checkpoint();
}

std::vector<std::string> GameArgs(const std::string& serverUrl, const std::string& tournament,
                                  const std::filesystem::path& folder) {
    return {ServerHarness::GameBinary(),
            "--control",
            "--autoplay",
            "--autoplay-seed",
            "1",
            "--server",
            serverUrl,
            "--tournament",
            tournament,
            "--data-dir",
            folder.string()};
}

// Steps the game at the wall clock's pace (the server checks that a match took as long as its game
// time) until `done` holds for its state, or the wall clock passes `seconds`. Returns the last state.
json PlayUntil(ControlSession& game, Clock::time_point start, double seconds, int64_t& frames,
               const std::function<bool(const json&)>& done) {
    const auto until = Clock::now() + std::chrono::duration<double>(seconds);
    json state;
    while (Clock::now() < until) {
        const json step = game.Step(6);
        if (!step.is_object() || step["ok"] != true) return step;
        frames += 6;
        std::this_thread::sleep_until(start + std::chrono::microseconds(frames * 1000000 / 60));
        state = game.State();
        if (!state.is_object() || done(state)) return state;
    }
    return state;
}

bool MidMatch(const json& s) {
    return s["platform"]["inProgress"] == true && s["scene"] == "GamePlay" && s["score"].get<int64_t>() > 0;
}

bool SubmissionWaits(const json& s) {
    return s["platform"]["screen"] == "results" && s["platform"]["outbox"] == 1 &&
           s["platform"].contains("submission") && s["platform"]["submission"]["phase"] == "waiting_to_send";
}

bool Settled(const json& s) {
    return s["autoplay"]["done"] == true ||
           (s["platform"]["lastResult"].is_object() && s["platform"]["lastResult"]["duelState"] == "settled");
}

// A fault the server gets into mid-match and comes out of once the submission is seen waiting.
struct Fault {
    const char* name;
    bool throughProxy;
    std::function<void(ServerHarness&, FaultProxy&)> start;
    std::function<void(ServerHarness&, FaultProxy&)> end;
};

class NetworkFaultsTest : public ::testing::TestWithParam<Fault> {};

TEST_P(NetworkFaultsTest, TheMatchPlaysOnItsSubmissionWaitsAndIsSettledOnce) {
    const Fault& fault = GetParam();
    // The bot is no person: its matches pass only with the pointer-timing checks off.
    ServerHarness server({.workers = 1, .workerArgs = {"--no-human-checks"}});
    FaultProxy proxy(std::stoi(server.BaseUrl().substr(server.BaseUrl().rfind(':') + 1)));
    const std::string url = fault.throughProxy ? proxy.BaseUrl() : server.BaseUrl();
    auto [annToken, ann] = server.Player("Ann", 1000);
    auto [bobToken, bob] = server.Player("Bob", 1000);
    const auto t = server.Admin({"create-tournament", "--name", "Duel", "--format", "head_to_head", "--fee",
                                 "100", "--house-share", "1000", "--rules", MatchRules.dump()});
    ASSERT_TRUE(t.contains("id")) << t.dump() << server.Logs();
    const std::string tid = std::to_string(t["id"].get<int64_t>());

    // Bob joins the duel Ann's game waits in and plays the same seed (by hand, through the API).
    auto bobPlays = std::async(std::launch::async, [&, bobToken = bobToken]() -> std::string {
        const auto until = Clock::now() + std::chrono::seconds(60);
        while (server.Sql("SELECT count(*) FROM matches WHERE state = 'playing'") != "1")
            if (Clock::now() > until)
                return "Ann's match never started";
            else
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
        const auto join = server.Post("/v1/tournaments/" + tid + "/join", {{"clientKey", "bob"}}, bobToken);
        if (join.status != 200) return "Bob's join: " + join.raw;
        const std::string match = std::to_string(join.body["match"].get<int64_t>());
        const auto start = server.Post("/v1/matches/" + match + "/start", json::object(), bobToken);
        const auto ticketAt = Clock::now();
        if (start.status != 200) return "Bob's start: " + start.raw;
        const auto log =
            RecordAutoplay(start.body["seed"].get<uint64_t>(), MatchRules, match, {"--autoplay-seed", "7"});
        std::this_thread::sleep_until(ticketAt +
                                      std::chrono::milliseconds(int64_t(log.matchSeconds * 1000) + 300));
        const auto submit = server.Post("/v1/matches/" + match + "/submit",
                                        SubmitBody(start.body["ticket"], log.score, log.log), bobToken);
        return submit.status == 202 ? "" : "Bob's submission: " + submit.raw;
    });

    TempFolder folder;
    SignedInFolder(folder.Path(), url, annToken, "Ann");
    ControlSession game(GameArgs(url, tid, folder.Path()));
    const auto start = Clock::now();
    int64_t frames = 0;

    json s = PlayUntil(game, start, 60, frames, MidMatch);
    ASSERT_TRUE(s.is_object() && MidMatch(s)) << s.dump() << server.Logs();
    fault.start(server, proxy);

    s = PlayUntil(game, start, 60, frames, SubmissionWaits);
    ASSERT_TRUE(SubmissionWaits(s)) << "the finished match waits to be sent: " << s["platform"].dump();
    EXPECT_EQ(s["platform"]["inProgress"], false);
    EXPECT_GT(s["platform"]["submission"]["score"].get<int64_t>(), 0);
    EXPECT_FALSE(s["platform"]["fault"].is_null()) << "the player is told why it waits";
    const std::string annMatch = std::to_string(s["platform"]["matchId"].get<int64_t>());
    if (fault.throughProxy) {
        EXPECT_EQ(server.Sql("SELECT state FROM matches WHERE id = " + annMatch), "playing")
            << "nothing got through the fault";
    }
    fault.end(server, proxy);

    s = PlayUntil(game, start, 120, frames, Settled);
    ASSERT_TRUE(s.is_object()) << server.Logs();
    EXPECT_EQ(s["platform"]["outbox"], 0) << s["platform"].dump();
    const json& result = s["platform"]["lastResult"];
    ASSERT_TRUE(result.is_object()) << s["platform"].dump() << server.Logs();
    EXPECT_EQ(result["match"].get<int64_t>(), std::stoll(annMatch));
    EXPECT_EQ(result["state"], "verified") << result.dump() << server.Logs();
    EXPECT_EQ(result["duelState"], "settled") << result.dump();
    EXPECT_EQ(bobPlays.get(), "");

    // Exactly one settlement of the duel, balanced books, and the pot where the result says it went.
    EXPECT_EQ(server.Sql("SELECT count(*) FROM transfers WHERE kind = 'payout'"), "1");
    EXPECT_EQ(server.Sql("SELECT count(*) FROM match_logs WHERE match_id = " + annMatch), "1");
    // Both fees less the house's 10% to the winner; a tie splits them.
    const std::map<std::string, std::pair<int, int>> balances = {
        {"won", {1080, 900}}, {"lost", {900, 1080}}, {"tie", {990, 990}}};
    const auto it = balances.find(result["status"].get<std::string>());
    ASSERT_NE(it, balances.end()) << result.dump();
    EXPECT_EQ(server.Get("/v1/me", annToken).body["balance"], it->second.first) << result.dump();
    EXPECT_EQ(server.Get("/v1/me", bobToken).body["balance"], it->second.second) << result.dump();
    int code = -1;
    const auto check = server.Admin({"check"}, &code);
    EXPECT_EQ(code, 0) << check.dump();
    if (fault.throughProxy) {
        EXPECT_GT(proxy.Failed(), 0) << "the fault was met";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Faults, NetworkFaultsTest,
    ::testing::Values(Fault{"ServerKilled", false, [](ServerHarness& s, FaultProxy&) { s.KillServe(); },
                            [](ServerHarness& s, FaultProxy&) { s.StartServe(); }},
                      Fault{"ServerAnswers500", true,
                            [](ServerHarness&, FaultProxy& p) { p.SetMode(FaultProxy::Mode::Fail500); },
                            [](ServerHarness&, FaultProxy& p) { p.SetMode(FaultProxy::Mode::Pass); }}),
    [](const ::testing::TestParamInfo<Fault>& info) { return std::string(info.param.name); });

// Every answer 5 s late, from the first request to the last: the frames keep their pace all the same.
TEST(SlowServerTest, FramesStayOnTimeWhileEveryAnswerTakesFiveSeconds) {
    ServerHarness server({.workers = 1, .workerArgs = {"--no-human-checks"}});
    FaultProxy proxy(std::stoi(server.BaseUrl().substr(server.BaseUrl().rfind(':') + 1)));
    proxy.SetMode(FaultProxy::Mode::Slow);
    proxy.SetDelay(5);
    auto [token, player] = server.Player("Ann", 0);
    const auto t = server.Admin(
        {"create-tournament", "--name", "Practice", "--format", "practice", "--rules", MatchRules.dump()});
    ASSERT_TRUE(t.contains("id")) << t.dump() << server.Logs();
    TempFolder folder;
    SignedInFolder(folder.Path(), proxy.BaseUrl(), token, "Ann");
    ControlSession game(GameArgs(proxy.BaseUrl(), std::to_string(t["id"].get<int64_t>()), folder.Path()));

    // One frame per command, at 60 frames a second; only the step itself is timed.
    std::vector<double> frameMs;
    json s;
    const auto start = Clock::now();
    for (int64_t frame = 1; Clock::now() < start + std::chrono::seconds(150); ++frame) {
        const auto before = Clock::now();
        const json step = game.Step(1);
        frameMs.push_back(std::chrono::duration<double, std::milli>(Clock::now() - before).count());
        ASSERT_TRUE(step.is_object() && step["ok"] == true) << step.dump();
        std::this_thread::sleep_until(start + std::chrono::microseconds(frame * 1000000 / 60));
        if (frame % 30 != 0) continue;
        s = game.State();
        if (s["autoplay"]["done"] == true) break;
    }
    ASSERT_EQ(s["autoplay"]["done"], true) << s["platform"].dump();
    ASSERT_TRUE(s["platform"]["lastResult"].is_object()) << s["platform"].dump() << server.Logs();
    EXPECT_EQ(s["platform"]["lastResult"]["status"], "practice") << s["platform"].dump();
    EXPECT_GE(proxy.Delayed(), 5) << "sign-in, lobby, join, start and submit all waited";

    std::vector<double> sorted = frameMs;
    std::sort(sorted.begin(), sorted.end());
    const double longest = sorted.back();
    const double p99 = sorted[sorted.size() * 99 / 100];
    const auto late = std::count_if(sorted.begin(), sorted.end(), [](double ms) { return ms > 1000.0 / 60; });
    std::printf("slow server: %zu frames, longest %.2f ms, p99 %.2f ms, %ld over 16.7 ms\n", sorted.size(),
                longest, p99, static_cast<long>(late));
    RecordProperty("longestFrameMs", std::to_string(longest));
    // A frame that waited for an answer would take 5 s.
    EXPECT_LT(longest, 1000.0) << "a frame waited for the network";
}

}  // namespace
