#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/io/SqliteFile.h"

struct sqlite3;
struct sqlite3_stmt;

namespace tess {

class OwnerLock;

// One finished match as the lobby and results screens list it.
struct MatchResult {
    // Ranked: its score counts. AwaitingVerdict: submitted, counted as submitted until its replay
    // answers. Flagged: not ranked (a replay or a running score disagreed). Abandoned: it never got a
    // final score (flagged too, with `abandoned` saying why).
    enum class State { Ranked, AwaitingVerdict, Flagged, Abandoned };

    int64_t id = 0;
    uint64_t seed = 0;
    int finalScore = 0;
    bool flagged = false;
    std::string flagReason;
    std::string startedAt;
    std::string endedAt;
    State state = State::Ranked;
    std::string abandoned;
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
//           replayed_score, abandoned, log_base, owner)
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
    // Every write that the file refuses for now (full disk, I/O error, a lock held elsewhere: never waited
    // for) moves the store onto a copy in memory with that write, so nothing is lost; the file is tried
    // again at each later write, as each match begins and on closing.
    void AddRunningScore(int64_t matchId, int sequence, int score);
    // Marks the match; the first reason given is the one kept.
    void Flag(int64_t matchId, const std::string& reason);
    // Stored durably (synchronous commit) before it returns; the input log, when given, with it. A log
    // that goes on from the log of an earlier match of the same run names that match as its base and
    // holds only what follows that log (its closing "end" line left out). True once the final score is
    // durable (or the store is in memory by design); false while it waits in memory for the file.
    // The log is stored gzip-compressed (past a few kilobytes) and read back as text.
    bool FinishMatch(int64_t matchId, int finalScore, const std::string& endedAt,
                     std::optional<std::string_view> inputLog = std::nullopt, int64_t logBase = 0);
    // A match's whole input log, put together from its base logs; nothing when a part is missing.
    std::optional<std::string> InputLog(int64_t matchId);
    // True when the match's whole input log can be put together (its own part and every base stored).
    bool HasInputLog(int64_t matchId);
    void SetReplayedScore(int64_t matchId, int score);
    // Ends an unfinished match (matchId 0: every unfinished one whose copy of the game is gone; one
    // that another copy is playing now is left to it) as abandoned: flagged with the reason,
    // final score its last running score. Returns how many matches it ended.
    int Abandon(int64_t matchId, const std::string& reason, const std::string& endedAt);
    // Every recorded match, oldest first.
    std::vector<int64_t> MatchIds();
    // The recorded matches played with `seed`, oldest first.
    std::vector<int64_t> MatchesWithSeed(uint64_t seed);
    // Submitted matches whose replay has not given its verdict yet (the game ended while it ran): finished,
    // not abandoned, not flagged, with an input log and no replayed score. Oldest first, with their final
    // scores.
    std::vector<std::pair<int64_t, int>> AwaitingReplay();

    // Finished matches, newest first.
    std::vector<MatchResult> RecentResults(int count);
    // Best final score among finished matches that are not flagged; given a tournament's rules (as
    // recorded), among its matches only.
    std::optional<int> BestScore(const std::string* rules = nullptr);
    // Finished, unflagged matches with a final score above `score`, and all of them (of the tournament of
    // `rules` when given).
    int CountRankedAbove(int score, const std::string* rules = nullptr);
    int CountRanked(const std::string* rules = nullptr);
    // Without `withLog` the record's input log is left unread (it may be large).
    std::optional<MatchRecord> Load(int64_t matchId, bool withLog = true);

