/*
 * Runs the built game program as a child process and checks how a match ticket travels from the
 * command line into the input log and out through --verify. The suite records its match once; the
 * tests read that log and trace and write changed copies under other names. Tessaroo runs a
 * command and keeps its exit code and standard output, OneJsonLine parses the verifier's report,
 * and JsonLines and WriteLines load and save the logs.
 */
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "support/TempFolder.h"

namespace tess::test {
namespace {

namespace fs = std::filesystem;

struct Outcome {
    // Stays -1 when the pipe could not be opened or the command did not exit normally.
    int code = -1;
    std::string out;
};

Outcome Tessaroo(const std::string& args) {
    Outcome run;
    // BROWSER names the command true, which does nothing, so a launcher that honours the variable
    // opens no page. Dropping stderr leaves only standard output to parse.
    const std::string cmd = "BROWSER=true " + std::string(TESS_BINARY) + " " + args + " 2>/dev/null";
    FILE* pipe = popen(cmd.c_str(), "r");
    if (!pipe) return run;
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) run.out.append(buffer, n);
    // pclose returns a wait status, not the exit code; WEXITSTATUS holds only after a normal exit.
    const int status = pclose(pipe);
    run.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

std::vector<nlohmann::json> JsonLines(const fs::path& file) {
    std::vector<nlohmann::json> lines;
    std::ifstream in(file);
    for (std::string line; std::getline(in, line);)
        if (!line.empty()) lines.push_back(nlohmann::json::parse(line));
    return lines;
}

nlohmann::json OneJsonLine(const Outcome& run) {
    std::istringstream in(run.out);
    std::string line, extra;
    std::getline(in, line);
    EXPECT_FALSE(std::getline(in, extra)) << run.out;
    // Parsing with exceptions off turns bad text into a discarded value instead of a throw, and
    // is_object() is false for it.
    return nlohmann::json::parse(line, nullptr, false);
}

void WriteLines(const fs::path& file, const std::vector<nlohmann::json>& lines) {
    std::ofstream out(file);
    for (const auto& j : lines) out << j.dump() << '\n';
}

// One autoplayed ten-second local tournament match, recorded under a server's match ticket.
class MatchTicketTest : public ::testing::Test {
protected:
    static constexpr const char* Ticket = "T-42_ticket";

    // Runs once before the tests. They share this log, so a test that changes it must write its
    // copy to another file.
    static void SetUpTestSuite() {
        dir_ = new TempFolder;
        std::ofstream(Dir() / "rules.json") << R"({"time": 10})";
        const Outcome run =
            Tessaroo("--headless --autoplay --seed 4 --match-id " + std::string(Ticket) + " --data-dir " +
                     (Dir() / "data").string() + " --rules " + (Dir() / "rules.json").string() +
                     " --record " + Log().string() + " --trace " + Trace().string());
        ASSERT_EQ(run.code, 0) << run.out;
    }
    static void TearDownTestSuite() {
        delete dir_;
        dir_ = nullptr;
    }
    static fs::path Dir() { return dir_->Path(); }
    static fs::path Log() { return Dir() / "match.jsonl"; }
    static fs::path Trace() { return Dir() / "trace.jsonl"; }
    // The frame of the first trace event of this type.
    static int64_t TraceFrame(const std::string& type) {
        for (const auto& j : JsonLines(Trace()))
            if (j["type"] == type) return j["frame"];
        return -1;
    }

