// The server's screens as a player meets them: a headless game driven through the control protocol's
// pointer, key and text commands only (taps where the state says the buttons are), against a real
// server. With TESS_REMOTE_SCREENSHOTS=DIR each screen is also written there as a PNG.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <thread>

#include "platform/io/DataFolder.h"
#include "platform/io/SqlitePreferencesStore.h"
#include "platform/remote/RemoteTournamentPlatform.h"
#include "server/support/ServerHarness.h"
#include "support/TempFolder.h"

// Drives a spawned game process through two pipes, one JSON command line out and one JSON answer
// line back. Command is the single channel; State, Step and the tap, key and text helpers are
// built on it, and WaitFor alternates stepping with reading the state until a condition holds. The
// tests tap at coordinates taken from that state, and turn to the server harness for what the
// player cannot do: crediting a balance, playing the opponent, stopping the server. The harness
// has to be up before the game starts, because the game gets the server's address on its command
// line.
extern char** environ;

using namespace tess::test;
using nlohmann::json;

namespace {

// A game process under --control: one command line in, one answer line out.
class ControlledGame {
public:
    // Both pipes are close-on-exec, so the child keeps only the ends that dup2 puts on its stdin
    // and stdout (dup2 clears the flag on the copy). If the child inherited the parent's writing
    // end, closing to_ would never give it an end of file.
    ControlledGame(const std::string& server, const std::filesystem::path& dataDir) {
        int in[2], out[2];
        if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
        posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
        // Standard output carries the answers, so diagnostics go to a file of their own, which Log
        // reads back for failure messages. The data folder has to exist already.
        const std::string log = (dataDir / "game.log").string();
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, log.c_str(), O_WRONLY | O_CREAT | O_APPEND,
                                         0644);
        std::vector<std::string> args = {
            ServerHarness::GameBinary(), "--control", "--server", server, "--data-dir", dataDir.string()};
        // argv holds pointers into args, so args must stay alive and unchanged until the spawn
        // returns. The null pointer at the end marks the length.
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        const int rc = posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ);
        // The parent drops the child's ends whether or not the spawn worked. With its own copy of
        // out[1] still open, the getline in Command would block forever after the game died
        // instead of seeing the end of the output.
        posix_spawn_file_actions_destroy(&actions);
        ::close(in[0]);
        ::close(out[1]);
        if (rc != 0) throw std::runtime_error("cannot start the game");
        to_ = ::fdopen(in[1], "w");
        from_ = ::fdopen(out[0], "r");
    }
    // Asks the game to quit and closes the pipes, then reaps it. With WNOHANG, waitpid gives 0
    // while the child still runs: such a child gets two seconds, then SIGKILL and a blocking wait,
    // so neither a hung game nor a zombie outlives the test.
    ~ControlledGame() {
        if (to_) {
            std::fputs("{\"cmd\":\"quit\"}\n", to_);
            std::fclose(to_);
        }
        if (from_) std::fclose(from_);
        int st = 0;
        if (::waitpid(pid_, &st, WNOHANG) == 0) {
            std::this_thread::sleep_for(std::chrono::seconds(2));
            if (::waitpid(pid_, &st, WNOHANG) == 0) {
                ::kill(pid_, SIGKILL);
                ::waitpid(pid_, &st, 0);
            }
        }
    }

    // Strictly one answer is read per command, so questions and answers stay paired; a call blocks
    // until the game writes a newline or closes its output.
    json Command(const json& cmd) {
        const std::string line = cmd.dump() + "\n";
        std::fputs(line.c_str(), to_);
        // A stream over a pipe is fully buffered: without the flush the command could stay in this
        // process while both sides wait for each other.
        std::fflush(to_);
        char* buf = nullptr;
        size_t size = 0;
        const ssize_t n = ::getline(&buf, &size, from_);
        std::string answer = n > 0 ? std::string(buf, static_cast<size_t>(n)) : std::string();
        std::free(buf);
        // With exceptions off, an empty or malformed answer becomes a discarded json value instead
        // of a throw, which is what a dead game yields here.
        return json::parse(answer, nullptr, false);
    }
    json State() { return Command({{"cmd", "state"}}); }
    void Step(int frames) { Command({{"cmd", "step"}, {"frames", frames}}); }
    // A button that is present but not interactable counts as absent. The result is a copy, so it
    // stays usable after the state is replaced.
    static std::optional<json> Button(const json& state, const std::string& name) {
        for (const auto& b : state["buttons"])
            if (b["name"] == name && b["interactable"] == true) return b;
        return std::nullopt;
    }
    // The frame between down and up puts the press and the release in different frames; the last
    // one lets the game act on the release.
    void TapAt(double x, double y) {
        Command({{"cmd", "pointer"}, {"action", "down"}, {"x", x}, {"y", y}});
        Step(1);
        Command({{"cmd", "pointer"}, {"action", "up"}, {"x", x}, {"y", y}});
        Step(1);
    }
    // A tap on the named button once it takes one (false if it does not within the wait).
    bool Tap(const std::string& name, double seconds = 20) {
        // WaitFor returns its last state even when time ran out, so the button is looked up again
        // to tell success from timeout. The coordinates come from that same state.
        const json state = WaitFor([&](const json& s) { return Button(s, name).has_value(); }, seconds);
        const auto b = Button(state, name);
        if (!b) return false;
        TapAt((*b)["x"].get<double>(), (*b)["y"].get<double>());
        return true;
    }
    // Unlike a tap, the press and release are both sent before the single frame is stepped.
    void Key(const std::string& key) {
        Command({{"cmd", "key"}, {"action", "down"}, {"key", key}});
        Command({{"cmd", "key"}, {"action", "up"}, {"key", key}});
        Step(1);
    }
    // Hands back the answer to the text command, not to the step, so that a caller can check its
    // "ok".
    json Type(const std::string& text) {
        json answer = Command({{"cmd", "text"}, {"text", text}});
        Step(1);
        return answer;
    }
    // Steps at about the wall clock's pace (the server compares a match's game time with its own clock)
    // until the state satisfies `done` or the wait is over; the last state.
    json WaitFor(const std::function<bool(const json&)>& done, double seconds) {
        // Two frames per 33 ms come to about 60 a second. The condition is tested at least once,
        // even with a wait of zero, and callers must check the returned state themselves, since a
        // timeout looks the same as success.
        const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        json state = State();
        while (!done(state) && std::chrono::steady_clock::now() < until) {
            Step(2);
            std::this_thread::sleep_for(std::chrono::milliseconds(33));
            state = State();
        }
        return state;
    }
    // An unset and an empty variable both turn screenshots off. A failed one is recorded with
    // EXPECT, so the rest of the test still runs.
    void Screenshot(const std::string& name) {
        const char* dir = std::getenv("TESS_REMOTE_SCREENSHOTS");
        if (!dir || !*dir) return;
        const json answer =
            Command({{"cmd", "screenshot"}, {"path", std::string(dir) + "/" + name + ".png"}});
        EXPECT_EQ(answer["ok"], true) << answer.dump();
    }