    const std::filesystem::path& File() const { return file_; }
    // True while nothing recorded reaches a file.
    bool InMemory() const { return inMemory_; }
    // When the file could not be written at the start, tries again (also done as each match begins and
    // on closing): if it can be written now, everything recorded in memory meanwhile is written into it,
    // in one transaction, and recording goes on there. Another copy of the game may have recorded
    // matches in the file meanwhile: those are kept, and this run's new matches are added after them
    // (taking the next free ids). True once records reach the file.
    bool RetrySaving();
    // The id a match handed out by this store has now: a match recorded while the store waited in memory
    // may have moved to another id when it reached the file. Every write takes the ids this store handed
    // out and follows them itself; reads take the ids the file has (those given here or listed by it).
    int64_t CurrentId(int64_t matchId) const;
    // The same when the game closes, now allowed to wait a moment for another process's lock.
    bool SaveBeforeClosing();
    // Why no new match can be recorded now: the file refuses writes (full disk, read-only, I/O error)
    // and a retry did not get through. Nothing while a lock held by another copy of the game is all that
    // stands in the way (its matches and these are merged once it lets go) or while records reach the
    // file.
    std::optional<std::string> WhyNothingCanBeRecorded();
    // Writes what still waits in memory to a file next to the records ("<file>.kept", or beside the
    // data folder when the folder takes no file), which the next opening stores; true once it is kept
    // (or nothing waits). Done on closing.
    bool KeepForNextStart();
    // Where the kept writes go (the first that takes them).
    std::vector<std::filesystem::path> KeptFiles() const;

private:
    struct Statements;
    // One write, kept while the store waits in memory so that it can be made again on the file.
    struct Op {
        enum class Kind { Begin, Running, Flag, Finish, Replayed, Abandon } kind;
        int64_t match = 0;  // Begin: the id it got
        int64_t logBase = 0;
        uint64_t seed = 0;
        int number = 0;  // running score sequence; final or replayed score
        int score = 0;   // running score
        std::string text;  // rules, flag or abandonment reason
        std::string time;  // started_at, ended_at
        std::optional<std::string> log;  // as stored: gzip when `logCompressed`, else the text
        bool logCompressed = false;
        std::string owner;  // Begin: the lock of the copy that plays it
    };

    MatchRecordStore(std::filesystem::path file, sqlite3* db, std::unique_ptr<Statements> statements,
                     bool inMemory);
    static SqliteSchema Schema(Statements* statements);
    static std::unique_ptr<MatchRecordStore> OpenCopyInMemory(sqlite3* source);
    static int Copy(sqlite3* from, sqlite3* to);
    // Makes `ops` again on `db`, following the ids of matches they begin; an SQLite result code.
    static int ApplyOps(Statements& st, sqlite3* db, const std::vector<Op>& ops,
                        std::map<int64_t, int64_t>& moved);
    // Sets the op's log to `text` as it is stored.
    static void PutLog(Op& op, std::string_view text);
    // A stored log column as text; nothing when it is a compressed log that does not decompress.
    static std::optional<std::string> ColumnLog(sqlite3_stmt* statement, int column);
    // Stores the writes an earlier run kept, if any, and removes their file.
    void StoreKept();
    // Runs one write on `db` with its statements; an SQLite result code. `durable`: a final score's commit
    // waits for the disk.
    static int Run(Statements& st, sqlite3* db, Op& op, bool durable);
    bool RetrySaving(int busyTimeoutMs);
    bool Waiting() const { return inMemory_ && returnsToFile_; }
    // Runs one write; when the file refuses it for now, moves onto a copy in memory and runs it there
    // (and keeps it, to be made again on the file later). The op's ids are followed first.
    bool Write(const char* what, Op& op);
    bool MoveToMemory(int code);
    void LogFailure(const char* what);
    // Unfinished matches that no running copy of the game plays.
    std::vector<int64_t> UnfinishedIds();
    // Walks a match's log back through its bases; `parts` (when given) gets each part, newest first.
    bool WalkLog(int64_t matchId, std::vector<std::string>* parts);

    std::filesystem::path file_;
    sqlite3* db_ = nullptr;
    std::unique_ptr<Statements> statements_;
    bool inMemory_ = false;
    bool returnsToFile_ = false;  // in memory because the file could not be written: go back once it can
    std::vector<Op> waiting_;     // the writes made in memory since, in order
    std::map<int64_t, int64_t> moved_;  // ids handed out in memory that became other ids in the file
    std::unique_ptr<OwnerLock> owner_;  // held while this copy has the records open
    std::string refusal_;               // why the file last refused a write
    int refusalCode_ = 0;
};

}  // namespace tess