    static TempFolder* dir_;
};
TempFolder* MatchTicketTest::dir_ = nullptr;

TEST_F(MatchTicketTest, VerifyReportsTheHeaderAndTheMatchAsItWasPlayed) {
    const std::vector<nlohmann::json> log = JsonLines(Log());
    EXPECT_EQ(log.front()["matchId"], Ticket);
    EXPECT_EQ(log.front()["game"], TESS_PROJECT_VERSION);
    const nlohmann::json j = OneJsonLine(Tessaroo("--verify " + Log().string()));
    ASSERT_TRUE(j.is_object());
    for (const char* key : {"score", "endReason", "submitted", "frames", "placements", "linesCleared",
                            "matches", "submittedScores", "runningScoreWentDown", "traceSha256"})
        EXPECT_TRUE(j.contains(key)) << key;
    EXPECT_EQ(j["matchId"], Ticket);
    EXPECT_EQ(j["game"], TESS_PROJECT_VERSION);
    EXPECT_EQ(j["verifierGame"], TESS_PROJECT_VERSION);
    EXPECT_EQ(j["dev"], false);
    EXPECT_EQ(j["fps"], 60.0);
    // The match's own seed line, and the rules file over the built-in rules, as whole numbers.
    nlohmann::json seedLine;
    // The seed has a line to itself, told apart from the header by being its only field.
    for (const auto& line : log)
        if (line.size() == 1 && line.contains("seed")) seedLine = line["seed"];
    // Also fails when no seed line was found, as the value is then null.
    ASSERT_TRUE(seedLine.is_number_unsigned());
    EXPECT_EQ(j["seed"], seedLine);
    // Only time comes from the file; the other values are the built-in ones.
    EXPECT_EQ(j["rules"], nlohmann::json::parse(R"({"time": 10, "trashes": 2, "shuffles": 2, "bombs": 0,
        "score_selected_dot": 10, "score_selected_dot_bonus": 10, "score_additional_dot": 10})"));

    // The match runs from the platform's announcement to the submission, and lasts its countdown at least.
    const int64_t begin = TraceFrame("match"), submit = TraceFrame("submit");
    ASSERT_GT(begin, 0);
    ASSERT_GT(submit, begin);
    EXPECT_EQ(j["matchStartFrame"], begin);
    EXPECT_EQ(j["submitFrame"], submit);
    EXPECT_EQ(j["matchFrames"], submit - begin);
    // Frames over frames per second gives seconds: at 60 a second, 600 frames make exactly the 10
    // of the rules file.
    EXPECT_GE(j["matchFrames"].get<double>() / j["fps"].get<double>(), 10.0);
    EXPECT_LT(j["submitFrame"].get<int64_t>(), j["frames"].get<int64_t>());

    // Every primary press of the match (the bot presses with the mouse) and every piece it picked up:
    // this bot's drags all land, on the board or the trash, or come back after the clock ran out.
    int presses = 0;
    // Both end frames count. The test for "f" comes first because the seed line, for one, has no
    // frame.
    for (const auto& line : log)
        if (line.contains("f") && line["f"] >= begin && line["f"] <= submit)
            for (const auto& e : line.value("e", nlohmann::json::array()))
                if (e["k"] == "p" && e["a"] == "down") ++presses;
    // A set, so a piece seen in several events counts once.
    std::set<int> picked;
    for (const auto& event : JsonLines(Trace()))
        if (event["type"] == "placement" || event["type"] == "trash" || event["type"] == "lateDrop")
            picked.insert(event["piece"].get<int>());
    const nlohmann::json& pointer = j["pointer"];
    EXPECT_EQ(pointer["press"]["count"], presses);
    EXPECT_EQ(pointer["reaction"]["count"], picked.size());
    EXPECT_GE(picked.size(), size_t(j["placements"].get<int>()));
    for (const char* kind : {"reaction", "press"})
        for (const char* key : {"mean", "median", "p10", "min", "max", "stdev"})
            EXPECT_TRUE(pointer[kind][key].is_number()) << kind << "." << key;
}

TEST_F(MatchTicketTest, TheTicketSurvivesAReRecordingAndALogWithoutOneStillVerifies) {
    const fs::path again = Dir() / "again.jsonl";
    // Replaying while recording writes a new log, and the ticket must pass from the old header
    // into it.
    ASSERT_EQ(Tessaroo("--headless --replay " + Log().string() + " --record " + again.string()).code, 0);
    EXPECT_EQ(JsonLines(again).front()["matchId"], Ticket);

    // A log from before the header named the game and the ticket.
    std::vector<nlohmann::json> lines = JsonLines(Log());
    lines.front().erase("game");
    lines.front().erase("matchId");
    const fs::path old = Dir() / "old.jsonl";
    WriteLines(old, lines);
    // The two logs differ only in their headers, so score, trace hash and pointer figures must not
    // move.
    const nlohmann::json was = OneJsonLine(Tessaroo("--verify " + Log().string()));
    const nlohmann::json now = OneJsonLine(Tessaroo("--verify " + old.string()));
    EXPECT_EQ(now["game"], nullptr);
    EXPECT_EQ(now["matchId"], nullptr);
    EXPECT_EQ(now["score"], was["score"]);
    EXPECT_EQ(now["traceSha256"], was["traceSha256"]);
    EXPECT_EQ(now["pointer"], was["pointer"]);
}

TEST_F(MatchTicketTest, AHeaderWithABadTicketOrVersionIsRefusedNamingTheLineAndField) {
    struct Case {
        const char* field;
        nlohmann::json value;
        const char* named;
    };
    // The ticket cases try a space, slashes, a number and an empty string. In the last case the
    // dev flag is changed, yet the error names matchId, because the ticket is what a development
    // run may not carry.
    const Case cases[] = {
        {"matchId", "T 42", "matchId"}, {"matchId", "T-42/../x", "matchId"}, {"matchId", 42, "matchId"},
        {"matchId", "", "matchId"},     {"game", "0.1.0;x", "game"},         {"game", 1, "game"},
        {"dev", true, "matchId"},  // a development run with a ticket
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.field) + " " + c.value.dump());
        std::vector<nlohmann::json> lines = JsonLines(Log());
        // Only one header field changes from a log that verifies, so the refusal can be put down
        // to it.
        lines.front()[c.field] = c.value;
        const fs::path bad = Dir() / "bad.jsonl";
        WriteLines(bad, lines);
        const Outcome run = Tessaroo("--verify " + bad.string());
        EXPECT_EQ(run.code, 1);
        const nlohmann::json j = OneJsonLine(run);
        ASSERT_TRUE(j.contains("error")) << run.out;
        // The header is the first line of the file, hence the :1: after the path.
        EXPECT_NE(
            j["error"].get<std::string>().find(bad.string() + ":1: bad header: field \"" + c.named + "\""),
            std::string::npos)
            << j["error"];
    }
}

}  // namespace
}  // namespace tess::test
