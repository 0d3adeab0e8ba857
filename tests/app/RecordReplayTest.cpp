#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "ChildProcess.h"
#include "GameClient.h"
#include "match/Data.h"
#include "match/GameParam.h"
#include "platform/core/ServiceContext.h"
#include "platform/sdk/RulesFile.h"
#include "replay/InputLog.h"

namespace tess::test {
namespace {

namespace fs = std::filesystem;

std::string ReadAll(const fs::path& file) {
    std::ifstream in(file);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

std::vector<std::string> Lines(const fs::path& file) {
    std::vector<std::string> lines;
    std::ifstream in(file);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

nlohmann::json HeaderOf(const fs::path& log) {
    auto lines = Lines(log);
    return lines.empty() ? nlohmann::json() : nlohmann::json::parse(lines.front());
}

std::vector<fs::path> Entries(const fs::path& dir) {
    std::vector<fs::path> out;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(dir, ec)) out.push_back(e.path());
    return out;
}

class RecordReplayTest : public ::testing::Test {
protected:
    void SetUp() override { ServiceContext::ResetStatics(); }
    void TearDown() override { Data::ResetProcessState(); }

    // Through Home and the lobby into the first match; the tutorial of a first match is closed.
    static void EnterLocalMatch(GameClient& c) {
        c.Seconds(2.2);
        ASSERT_EQ(c.Scene(), "Home");
        c.Click("play");
        c.Click("lobby_play");
        c.Step(1);
        ASSERT_EQ(c.Scene(), "GamePlay");
    }
    Options Recording(bool dev, std::optional<std::string> rules = std::nullopt) {
        Options o = GameClient::MakeOptions(dir.Path() / "data", dev, 11, std::move(rules));
        o.record = (dir / "run.jsonl").string();
        return o;
    }
    Options Replaying() {
        Options o;
        o.replay = (dir / "run.jsonl").string();
        return o;
    }
    // Replays run.jsonl to its end; the state there and the trace it wrote.
    std::pair<nlohmann::json, std::vector<std::string>> Replay() {
        ServiceContext::ResetStatics();
        GameClient r(Replaying());
        r.Step(int(Options::MaxFrames));  // stops at the recorded end
        return {r.State(), Trace::Captured()};
    }

    TempDir dir;
};

// The header holds the rules as the run played them, read once within the limits of any rules file;
// a file that breaks them plays the built-in rules live, and so in the replay.
TEST_F(RecordReplayTest, RulesFilesBeyondTheLimitsRecordTheBuiltInRulesWithoutCrashing) {
    struct Case {
        const char* name;
        std::string text;
    };
    const auto nested = [](size_t depth) {
        return R"({"time":)" + std::string(depth, '[') + std::string(depth, ']') + "}";
    };
    const Case cases[] = {
        {"too large and deep", nested(300'000)},
        {"deep within the size", nested(5'000)},
        {"too large", R"({"time": 10, "note": ")" + std::string(70'000, 'x') + "\"}"},
    };
    const auto defaults = nlohmann::json(RulesFile::Defaults());
    for (const Case& c : cases) {
        const fs::path rules = dir / "rules.json", log = dir / "cli.jsonl";
        dir.Write("rules.json", c.text);
        const std::string cmd = std::string(TESS_BINARY) + " --headless --dev --frames 5 --data-dir " +
                                (dir / "data").string() + " --rules " + rules.string() + " --record " +
                                log.string() + " > /dev/null 2>&1";
        EXPECT_EQ(std::system(cmd.c_str()), 0) << c.name;
        const nlohmann::json recorded = HeaderOf(log)["rules"];
        EXPECT_TRUE(recorded == defaults) << c.name << ": " << recorded.dump().substr(0, 200);
    }
}

TEST_F(RecordReplayTest, AReplayPlaysTheRulesTheRecordedMatchPlayed) {
    struct Case {
        const char* name;
        std::string rules;
        int time;
    };
    const Case cases[] = {
        {"a rules file", R"({"time": 30, "trashes": "1"})", 30},
        // Over the size limit only with its spaces: the old header dumped it compactly, under the limit.
        {"an oversized rules file", R"({"time": 10,)" + std::string(70'000, ' ') + R"("trashes": 1})", 120},
    };
    for (const Case& c : cases) {
        dir.Write("rules.json", c.rules);
        nlohmann::json live;
        {
            GameClient c2(Recording(false, (dir / "rules.json").string()));
            EnterLocalMatch(c2);
            live = c2.State();
            c2.Step(30);
        }
        EXPECT_EQ(live["timeLeft"], c.time) << c.name;
        auto [replayed, trace] = Replay();
        EXPECT_EQ(replayed["scene"], "GamePlay") << c.name;
        EXPECT_EQ(replayed["timeLeft"], c.time) << c.name;
        EXPECT_EQ(replayed["trashesLeft"], live["trashesLeft"]) << c.name;
    }
}

// A pause and a resume with no frame between them: behaviours saw both (the pause panel opened), so
// the replay must see both too.
TEST_F(RecordReplayTest, APauseAndResumeBetweenTwoFramesReplayAsPlayed) {
    nlohmann::json live;
    std::vector<std::string> liveTrace;
    {
        GameClient c(Recording(true));
        c.Seconds(2.2);
        c.Click("play");
        c.Step(2);
        ASSERT_EQ(c.Scene(), "GamePlay");
        c.CloseTutorialAndWaitForTheTray();
        ASSERT_TRUE(c.PlaceAnyPiece());
        c.Step(10);
        EXPECT_TRUE(c.Send({{"cmd", "app"}, {"action", "pause"}})["ok"]);
        EXPECT_TRUE(c.Send({{"cmd", "app"}, {"action", "resume"}})["ok"]);
        c.Seconds(3);
        live = c.State();
        // And once more after the last frame: no frame follows, but behaviours saw it all the same.
        c.Send({{"cmd", "app"}, {"action", "resume"}});
        c.Send({{"cmd", "app"}, {"action", "pause"}});
        liveTrace = Trace::Captured();
    }
    ASSERT_TRUE(live["pause"]["visible"]) << "coming back leaves the pause panel open";
    auto [replayed, trace] = Replay();
    EXPECT_EQ(replayed["pause"], live["pause"]);
    EXPECT_EQ(replayed["timeLeft"], live["timeLeft"]);
    EXPECT_EQ(trace, liveTrace);
}

// The replay's folder is made fresh and private: a link planted where a predictable name would be
// leads nowhere, and nothing is left once the replay is over.
TEST_F(RecordReplayTest, TheReplaySandboxIsPrivateAndGoesWithTheReplay) {
    dir.Write("rules.json", R"({"time": 30})");
    {
        GameClient c(Recording(false, (dir / "rules.json").string()));
        c.Step(5);
    }
    const fs::path tmp = dir / "tmp", victim = dir / "victim";
    fs::create_directories(tmp);
    fs::create_directories(victim);
    fs::create_directory_symlink(victim, tmp / ("tessaroo-replay-" + std::to_string(::getpid())));
    struct TmpDirFor {
        explicit TmpDirFor(const fs::path& dir) {
            if (const char* old = std::getenv("TMPDIR")) saved = old;
            ::setenv("TMPDIR", dir.c_str(), 1);
        }
        ~TmpDirFor() {
            if (saved) ::setenv("TMPDIR", saved->c_str(), 1);
            else ::unsetenv("TMPDIR");
        }
        std::optional<std::string> saved;
    };
    {
        TmpDirFor during(tmp);
        GameClient r(Replaying());
        r.Step(3);
        std::vector<fs::path> made;
        for (const fs::path& p : Entries(tmp))
            if (!fs::is_symlink(p)) made.push_back(p);
        ASSERT_EQ(made.size(), 1u);
        struct stat st {};
        ASSERT_EQ(::lstat(made[0].c_str(), &st), 0);
        EXPECT_TRUE(S_ISDIR(st.st_mode));
        EXPECT_EQ(st.st_mode & 0777, 0700u);
    }
    EXPECT_TRUE(Entries(victim).empty()) << "nothing is written through the planted link";
    fs::remove(tmp / ("tessaroo-replay-" + std::to_string(::getpid())));
    EXPECT_TRUE(Entries(tmp).empty());
}

// The whole process: a stop signal or a client that went away ends the run after the frame in
// progress, with the recording finished and the sandbox gone, and a status that says what happened.
TEST_F(RecordReplayTest, SignalsAndAVanishedClientEndTheRunCleanly) {
    const fs::path tmp = dir / "tmp";
    fs::create_directories(tmp);
    {
        GameClient c(Recording(true));
        c.Step(40);
    }
    const std::string replayed = (dir / "run.jsonl").string();
    struct Case {
        const char* name;
        std::vector<std::string> args;
        bool closeOutput;  // else SIGTERM
        int status;
    };
    const std::string bin = TESS_BINARY, data = (dir / "data").string(), out = (dir / "out.jsonl").string();
    const Case cases[] = {
        {"SIGTERM while recording", {bin, "--control", "--dev", "--data-dir", data, "--record", out}, false, 143},
        {"SIGTERM while replaying", {bin, "--control", "--replay", replayed, "--record", out}, false, 143},
        {"client gone while recording", {bin, "--control", "--dev", "--data-dir", data, "--record", out}, true, 0},
    };
    for (const Case& c : cases) {
        fs::remove(out);
        ChildProcess child(c.args, {{"TMPDIR", tmp.string()}});
        ASSERT_TRUE(child.Started());
        ASSERT_TRUE(child.Send(R"({"cmd":"step","frames":5})"));
        auto answer = child.ReadLine();
        ASSERT_TRUE(answer) << c.name;
        EXPECT_EQ(nlohmann::json::parse(*answer)["frame"], 5) << c.name;
        if (c.closeOutput) {
            child.CloseOutput();
            child.Send(R"({"cmd":"step","frames":2})");  // answered to nobody
            child.Send(R"({"cmd":"step","frames":2})");
        } else {
            child.Signal(SIGTERM);
        }
        const int status = child.Wait();
        ASSERT_TRUE(WIFEXITED(status)) << c.name << ": killed by signal " << WTERMSIG(status);
        EXPECT_EQ(WEXITSTATUS(status), c.status) << c.name;
        auto lines = Lines(out);
        ASSERT_FALSE(lines.empty()) << c.name;
        EXPECT_EQ(lines.back(), c.closeOutput ? R"({"end":7})" : R"({"end":5})") << c.name;
        EXPECT_TRUE(Entries(tmp).empty()) << c.name << ": " << (Entries(tmp).empty() ? "" : Entries(tmp)[0].string());
    }
}

// A log that cannot be replayed says so in one line that names the line and the field.
TEST_F(RecordReplayTest, ABadReplayLogStopsWithOneLineNamingTheLineAndField) {
    const std::string header = R"({"tessaroo":"input-log","version":1,"seed":1,"dev":true,"fps":60})";
    struct Case {
        std::string text;
        std::string message;
    };
    const Case cases[] = {
        {R"({"tessaroo":["input-log"],"version":1,"seed":1,"dev":true,"fps":60})", ":1: not a Tessaroo input log"},
        {header + "\n" + R"({"f":3,"e":[{"k":"g","q":[0,0,"z",1]}]})", ":2: bad input event 1: field \"q\""},
        {header + "\n" + R"({"end":9000000000000000000})", ":2: field \"end\""},
    };
    for (const Case& c : cases) {
        dir.Write("bad.jsonl", c.text);
        const fs::path err = dir / "err.txt";
        // The time limit only stops a run that would never end (the fault this guards against).
        const std::string cmd = "timeout 120 " + std::string(TESS_BINARY) + " --headless --replay " + (dir / "bad.jsonl").string() +
                                " > /dev/null 2> " + err.string();
        const int status = std::system(cmd.c_str());
        ASSERT_TRUE(WIFEXITED(status)) << c.text;
        EXPECT_EQ(WEXITSTATUS(status), 1) << c.text;
        auto lines = Lines(err);
        ASSERT_EQ(lines.size(), 1u) << ReadAll(err);
        EXPECT_NE(lines[0].find("bad.jsonl" + c.message), std::string::npos) << lines[0];
    }
}

// The player's match history is outside the log, yet it names the match ("Local Tournament #3"): the
// replay names it as the live run did, and tells the same story byte for byte; a replay that records
// writes the log it played.
TEST_F(RecordReplayTest, AReplayNamesTheMatchesAsTheLiveRunDidWhateverTheHistoryBefore) {
    for (int earlier = 0; earlier < 2; ++earlier) {  // two matches of earlier runs, left midway
        Options o = GameClient::MakeOptions(dir.Path(), false, 20 + earlier, std::nullopt);
        GameClient c(o);
        EnterLocalMatch(c);
    }
    ServiceContext::ResetStatics();
    Options o = GameClient::MakeOptions(dir.Path(), false, 30, std::nullopt);
    o.record = (dir / "run.jsonl").string();
    std::vector<std::string> live;
    {
        GameClient c(o);
        EnterLocalMatch(c);
        c.CloseTutorialAndWaitForTheTray();
        ASSERT_TRUE(c.PlaceAnyPiece());
        c.Seconds(2);
        live = Trace::Captured();
    }
    bool named = false;
    for (const std::string& line : live)
        named = named || line.find(R"("name":"Local Tournament #3")") != std::string::npos;
    ASSERT_TRUE(named) << "the live run does not name its match #3: the case is not set up";

    const fs::path again = dir / "again.jsonl";
    const std::string cmd = std::string(TESS_BINARY) + " --headless --replay " + *o.record + " --trace " +
                            (dir / "replayed.jsonl").string() + " --record " + again.string() +
                            " > /dev/null 2>&1";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    const std::vector<std::string> replayed = Lines(dir / "replayed.jsonl");
    ASSERT_EQ(replayed.size(), live.size());
    for (size_t i = 0; i < live.size(); ++i) ASSERT_EQ(replayed[i], live[i]) << "trace line " << i + 1;
    const std::vector<std::string> recorded = Lines(*o.record), rerecorded = Lines(again);
    ASSERT_EQ(rerecorded.size(), recorded.size());
    for (size_t i = 1; i < recorded.size(); ++i)
        EXPECT_EQ(rerecorded[i], recorded[i]) << "log line " << i + 1;
}

// A replay records what it plays: each stored run's input, recorded again by today's build, comes out
// byte for byte as stored (the header aside, whose rules are written out in full since).
TEST_F(RecordReplayTest, ReRecordingAStoredRunWritesItsFrameLinesByteForByte) {
    const char* source = std::getenv("TESS_SOURCE_DIR");
    ASSERT_NE(source, nullptr) << "run through ctest (TESS_SOURCE_DIR names the source tree)";
    int runs = 0;
    for (const auto& entry : fs::directory_iterator(fs::path(source) / "tests" / "golden")) {
        if (!entry.path().filename().string().ends_with(".input.jsonl")) continue;
        SCOPED_TRACE(entry.path().filename().string());
        ++runs;
        const fs::path out = dir / "again.jsonl";
        const std::string cmd = std::string(TESS_BINARY) + " --headless --replay " + entry.path().string() +
                                " --record " + out.string() + " > /dev/null 2>&1";
        ASSERT_EQ(std::system(cmd.c_str()), 0);
        std::vector<std::string> stored = Lines(entry.path()), again = Lines(out);
        ASSERT_GT(stored.size(), 10u);
        ASSERT_EQ(again.size(), stored.size());
        for (size_t i = 1; i < stored.size(); ++i) ASSERT_EQ(again[i], stored[i]) << "line " << i + 1;
    }
    EXPECT_GE(runs, 3);
}

// A headless replay's process ends without taking its scenes apart: what it writes must still be
// whole (its summary line through a pipe, the trace, a recording of it) and its private folder gone.
TEST_F(RecordReplayTest, AHeadlessReplayEndsWithItsFilesWholeAndNothingLeftBehind) {
    const char* source = std::getenv("TESS_SOURCE_DIR");
    ASSERT_NE(source, nullptr) << "run through ctest (TESS_SOURCE_DIR names the source tree)";
    const fs::path golden = fs::path(source) / "tests" / "golden";
    const fs::path tmp = dir / "tmp", trace = dir / "trace.jsonl", again = dir / "again.jsonl",
                   out = dir / "out.txt";
    fs::create_directories(tmp);
    const std::string cmd = "TMPDIR=" + tmp.string() + " " + std::string(TESS_BINARY) + " --headless --replay " +
                            (golden / "tournament-seed11.input.jsonl").string() + " --trace " + trace.string() +
                            " --record " + again.string() + " 2>/dev/null | cat > " + out.string();
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    EXPECT_EQ(ReadAll(trace), ReadAll(golden / "tournament-seed11.trace.jsonl"));
    const std::vector<std::string> stored = Lines(golden / "tournament-seed11.input.jsonl"), recorded = Lines(again);
    ASSERT_EQ(recorded.size(), stored.size());
    EXPECT_EQ(recorded.back(), stored.back());
    EXPECT_TRUE(ReadAll(out).starts_with("tessaroo: ")) << ReadAll(out);
    EXPECT_TRUE(Entries(tmp).empty()) << "the replay's private folder goes with it";
}

}  // namespace
}  // namespace tess::test
