/*
 * Checks that a recorded match can be replayed to the same result, and that altered logs or
 * records are caught. Most tests start the game binary as a child process and judge it by its exit
 * code and the JSON lines on its standard output. The RecordedMatch tests share one match, played
 * before the first of them, and read its input log, trace and database; whatever they alter goes
 * into separate files. The last two tests work inside this process, on the order of events around
 * a submission and on the input log's own format.
 */
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <sys/wait.h>

#include "GameClient.h"
#include "app/Replay.h"
#include "match/Data.h"
#include "match/GameParam.h"
#include "platform/core/ServiceContext.h"
#include "platform/sdk/ScriptedTournamentPlatform.h"
#include "platform/sdk/TournamentPlatform.h"
#include "replay/InputLog.h"
#include "replay/TraceDigest.h"

namespace tess::test {
namespace {

namespace fs = std::filesystem;

// A code of -1 means there was no exit status: the pipe could not be opened or the process did not
// exit normally. No test expects -1, so a crash cannot pass for a failed verification, which is 1.
struct Outcome {
    int code = -1;
    std::string out;
};

// The game binary as a player's shell would start it.
Outcome Tessaroo(const std::string& args) {
    Outcome run;
    // The shell splits args, so callers pass them in shell syntax. Standard error is dropped
    // because callers parse the output as JSON lines.
    const std::string cmd = "BROWSER=true " + std::string(TESS_BINARY) + " " + args + " 2>/dev/null";
    FILE* pipe = popen(cmd.c_str(), "r");
    if (!pipe) return run;
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) run.out.append(buffer, n);
    // The output is read to its end first, so the child cannot block on a full pipe while pclose
    // waits for it.
    const int status = pclose(pipe);
    run.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

std::string ReadAll(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// A line that is not JSON makes parse throw, so stray text on the binary's standard output fails
// the calling test. Blank lines are skipped.
std::vector<nlohmann::json> JsonLines(const std::string& text) {
    std::vector<nlohmann::json> lines;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line))
        if (!line.empty()) lines.push_back(nlohmann::json::parse(line));
    return lines;
}

// Gives the score of the last submit event in the trace, or -1 if there is none, which the first
// test rules out by asking for a score above 0.
int SubmittedScore(const fs::path& trace) {
    int score = -1;
    for (const auto& j : JsonLines(ReadAll(trace)))
        if (j["type"] == "submit") score = j["score"];
    return score;
}

// One autoplayed local tournament match, recorded; without --seed, so its seed comes from the system.
class RecordedMatch : public ::testing::Test {
protected:
    // Runs once for the whole suite, so the tests must leave match.jsonl, trace.jsonl and
    // data/tournament.db as they are: another test may still need them, in whatever order they
    // run.
    static void SetUpTestSuite() {
        dir_ = new TempFolder;
        // The stream is a temporary, destroyed at the end of this statement, so the rules are
        // flushed and closed before the game starts.
        std::ofstream(Dir() / "rules.json") << R"({"time": 25, "trashes": 1, "shuffles": 1})";
        const Outcome run = Tessaroo("--headless --autoplay --data-dir " + (Dir() / "data").string() + " --rules " +
                                 (Dir() / "rules.json").string() + " --record " + Log().string() + " --trace " +
                                 Trace().string());
        ASSERT_EQ(run.code, 0) << run.out;
    }
    static void TearDownTestSuite() {
        delete dir_;
        dir_ = nullptr;
    }
    static fs::path Dir() { return dir_->Path(); }
    static fs::path Log() { return Dir() / "match.jsonl"; }
    static fs::path Trace() { return Dir() / "trace.jsonl"; }
    static fs::path Db() { return Dir() / "data" / "tournament.db"; }

