#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "GameClient.h"
#include "match/Data.h"
#include "match/GameParam.h"
#include "platform/core/ServiceContext.h"

namespace tess::test {
namespace {

// The whole binary, as a shell runs it: exit codes and the one message that says why.
class CommandLineTest : public ::testing::Test {
protected:
    struct Result {
        int code = -1;
        std::string errors;
    };
    // The env text goes in front of the binary, so it can be a wrapper command such as "env -u
    // DISPLAY" as well as assignments. The redirection truncates the error file, so each result
    // holds the messages of its own run alone.
    Result Run(const std::string& args, const std::string& env = "") {
        const std::string err = (dir / "stderr.txt").string();
        const std::string cmd = env + " " + std::string(TESS_BINARY) + " " + args + " > /dev/null 2> " + err;
        const int status = std::system(cmd.c_str());
        Result r;
        // A death by signal is folded into the shell's convention: signal 11 becomes 139, which
        // matches none of the codes expected below.
        r.code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        std::ifstream in(err);
        std::stringstream s;
        s << in.rdbuf();
        r.errors = s.str();
        return r;
    }
    TempDir dir;
};

TEST_F(CommandLineTest, ExitCodesSayWhatWentWrong) {
    const std::string data = " --data-dir " + dir.Path().string();
    const std::string missing = (dir / "no-such-folder").string();
    dir.Write("log.jsonl", "");  // a replay plays the id its log holds
    const std::string log = (dir / "log.jsonl").string();
    struct Case {
        std::string args;
        std::string env;
        int code;
        const char* message;
    };
    const Case cases[] = {
        {"--help", "", 0, ""},
        {"--no-such-option", "", 2, "no-such-option"},
        {"--frames -3", "", 2, "frames"},
        {"--fps 0", "", 2, "fps"},
        {"--headless --dev --frames 10 --at-frame 50 --screenshot " + (dir / "s.png").string(), "", 2,
         "--at-frame 50 is beyond --frames 10"},
        {"--headless --dev --frames 3 --record " + missing + "/r.jsonl" + data, "", 1,
         "cannot write the input log"},
        {"--headless --dev --frames 3 --trace " + missing + "/t.jsonl" + data, "", 1,
         "cannot write the trace"},
        {"--headless --dev --frames 3 --screenshot " + missing + "/s.png" + data, "", 1,
         "cannot write the screenshot"},
        {"--dev --frames 3" + data, "env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER", 1,
         "no window could be opened"},
        {"--headless --dev --frames 3" + data, "", 0, ""},
        {"--version", "", 0, ""},
        // A match ticket's id is 1 to 64 of A-Z, a-z, 0-9, _ and -, and only a tournament run has one.
        {"--headless --frames 3 --match-id T-1_x" + data, "", 0, ""},
        {"--headless --frames 3 --match-id " + std::string(64, 'a') + data, "", 0, ""},
        {"--headless --frames 3 --match-id " + std::string(65, 'a') + data, "", 2, "--match-id"},
        {"--headless --frames 3 --match-id ''" + data, "", 2, "--match-id"},
        {"--headless --frames 3 --match-id 'a b'" + data, "", 2, "--match-id"},
        {"--headless --frames 3 --match-id ../etc" + data, "", 2, "--match-id"},
        {"--headless --frames 3 --match-id 'x;y'" + data, "", 2, "--match-id"},
        {"--headless --dev --frames 3 --match-id T1" + data, "", 2, "cannot be used with --dev"},
        {"--headless --replay " + log + " --match-id T1", "", 2, "cannot be used with --replay"},
        {"--verify " + log + " --match-id T1", "", 2, "cannot be used with --verify"},
        // An empty data folder would be the real one; a frame to show needs a picture to show it in;
        // a seed is a whole number from 0.
        {"--headless --dev --frames 3 --data-dir ''", "", 2, "--data-dir"},
        {"--headless --dev --frames 3 --at-frame 2" + data, "", 2, "--at-frame"},
        {"--headless --dev --frames 3 --seed -1" + data, "", 2, "--seed"},
        {"--headless --dev --frames 3 --seed 1.5" + data, "", 2, "--seed"},
        {"--headless --dev --autoplay --frames 3 --autoplay-seed -1" + data, "", 2, "--autoplay-seed"},
        {"--fuzz -1 --dev" + data, "", 2, "--fuzz"},
        {"--headless --dev --frames 3 --seed 0" + data, "", 0, ""},
        {"--headless --dev --frames 3 --seed 18446744073709551615" + data, "", 0, ""},
    };
    for (const Case& c : cases) {
        Result r = Run(c.args, c.env);
        EXPECT_EQ(r.code, c.code) << c.args << "\n" << r.errors;
        EXPECT_NE(r.errors.find(c.message), std::string::npos) << c.args << "\n" << r.errors;
        // A usage error says so in one line, no help text after it.
        if (c.code == 2) {
            EXPECT_LE(std::count(r.errors.begin(), r.errors.end(), '\n'), 2) << c.args << "\n" << r.errors;
        }
    }
    EXPECT_FALSE(std::filesystem::exists(dir / "s.png"));
}

// --help says what each exit code means, and --version names the game's version.
TEST_F(CommandLineTest, HelpListsTheExitCodesAndVersionNamesTheGame) {
    auto output = [&](const std::string& args) {
        const std::string out = (dir / "stdout.txt").string();
        EXPECT_EQ(std::system((std::string(TESS_BINARY) + " " + args + " > " + out + " 2>&1").c_str()), 0)
            << args;
        std::ifstream in(out);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    };
    const std::string help = output("--help");
    for (const char* code : {"0 ", "1 ", "2 ", "3 ", "128 + N"})
        EXPECT_NE(help.find(std::string("\n  ") + code), std::string::npos) << code << "\n" << help;
    EXPECT_NE(help.find("Exit codes"), std::string::npos) << help;
    EXPECT_EQ(output("--version"), std::string("tessaroo ") + TESS_PROJECT_VERSION + "\n");
}

// An output that loses what is written to it (a full disk, a reader that went away) fails the run at
// its end, with one line naming it: a truncated input log does not replay.
TEST_F(CommandLineTest, AnOutputThatLosesItsWritesFailsTheRun) {
    const std::string data = " --data-dir " + dir.Path().string();
    const std::string autoplay = "--headless --autoplay --dev --seed 3 --frames 400" + data;
    struct Case {
        std::string args;
        const char* message;
    };
    const Case cases[] = {
        {autoplay + " --record /dev/full", "could not write the whole input log /dev/full"},
        {autoplay + " --trace /dev/full", "could not write the whole trace /dev/full"},
        {autoplay + " --record " + (dir / "ok.jsonl").string() + " --trace /dev/full", "trace /dev/full"},
    };
    for (const Case& c : cases) {
        Result r = Run(c.args);
        EXPECT_EQ(r.code, 1) << c.args << "\n" << r.errors;
        EXPECT_NE(r.errors.find(c.message), std::string::npos) << c.args << "\n" << r.errors;
    }

    // A trace into a pipe whose reader stops after two lines.
    const std::string code = (dir / "code.txt").string();
    const std::string cmd = "( " + std::string(TESS_BINARY) + " " + autoplay + " --trace /dev/stdout 2> " +
                            (dir / "stderr.txt").string() + "; echo $? > " + code +
                            " ) | head -2 > /dev/null";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    std::ifstream in(code);
    int status = -1;
    in >> status;
    EXPECT_EQ(status, 1);
    std::ifstream err(dir / "stderr.txt");
    std::stringstream errors;
    errors << err.rdbuf();
    EXPECT_NE(errors.str().find("could not write the whole trace /dev/stdout"), std::string::npos)
        << errors.str();

    // Written whole, the same run succeeds.
    Result fine =
        Run(autoplay + " --record " + (dir / "r.jsonl").string() + " --trace " + (dir / "t.jsonl").string());
    EXPECT_EQ(fine.code, 0) << fine.errors;
}

// Development matches have no platform to hand them rules; --rules reaches them all the same.
TEST_F(CommandLineTest, RulesApplyToDevelopmentMatchesToo) {
    ServiceContext::ResetStatics();
    dir.Write("rules.json", R"({"time": 45, "trashes": 1, "shuffles": 0})");
    Options o = GameClient::MakeOptions(dir.Path(), true, 7, (dir / "rules.json").string());
    o.record = (dir / "dev.jsonl").string();
    {
        GameClient c(o);
        c.Seconds(2.2);
        c.Click("play");
        c.Step(2);
        ASSERT_EQ(c.Scene(), "GamePlay");
        auto state = c.State();
        EXPECT_EQ(state["timeLeft"], 45);
        EXPECT_EQ(state["trashesLeft"], 1);
        EXPECT_EQ(state["shufflesLeft"], 0);
    }
    // Its replay plays the same rules.
    ServiceContext::ResetStatics();
    Options r;
    r.replay = o.record;
    {
        GameClient c(r);
        c.Step(int(Options::MaxFrames));
        EXPECT_EQ(c.Scene(), "GamePlay");
        EXPECT_EQ(c.State()["timeLeft"], 45);
    }
    ServiceContext::ResetStatics();
}

// Standard error carries warnings and errors; the info lines (the rules of each match, ...) only with -v.
TEST_F(CommandLineTest, InfoLinesOnlyWithVerbose) {
    const std::string data = " --data-dir " + dir.Path().string();
    const std::string log = (dir / "run.jsonl").string();
    ASSERT_EQ(Run("--headless --dev --frames 120 --record " + log + data).code, 0);
    struct Case {
        std::string args;
        bool info;
    };
    const Case cases[] = {
        {"--headless --dev --frames 120" + data, false},
        {"--verify " + log, false},
        {"--fuzz 3 --fuzz-count 1 --fuzz-matches 1 --dev", false},
        {"--headless --dev --frames 120 -v" + data, true},
        {"--verify " + log + " -v", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        const Result r = Run(c.args);
        EXPECT_EQ(r.code, 0) << r.errors;
        EXPECT_EQ(r.errors.find("[info]") != std::string::npos, c.info) << r.errors;
    }
}

// The line every drag movement logs (about 3,400 a match) is a debug line: not with -v, only at the debug
// level; the levels above it keep their lines.
TEST_F(CommandLineTest, ThePerMoveLineOnlyAtTheDebugLevel) {
    const std::string match = "--headless --autoplay --dev --seed 4 --frames 900 --data-dir " + dir.Path().string();
    struct Case {
        std::string args;
        bool info;
        bool moves;
    };
    const Case cases[] = {
        {match, false, false},
        {match + " -v", true, false},
        {match + " --log-level info", true, false},
        {match + " --log-level warning", false, false},
        {match + " --log-level debug", true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        const Result r = Run(c.args);
        EXPECT_EQ(r.code, 0) << r.errors.substr(0, 2000);
        EXPECT_EQ(r.errors.find("[info] ") != std::string::npos, c.info) << r.errors.substr(0, 2000);
        const bool spotLines = r.errors.find("spot (") != std::string::npos;
        EXPECT_EQ(spotLines, c.moves) << r.errors.substr(0, 2000);
        if (c.moves) {
            EXPECT_NE(r.errors.find("[debug] spot ("), std::string::npos);
        }
    }
    const Result bad = Run(match + " --log-level loud");
    EXPECT_EQ(bad.code, 2) << bad.errors;
}

}  // namespace
}  // namespace tess::test
