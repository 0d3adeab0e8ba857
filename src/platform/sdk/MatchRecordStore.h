#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/io/SqliteFile.h"

struct sqlite3;
struct sqlite3_stmt;

namespace tess {

// One finished match as the lobby and results screens list it.
struct MatchResult {
    int64_t id = 0;
    uint64_t seed = 0;
    int finalScore = 0;
    bool flagged = false;
    std::string flagReason;
    std::string startedAt;
    std::string endedAt;
};

// Everything recorded about one match.
struct MatchRecord {
    int64_t id = 0;
    uint64_t seed = 0;
    std::string rulesJson;
    std::string startedAt;
    std::optional<std::string> endedAt;
    std::optional<int> finalScore;
    bool flagged = false;
    std::optional<std::string> flagReason;
    std::vector<int> runningScores;  // in the order reported
    std::optional<std::string> inputLog;  // the whole input log that replays the match, up to its submission
    std::optional<int> replayedScore;     // what that replay scored when the match was submitted
    std::optional<std::string> abandoned; // why the match never got a final score
};

// The local platform's record of every match, in SQLite (WAL; one commit per call, every statement
// prepared once with bound parameters):
//   matches(id, seed, rules, started_at, ended_at, final_score, flagged, flag_reason, input_log,
//           replayed_score, abandoned, log_base)
//   running_scores(match_id, sequence, score)
// Files of earlier layouts (without the last columns) are brought up to date when opened.
// Seeds are stored as the 64-bit pattern of the unsigned seed. Times are ISO-8601 UTC text.
class MatchRecordStore {
public:
    static constexpr const char* FileName = "tournament.db";

    // Never throws and always returns a working store. A file that is not a match database (garbage,
    // another program's database, a damaged one) is renamed to <name>.corrupt-<n>, an error is logged
    // and a fresh file is started. A file that cannot be written now (read-only, full disk, I/O error,
    // locked) is left exactly as it is: the store works on a copy of what could be read, in memory, and
    // new matches are recorded for this run only.
    static std::unique_ptr<MatchRecordStore> Open(const std::filesystem::path& file);
    static std::unique_ptr<MatchRecordStore> OpenInMemory();
    ~MatchRecordStore();
    MatchRecordStore(const MatchRecordStore&) = delete;
    MatchRecordStore& operator=(const MatchRecordStore&) = delete;

    // The new match's id; 0 when it could not be recorded (logged).
    int64_t BeginMatch(uint64_t seed, const std::string& rulesJson, const std::string& startedAt);
    void AddRunningScore(int64_t matchId, int sequence, int score);
    // Marks the match; the first reason given is the one kept.
    void Flag(int64_t matchId, const std::string& reason);
    // Stored durably (synchronous commit) before it returns; the input log, when given, with it. A log
    // that goes on from the log of an earlier match of the same run names that match as its base and
    // holds only what follows that log (its closing "end" line left out).
    void FinishMatch(int64_t matchId, int finalScore, const std::string& endedAt,
                     const std::optional<std::string>& inputLog = std::nullopt, int64_t logBase = 0);
    // A match's whole input log, put together from its base logs; nothing when a part is missing.
    std::optional<std::string> InputLog(int64_t matchId);
    void SetReplayedScore(int64_t matchId, int score);
    // Ends an unfinished match (matchId 0: every unfinished one) as abandoned: flagged with the reason,
    // final score its last running score. Returns how many matches it ended.
    int Abandon(int64_t matchId, const std::string& reason, const std::string& endedAt);
    // Every recorded match, oldest first.
    std::vector<int64_t> MatchIds();

    // Finished matches, newest first.
    std::vector<MatchResult> RecentResults(int count);
    // Best final score among finished matches that are not flagged.
    std::optional<int> BestScore();
    // Finished, unflagged matches with a final score above `score`, and all of them.
    int CountRankedAbove(int score);
    int CountRanked();
    std::optional<MatchRecord> Load(int64_t matchId);

    const std::filesystem::path& File() const { return file_; }
    // True while nothing recorded reaches a file.
    bool InMemory() const { return inMemory_; }
    // When the file could not be written at the start, tries again (also done as each match begins and
    // on closing): if it can be written now and nobody changed it meanwhile, everything recorded in
    // memory goes into it and recording goes on there. True once records reach the file.
    bool RetrySaving();

private:
    struct Statements;

    MatchRecordStore(std::filesystem::path file, sqlite3* db, std::unique_ptr<Statements> statements,
                     bool inMemory);
    static SqliteSchema Schema(Statements* statements);
    static std::unique_ptr<MatchRecordStore> OpenCopyInMemory(sqlite3* source);
    static int Copy(sqlite3* from, sqlite3* to);
    static std::string Serialize(sqlite3* db);
    bool RetrySaving(int busyTimeoutMs);
    void LogFailure(const char* what);

    std::filesystem::path file_;
    sqlite3* db_ = nullptr;
    std::unique_ptr<Statements> statements_;
    bool inMemory_ = false;
    std::string baseline_;  // the file as it was copied into memory, while it cannot be written
};

}  // namespace tess