    // A pointer, so that the folder exists only between suite setup and teardown and not from the
    // program's static initialisation on.
    static TempFolder* dir_;
};
TempFolder* RecordedMatch::dir_ = nullptr;

TEST_F(RecordedMatch, VerifyPrintsTheRecordedScoreAndTheTraceFingerprint) {
    const int score = SubmittedScore(Trace());
    ASSERT_GT(score, 0);
    const Outcome run = Tessaroo("--verify " + Log().string() + " --expect-score " + std::to_string(score));
    EXPECT_EQ(run.code, 0) << run.out;
    const auto lines = JsonLines(run.out);
    ASSERT_EQ(lines.size(), 1u) << run.out;
    const auto& j = lines[0];
    EXPECT_EQ(j["score"], score);
    EXPECT_EQ(j["endReason"], "No Time Left");
    EXPECT_TRUE(j["submitted"]);
    EXPECT_GT(j["placements"].get<int>(), 0);
    // The 25 is the time in rules.json, so the replay must have run for more than 1500 frames and
    // not stopped early.
    EXPECT_GT(j["frames"].get<int>(), 25 * 60);
    // The fingerprint is that of the trace file the recorded run wrote.
    EXPECT_EQ(j["traceSha256"], TraceDigest::Sha256Hex(ReadAll(Trace())));

    // The same intact log with an expectation 10 too high must exit with 1, which shows that the
    // zero above came from comparing the scores.
    EXPECT_EQ(Tessaroo("--verify " + Log().string() + " --expect-score " + std::to_string(score + 10)).code, 1);
}

TEST_F(RecordedMatch, ALogWithOnePointerEventChangedDoesNotVerify) {
    const int score = SubmittedScore(Trace());
    // The release of the first drag in the match, moved below the board: that piece goes back to the tray.
    std::vector<std::string> lines;
    {
        std::ifstream in(Log());
        for (std::string line; std::getline(in, line);) lines.push_back(line);
    }
    // The first release after a pointer move is the one changed. Requiring a move skips plain
    // clicks before it, whose release would not end a drag.
    bool sawMove = false, changed = false;
    for (std::string& line : lines) {
        auto j = nlohmann::json::parse(line);
        if (!j.contains("e")) continue;
        for (auto& e : j["e"]) {
            if (e["k"] != "p") continue;
            if (e["a"] == "move") sawMove = true;
            if (e["a"] == "up" && sawMove && !changed) {
                e["y"] = 40;
                changed = true;
            }
        }
        // Lines up to the changed one are written back from their parsed form; the break leaves
        // the rest as they were read, so only one event differs in content.
        line = j.dump();
        if (changed) break;
    }
    ASSERT_TRUE(changed);
    std::ofstream out(Dir() / "changed.jsonl");
    for (const auto& line : lines) out << line << '\n';
    // Closed before the binary runs, since buffered lines would otherwise be missing from the file
    // it reads.
    out.close();
    const Outcome run = Tessaroo("--verify " + (Dir() / "changed.jsonl").string() + " --expect-score " + std::to_string(score));
    EXPECT_EQ(run.code, 1) << run.out;
    ASSERT_EQ(JsonLines(run.out).size(), 1u);
    EXPECT_NE(JsonLines(run.out)[0]["score"], score);
}

TEST_F(RecordedMatch, ALogThatStopsMidMatchVerifiesAsAbandonedWithItsRunningScore) {
    // Cut the log 300 frames after the first placement: the match never ends.
    int cut = 0, running = 0;
    // Only the first placement sets the cut: one at frame 200 gives 500. With no placement the cut
    // stays 0 and the check below stops the test.
    for (const auto& j : JsonLines(ReadAll(Trace())))
        if (j["type"] == "placement" && cut == 0) cut = j["frame"].get<int>() + 300;
    ASSERT_GT(cut, 300);
    // Score events carry the running total, so the last one at or before the cut is the score the
    // replay should reach.
    for (const auto& j : JsonLines(ReadAll(Trace())))
        if (j["type"] == "score" && j["frame"].get<int>() <= cut) running = j["score"];
    std::ofstream out(Dir() / "cut.jsonl");
    for (const auto& j : JsonLines(ReadAll(Log()))) {
        // Drops the old end marker and the frames after the cut. Lines with neither key, such as
        // the match seed, are kept, as the replay needs them.
        if (j.contains("end") || (j.contains("f") && j["f"].get<int>() > cut)) continue;
        out << j.dump() << '\n';
    }
    // The new end marker tells the replay where to stop, and the frame count checked below must
    // equal it.
    out << nlohmann::json{{"end", cut}}.dump() << '\n';
    out.close();
    const Outcome run = Tessaroo("--verify " + (Dir() / "cut.jsonl").string());
    // Being abandoned is no failure in itself: without an expected score, the run still exits with
    // 0.
    EXPECT_EQ(run.code, 0) << run.out;
    const auto lines = JsonLines(run.out);
    ASSERT_EQ(lines.size(), 1u) << run.out;
    EXPECT_EQ(lines[0]["endReason"], "abandoned");
    EXPECT_FALSE(lines[0]["submitted"]);
    EXPECT_EQ(lines[0]["score"], running);
    EXPECT_EQ(lines[0]["frames"], cut);
}

TEST_F(RecordedMatch, TheSeedComesFromTheSystemAndTheRecordKeepsAReplayableLog) {
    sqlite3* db = nullptr;
    // Opened read-only because the other tests copy this same database.
    ASSERT_EQ(sqlite3_open_v2(Db().string().c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    sqlite3_stmt* s = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT seed, final_score, replayed_score, flagged, input_log FROM matches", -1,
                                 &s, nullptr),
              SQLITE_OK);
    ASSERT_EQ(sqlite3_step(s), SQLITE_ROW);
    // SQLite integers are signed 64-bit, so a seed of 2^63 or more comes back negative; the cast
    // restores the unsigned value that the log spells out.
    const auto seed = static_cast<uint64_t>(sqlite3_column_int64(s, 0));
    EXPECT_EQ(sqlite3_column_int(s, 1), SubmittedScore(Trace()));
    EXPECT_EQ(sqlite3_column_int(s, 2), SubmittedScore(Trace()));  // replayed on submission
    EXPECT_EQ(sqlite3_column_int(s, 3), 0);
    EXPECT_NE(sqlite3_column_type(s, 4), SQLITE_NULL);
    // The statement has to be finalized first, as sqlite3_close refuses to close a connection that
    // still has one.
    sqlite3_finalize(s);
    sqlite3_close(db);
    // Not the launch time in any unit a clock gives (the old seed was nanoseconds, cut to 48 bits).
    const auto now = static_cast<uint64_t>(std::chrono::system_clock::now().time_since_epoch().count());
    // Keeps the low 48 bits of the clock, to compare with a seed cut the same way. An hour is
    // 3.6e12 nanoseconds, ample for the time since the suite's setup.
    const uint64_t launch = now & 0xffffffffffffULL;
    const uint64_t hour = 3600ULL * 1000 * 1000 * 1000;
    // The first comparison guards the subtraction: with a seed above launch, the unsigned
    // difference would wrap to a huge number.
    EXPECT_FALSE(seed <= launch && launch - seed < hour) << seed;
    // The same one-hour window for a seed taken in whole seconds.
    EXPECT_FALSE(seed > now / 1000 / 1000 / 1000 - 3600 && seed <= now / 1000 / 1000 / 1000) << seed;
    // The recorded log names it, so the replay plays the same match.
    EXPECT_NE(ReadAll(Log()).find("{\"seed\":" + std::to_string(seed) + "}"), std::string::npos);
}

TEST_F(RecordedMatch, AuditListsAMatchWhoseSubmittedScoreWasAlteredAsFailing) {
    const fs::path data = Dir() / "audit";
    fs::create_directories(data);
    // Works on a copy, because the update further down would spoil the shared record.
    fs::copy_file(Db(), data / "tournament.db", fs::copy_options::overwrite_existing);
    // Audited in the tournament it was played in.
    Outcome clean =
        Tessaroo("--audit --data-dir " + data.string() + " --rules " + (Dir() / "rules.json").string());
    EXPECT_EQ(clean.code, 0) << clean.out;
    auto lines = JsonLines(clean.out);
    ASSERT_EQ(lines.size(), 1u) << clean.out;
    EXPECT_TRUE(lines[0]["ok"]);
    EXPECT_EQ(lines[0]["submittedScore"], lines[0]["replayedScore"]);

    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open((data / "tournament.db").string().c_str(), &db), SQLITE_OK);
    // Only the submitted score changes, not the log, so the replay still gives the old one and the
    // two must differ by exactly 500.
    ASSERT_EQ(sqlite3_exec(db, "UPDATE matches SET final_score = final_score + 500", nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(db);
    Outcome tampered =
        Tessaroo("--audit --data-dir " + data.string() + " --rules " + (Dir() / "rules.json").string());
    EXPECT_EQ(tampered.code, 1) << tampered.out;
    lines = JsonLines(tampered.out);
    ASSERT_EQ(lines.size(), 1u) << tampered.out;
    EXPECT_FALSE(lines[0]["ok"]);
    EXPECT_EQ(lines[0]["submittedScore"].get<int>(), lines[0]["replayedScore"].get<int>() + 500);
    EXPECT_FALSE(lines[0]["flags"].empty());
}

// What the records say is held against the log they keep and against the tournament's rules: each case
// changes the recorded match's copy one way and names the flag the audit must give, and which matches.
TEST_F(RecordedMatch, AuditComparesTheLogWithItsRecordAndTheTournament) {
    // Every column but the id, so that a copy of the row is a second record of the same match.
    const std::string columns =
        "rules, started_at, ended_at, final_score, flagged, flag_reason, input_log, replayed_score, "
        "abandoned, log_base, owner";
    // Gives the inserted match its own running scores. The recorded database holds a single match
    // with id 1, so the new row becomes 2. The seed is not among the columns above because each
    // insert selects its own.
    const std::string copyRunning =
        "INSERT INTO running_scores(match_id, sequence, score) SELECT 2, sequence, score FROM running_scores"
        " WHERE match_id = 1;";
    std::ofstream(Dir() / "harder.json") << R"({"time": 20, "trashes": 0, "shuffles": 0})";
    struct Case {
        const char* name;
        std::string sql;       // done to the copy of the records
        std::string rules;     // the tournament's rules file
        const char* flag;      // the start of the flag expected
        std::vector<bool> ok;  // per match
    };
    const std::string played = (Dir() / "rules.json").string();
    // Each case should break one comparison only. For the record whose time becomes 900, the audit
    // also uses rules with time 900, so record and tournament agree and just the log, still at 25,
    // stands out. An inserted match with another seed leaves the original sound, hence true then
    // false, while a log stored twice flags both matches.
    const Case cases[] = {
        {"played with easier rules than the tournament's",
         "",
         (Dir() / "harder.json").string(),
         "played with other rules than the tournament's: shuffles 1 (tournament 0), time 25 (tournament 20), "
         "trashes 1 (tournament 0)",
         {false}},
        {"the record's seed is not the log's",
         "UPDATE matches SET seed = seed + 1;",
         played,
         "the input log plays seed ",
         {false}},
        {"the record's rules are not the log's",
         "UPDATE matches SET rules = replace(rules, '\"time\":\"25\"', '\"time\":\"900\"');",
         (Dir() / "long.json").string(),
         "the input log plays other rules than the record's: time 25 (recorded 900)",
         {false}},
        {"a log with another seed inserted as a new record",
         "INSERT INTO matches(seed, " + columns + ") SELECT seed + 7, " + columns + " FROM matches;" +
             copyRunning,
         played,
         "the input log plays seed ",
         {true, false}},
        {"the same log stored twice",
         "INSERT INTO matches(seed, " + columns + ") SELECT seed, " + columns + " FROM matches;" +
             copyRunning,
         played,
         "the same input log is stored for match #",
         {false, false}},
    };
    // Needed only once the audits below run, so writing it after the table that names it is early
    // enough.
    std::ofstream(Dir() / "long.json") << R"({"time": 900, "trashes": 1, "shuffles": 1})";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path data = Dir() / "audit-compare";
        // Every case starts from a fresh copy, so changes do not add up; copy_file would also
        // throw if the earlier database were still there.
        fs::remove_all(data);
        fs::create_directories(data);
        fs::copy_file(Db(), data / "tournament.db");
        if (!c.sql.empty()) {
            sqlite3* db = nullptr;
            ASSERT_EQ(sqlite3_open((data / "tournament.db").string().c_str(), &db), SQLITE_OK);
            char* error = nullptr;
            // An expectation and not an assertion, so that after a failed statement the message is
            // still freed and the database closed.
            EXPECT_EQ(sqlite3_exec(db, c.sql.c_str(), nullptr, nullptr, &error), SQLITE_OK)
                << (error ? error : "");
            sqlite3_free(error);
            sqlite3_close(db);
        }
        const Outcome audit = Tessaroo("--audit --data-dir " + data.string() + " --rules " + c.rules);
        EXPECT_EQ(audit.code, 1) << audit.out;
        const auto lines = JsonLines(audit.out);
        // Must stop the test on a mismatch, since the loop below indexes the expected results by
        // output line.
        ASSERT_EQ(lines.size(), c.ok.size()) << audit.out;
        for (size_t i = 0; i < lines.size(); ++i) {
            SCOPED_TRACE("match " + std::to_string(i + 1));
            EXPECT_EQ(lines[i]["ok"].get<bool>(), c.ok[i]) << lines[i].dump();
            if (c.ok[i]) continue;
            // One flag beginning with the expected text is enough. Matching the start lets a case
            // leave out what varies, such as the seed after "plays seed ".
            bool named = false;
            for (const auto& flag : lines[i]["flags"])
                named = named || flag.get<std::string>().rfind(c.flag, 0) == 0;
            EXPECT_TRUE(named) << lines[i].dump();
            // The replay itself still agrees: it is the comparison that flags the match.
            EXPECT_EQ(lines[i]["submittedScore"], lines[i]["replayedScore"]);
        }
    }
}

// A checked run replays its own input log at the end; a clean run passes that in both modes.
TEST(CheckInvariantsTest, ACleanAutoplayedRunPassesItsChecksAndItsOwnReplay) {
    // The empty mode adds no option and stands for a tournament run. Each pass has its own folder,
    // so no records carry over from one to the next.
    for (const char* mode : {"--dev", ""}) {
        SCOPED_TRACE(*mode ? mode : "tournament");
        TempFolder dir;
        std::ofstream(dir / "rules.json") << R"({"time": 15})";
        const Outcome run = Tessaroo(std::string("--headless --autoplay --check-invariants --seed 5 ") + mode +
                                     " --rules " + (dir / "rules.json").string() + " --data-dir " +
                                     dir.Path().string());
        EXPECT_EQ(run.code, 0) << run.out;
    }
}

// Records the order of what the game did around a submission.
class SpyPlatform : public ScriptedTournamentPlatform {
public:
    void SubmitFinalScore(int score) override {
        // Looks at the trace before passing the score on: a submit event already there means the
        // game announced the submission before the platform had it.
        for (const auto& line : Trace::Captured())
            if (line.find("\"type\":\"submit\"") != std::string::npos) tracedBeforeStore = true;
        ScriptedTournamentPlatform::SubmitFinalScore(score);
    }
    bool tracedBeforeStore = false;
};

TEST(SubmitTest, TheSubmissionIsTracedOnlyOnceThePlatformHasTheScore) {
    ServiceContext::ResetStatics();
    TempDir dir;
    GameClient c(dir.Path(), true);
    ASSERT_NO_FATAL_FAILURE(c.PlayADevMatchToGameOver());
    auto spy = std::make_unique<SpyPlatform>();
    // Ownership moves to the installed platform below, so this plain pointer is kept for reading
    // the results and is valid only while that platform exists.
    SpyPlatform* platform = spy.get();
    platform->inProgress = true;
    TournamentPlatform::Install(std::move(spy));
    c.Seconds(1.6);
    c.Click("submit");
    ASSERT_EQ(platform->submittedScores.size(), 1u);
    EXPECT_GT(platform->submittedScores[0], 0);
    EXPECT_FALSE(platform->tracedBeforeStore);
    // Without this, the flag would also stay false if the submission were never traced at all.
    EXPECT_EQ(c.TraceCount("submit"), 1);
}

TEST(InputLogTest, MatchSeedsAndAnInMemoryLogReadBack) {
    InputLog log;
    InputLog::Header h;
    h.seed = 3;
    log.OpenInMemory(h);
    InputEvent down{InputEvent::Kind::Pointer, InputAction::Down, 0, {1, 2}, "", {}};
    log.RecordFrame(4, {down}, {});
    // Lies 615 below the largest 64-bit value: too big for a signed integer, and a double would
    // round it to 2^64, so it reads back equal only if kept as an unsigned integer.
    log.RecordMatchSeed(18446744073709551000ULL);
    log.RecordFrame(9, {}, {false});
    // Taken mid-frame: that frame's input goes in before the end.
    const std::string text = log.Snapshot(12, InputLog::FrameLine(12, {down}, {}));
    std::istringstream in(text);
    std::string error;
    auto back = InputLog::Parse(in, "memory", error);
    ASSERT_TRUE(back) << error;
    // Holds just the recorded match seed; the header's seed of 3 is not counted among them.
    EXPECT_EQ(back->MatchSeeds(), std::vector<uint64_t>{18446744073709551000ULL});
    // The end is the frame given to Snapshot, though the last frame recorded was 9.
    EXPECT_EQ(back->LastFrame(), 12);
    ASSERT_NE(back->FrameFor(4), nullptr);
    ASSERT_NE(back->FrameFor(9), nullptr);
    EXPECT_EQ(back->FrameFor(9)->app, std::vector<bool>{false});
    ASSERT_NE(back->FrameFor(12), nullptr);
    EXPECT_EQ(back->FrameFor(12)->events.size(), 1u);
    // Recording goes on after a snapshot.
    log.RecordFrame(20, {down}, {});
    std::istringstream later(log.Snapshot(21));
    auto more = InputLog::Parse(later, "memory", error);
    ASSERT_TRUE(more) << error;
    EXPECT_NE(more->FrameFor(20), nullptr);
    // The line handed to the first snapshot went into that text only. Frame 12 was never recorded,
    // so the log itself must not contain it.
    EXPECT_EQ(more->FrameFor(12), nullptr);
}

}  // namespace
}  // namespace tess::test