private:
    pid_t pid_ = -1;
    // These own the parent's pipe ends: fclose in the destructor closes the descriptors too.
    FILE* to_ = nullptr;
    FILE* from_ = nullptr;
};

bool OnScreen(const json& s, const char* screen) {
    return s["platform"]["screen"] == screen;
}

// A log that cannot be opened gives an empty string, so this can be used freely in failure
// messages.
std::string Log(const std::filesystem::path& folder) {
    std::ifstream in(folder / "game.log");
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Waits until the server's clock has run at least the match's game time since the ticket.
void WaitOutGameTime(std::chrono::steady_clock::time_point ticket, double gameSeconds) {
    // The 300 ms are a margin on top: 6.2 seconds of game time wait until 6500 ms after the
    // ticket. If that moment has passed, the call returns at once.
    std::this_thread::sleep_until(ticket +
                                  std::chrono::milliseconds(static_cast<int64_t>(gameSeconds * 1000) + 300));
}

TEST(RemoteScreensTest, AGuestMadeByTapsJoinsADuelPlaysItAndSeesTheOutcome) {
    // Taps from a test are no person's: the pointer-timing checks are off.
    ServerHarness server({.workers = 1, .workerArgs = {"--no-human-checks"}});
    auto [bobToken, bob] = server.Player("Bob", 1000);
    // The same rules go to the tournament and later to RecordAutoplay, so that the opponent's
    // recorded game matches the one the server set up.
    const json rules = {{"time", 6}};
    const auto t = server.Admin({"create-tournament", "--name", "Daily duel", "--format", "head_to_head",
                                 "--fee", "100", "--house-share", "1000", "--rules", rules.dump()});
    ASSERT_TRUE(t.contains("id")) << t.dump() << server.Logs();
    const std::string tid = std::to_string(t["id"].get<int64_t>());
    server.Admin({"create-tournament", "--name", "Warm-up", "--format", "practice", "--fee", "0"});

    TempFolder folder;
    ControlledGame game(server.BaseUrl(), folder.Path());
    ASSERT_TRUE(game.Tap("play")) << Log(folder.Path());

    // The first visit asks for a name, offering one: this player types its own.
    json s = game.WaitFor([](const json& s) { return OnScreen(s, "sign_in"); }, 20);
    ASSERT_TRUE(OnScreen(s, "sign_in")) << s["platform"].dump();
    ASSERT_EQ(s["platform"]["fields"].size(), 1u) << "only the name until a password is asked for";
    // A copy, because s is overwritten below while the field's position and length are still
    // needed.
    const json name = s["platform"]["fields"][0];
    EXPECT_EQ(name["name"], "remote_name");
    EXPECT_NE(name["text"], "") << "prefilled, so that one tap makes a guest";
    game.Screenshot("1-sign-in");
    // The tap gives the field the focus; then one backspace for each character of the prefilled
    // name empties it before typing.
    game.TapAt(name["x"].get<double>(), name["y"].get<double>());
    for (int i = 0; i < name["length"].get<int>(); ++i) game.Key("backspace");
    EXPECT_EQ(game.Type("Tess\x07")["ok"], true);
    s = game.State();
    EXPECT_EQ(s["platform"]["fields"][0]["text"], "Tess") << "no control character gets in";
    EXPECT_EQ(s["platform"]["fields"][0]["focused"], true);
    ASSERT_TRUE(game.Tap("remote_guest"));

    s = game.WaitFor([](const json& s) { return OnScreen(s, "lobby") && s["platform"]["player"] == "Tess"; },
                     20);
    ASSERT_EQ(s["platform"]["player"], "Tess") << s["platform"].dump() << Log(folder.Path());
    EXPECT_FALSE(ControlledGame::Button(s, "joining_confirm"));
    // Starts at -1 so that an exit code that was never filled in fails the check. The credit
    // happens on the server, so the lobby is refreshed to fetch the new balance.
    int code = -1;
    server.Admin({"credit", "Tess", "1000"}, &code);
    ASSERT_EQ(code, 0);
    ASSERT_TRUE(game.Tap("lobby_refresh"));
    s = game.WaitFor([](const json& s) { return s["platform"]["balance"] == 1000; }, 20);
    ASSERT_EQ(s["platform"]["balance"], 1000) << s["platform"].dump();
    game.Step(30);  // the rows settle
    game.Screenshot("2-lobby");

    ASSERT_TRUE(game.Tap("lobby_tournament_" + tid));
    s = game.WaitFor([](const json& s) { return OnScreen(s, "joining"); }, 10);
    ASSERT_TRUE(OnScreen(s, "joining"));
    game.Step(10);
    game.Screenshot("3-joining");
    // Confirming plays at once.
    ASSERT_TRUE(game.Tap("joining_confirm"));
    s = game.WaitFor(
        [](const json& s) { return s["scene"] == "GamePlay" && s["platform"]["matchInProgress"] == true; },
        20);
    ASSERT_EQ(s["platform"]["matchInProgress"], true) << s["platform"].dump() << Log(folder.Path());
    // Kept to check at the end that the result shown belongs to this very match.
    const int64_t match = s["platform"]["matchId"].get<int64_t>();

    // The match ends from the pause panel (past the tutorial a first match may open with) and goes in
    // from the game-over screen.
    s = game.WaitFor(
        [](const json& s) {
            return ControlledGame::Button(s, "pause") || ControlledGame::Button(s, "tutorial_close");
        },
        30);
    if (ControlledGame::Button(s, "tutorial_close")) {
        ASSERT_TRUE(game.Tap("tutorial_close"));
    }
    ASSERT_TRUE(game.Tap("pause", 30)) << game.State()["buttons"].dump();
    ASSERT_TRUE(game.Tap("pause_end"));
    ASSERT_TRUE(game.Tap("pause_end_confirm"));
    ASSERT_TRUE(game.Tap("submit", 30));
    s = game.WaitFor([](const json& s) { return OnScreen(s, "results"); }, 20);
    ASSERT_TRUE(OnScreen(s, "results")) << s["platform"].dump();
    s = game.WaitFor(
        [](const json& s) { return s["platform"]["submission"]["phase"] == "waiting_for_opponent"; }, 60);
    ASSERT_EQ(s["platform"]["submission"]["phase"], "waiting_for_opponent")
        << s["platform"].dump() << server.Logs();
    EXPECT_EQ(s["platform"]["submission"]["headline"], "Waiting for your opponent");
    EXPECT_EQ(s["platform"]["outbox"], 0);
    game.Step(10);
    game.Screenshot("4-waiting");

    // The opponent plays the same seed.
    const auto join = server.Post("/v1/tournaments/" + tid + "/join", {{"clientKey", "bob-1"}}, bobToken);
    ASSERT_EQ(join.status, 200) << join.raw;
    EXPECT_EQ(join.body["opponent"]["name"], "Tess");
    const std::string b = std::to_string(join.body["match"].get<int64_t>());
    const auto start = server.Post("/v1/matches/" + b + "/start", json::object(), bobToken);
    // Taken after the response has arrived, so the wait counted from here can only err on the long
    // side.
    const auto ticket = std::chrono::steady_clock::now();
    ASSERT_EQ(start.status, 200) << start.raw;
    const auto played =
        RecordAutoplay(start.body["seed"].get<uint64_t>(), rules, b, {"--autoplay-seed", "3"});
    WaitOutGameTime(ticket, played.matchSeconds);
    ASSERT_EQ(server
                  .Post("/v1/matches/" + b + "/submit",
                        SubmitBody(start.body["ticket"], played.score, played.log), bobToken)
                  .status,
              202);

    // The 202 only says that the submission was accepted; the outcome appears once it has been
    // processed, hence the long wait.
    s = game.WaitFor([](const json& s) { return s["platform"]["submission"]["phase"] == "outcome"; }, 90);
    ASSERT_EQ(s["platform"]["submission"]["phase"], "outcome") << s["platform"].dump() << server.Logs();
    const std::string headline = s["platform"]["submission"]["headline"];
    // Only the part with the opponent's score is checked, for example "against Bob (1200)" for a
    // score of 1200, so the test does not depend on who wins.
    EXPECT_NE(headline.find("against Bob (" + std::to_string(played.score) + ")"), std::string::npos)
        << headline;
    EXPECT_EQ(s["platform"]["lastResult"]["match"], match);
    game.Step(10);
    game.Screenshot("5-result");
    EXPECT_TRUE(game.Tap("results_lobby"));
    s = game.WaitFor([](const json& s) { return OnScreen(s, "lobby") && s["platform"]["fault"].is_null(); },
                     20);
    EXPECT_TRUE(OnScreen(s, "lobby"));

    const auto check = server.Admin({"check"}, &code);
    EXPECT_EQ(code, 0) << check.dump();
}

// No match is played here, so the harness runs without workers.
TEST(RemoteScreensTest, AStoppedServerShowsOnTheLobbyWithRetryThatWorksOnceItIsBack) {
    ServerHarness server({.workers = 0});
    auto [token, player] = server.Player("Ann", 500);
    TempFolder folder;
    {
        // A stored token and name let the game skip the sign-in screen. Both keys are made from
        // the server's URL, so the game must be started with the same one; the store is
        // checkpointed and let go of before the game opens that folder.
        auto prefs = tess::SqlitePreferencesStore::Open(tess::DataFolder::PreferencesFile(folder.Path()));
        prefs->SetString(tess::RemoteTournamentPlatform::TokenKey(server.BaseUrl()), token);
        prefs->SetString(tess::RemoteTournamentPlatform::NameKey(server.BaseUrl()), "Ann");
        prefs->Checkpoint();
    }
    ControlledGame game(server.BaseUrl(), folder.Path());
    ASSERT_TRUE(game.Tap("play")) << Log(folder.Path());
    json s = game.WaitFor([](const json& s) { return s["platform"]["balance"] == 500; }, 20);
    ASSERT_EQ(s["platform"]["balance"], 500) << s["platform"].dump();

    server.KillServe();
    // The lobby is already loaded, so a refresh is needed to make the game send a request that
    // fails.
    ASSERT_TRUE(game.Tap("lobby_refresh"));
    s = game.WaitFor([](const json& s) { return ControlledGame::Button(s, "remote_retry").has_value(); }, 20);
    ASSERT_TRUE(ControlledGame::Button(s, "remote_retry")) << s["platform"].dump();
    EXPECT_EQ(s["platform"]["fault"], "The server cannot be reached. Check your connection and try again.");
    game.Step(10);
    game.Screenshot("6-lobby-fault");

    // The running game keeps the address it was started with, so the restarted server has to
    // answer there.
    server.StartServe();
    ASSERT_TRUE(game.Tap("remote_retry"));
    // A cleared fault alone is not enough: the player must be known again too before the balance
    // is compared.
    s = game.WaitFor(
        [](const json& s) { return s["platform"]["fault"].is_null() && !s["platform"]["player"].is_null(); },
        20);
    EXPECT_TRUE(s["platform"]["fault"].is_null()) << s["platform"].dump();
    EXPECT_FALSE(ControlledGame::Button(s, "remote_retry"));
    EXPECT_EQ(s["platform"]["balance"], 500);
}

}  // namespace
