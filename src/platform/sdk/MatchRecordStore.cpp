#include "platform/sdk/MatchRecordStore.h"

#include <sqlite3.h>

#include <array>
#include <cstring>
#include <exception>
#include <system_error>
#include <utility>

#include "platform/core/Log.h"
#include "platform/io/SqliteFile.h"

namespace fs = std::filesystem;

namespace tess {

namespace {

// "TMAT": tells our match database apart from any other SQLite file at the same path.
constexpr int ApplicationId = 0x544D4154;
constexpr int SchemaVersion = 2;
constexpr int BusyTimeoutMs = 250;

constexpr const char* CreateSchema =
    "BEGIN IMMEDIATE;"
    "CREATE TABLE IF NOT EXISTS matches("
    "  id INTEGER PRIMARY KEY,"
    "  seed INTEGER NOT NULL,"
    "  rules TEXT NOT NULL,"
    "  started_at TEXT NOT NULL,"
    "  ended_at TEXT,"
    "  final_score INTEGER,"
    "  flagged INTEGER NOT NULL DEFAULT 0,"
    "  flag_reason TEXT,"
    "  input_log TEXT,"
    "  replayed_score INTEGER,"
    "  abandoned TEXT);"
    "CREATE TABLE IF NOT EXISTS running_scores("
    "  match_id INTEGER NOT NULL REFERENCES matches(id),"
    "  sequence INTEGER NOT NULL,"
    "  score INTEGER NOT NULL,"
    "  PRIMARY KEY(match_id, sequence)) WITHOUT ROWID;"
    "CREATE INDEX IF NOT EXISTS matches_ranked ON matches(final_score)"
    "  WHERE ended_at IS NOT NULL AND flagged = 0;"
    "PRAGMA application_id = 1414349140;"  // ApplicationId
    "PRAGMA user_version = 2;"             // SchemaVersion
    "COMMIT;";
static_assert(ApplicationId == 1414349140 && SchemaVersion == 2, "keep CreateSchema in step");

// Version 1 files lack the input log, the replayed score and the abandonment reason.
constexpr const char* MigrateFrom1 =
    "BEGIN IMMEDIATE;"
    "ALTER TABLE matches ADD COLUMN input_log TEXT;"
    "ALTER TABLE matches ADD COLUMN replayed_score INTEGER;"
    "ALTER TABLE matches ADD COLUMN abandoned TEXT;"
    "PRAGMA user_version = 2;"
    "COMMIT;";

constexpr const char* InsertMatchSql = "INSERT INTO matches(seed, rules, started_at) VALUES(?1, ?2, ?3)";
constexpr const char* InsertRunningSql =
    "INSERT OR REPLACE INTO running_scores(match_id, sequence, score) VALUES(?1, ?2, ?3)";
constexpr const char* FlagSql =
    "UPDATE matches SET flagged = 1, flag_reason = COALESCE(flag_reason, ?2) WHERE id = ?1";
constexpr const char* FinishSql =
    "UPDATE matches SET final_score = ?2, ended_at = ?3, input_log = COALESCE(?4, input_log) WHERE id = ?1";
constexpr const char* ReplayedSql = "UPDATE matches SET replayed_score = ?2 WHERE id = ?1";
// A match that never got its final score: it counts with its last running score, flagged and never ranked.
constexpr const char* AbandonSql =
    "UPDATE matches SET ended_at = ?3, abandoned = ?2, flagged = 1,"
    " flag_reason = COALESCE(flag_reason, 'abandoned: ' || ?2),"
    " final_score = COALESCE((SELECT score FROM running_scores WHERE match_id = matches.id"
    "                         ORDER BY sequence DESC LIMIT 1), 0)"
    " WHERE ended_at IS NULL AND (?1 = 0 OR id = ?1)";
constexpr const char* AllIdsSql = "SELECT id FROM matches ORDER BY id";
constexpr const char* RecentSql =
    "SELECT id, seed, final_score, flagged, COALESCE(flag_reason, ''), started_at, ended_at FROM matches"
    " WHERE ended_at IS NOT NULL ORDER BY id DESC LIMIT ?1";
constexpr const char* BestSql =
    "SELECT MAX(final_score) FROM matches WHERE ended_at IS NOT NULL AND flagged = 0";
constexpr const char* CountAboveSql =
    "SELECT COUNT(*) FROM matches WHERE ended_at IS NOT NULL AND flagged = 0 AND final_score > ?1";
constexpr const char* CountRankedSql =
    "SELECT COUNT(*) FROM matches WHERE ended_at IS NOT NULL AND flagged = 0";
constexpr const char* LoadMatchSql =
    "SELECT id, seed, rules, started_at, ended_at, final_score, flagged, flag_reason, input_log, replayed_score,"
    " abandoned FROM matches WHERE id = ?1";
constexpr const char* LoadRunningSql =
    "SELECT score FROM running_scores WHERE match_id = ?1 ORDER BY sequence";

struct CloseDb {
    void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
};
using DbHandle = std::unique_ptr<sqlite3, CloseDb>;

// Resets a cached statement when leaving scope, releasing its read snapshot.
class StatementScope {
public:
    explicit StatementScope(sqlite3_stmt* statement) : statement_(statement) {}
    ~StatementScope() {
        sqlite3_reset(statement_);
        sqlite3_clear_bindings(statement_);
    }
    StatementScope(const StatementScope&) = delete;
    StatementScope& operator=(const StatementScope&) = delete;

private:
    sqlite3_stmt* statement_;
};

int BindText(sqlite3_stmt* statement, int index, const std::string& text) {
    return sqlite3_bind_text64(statement, index, text.c_str(), text.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
}

std::string ColumnText(sqlite3_stmt* statement, int column) {
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
    return text ? std::string(text, static_cast<size_t>(sqlite3_column_bytes(statement, column)))
                : std::string();
}

int64_t SeedToColumn(uint64_t seed) {
    int64_t stored;
    std::memcpy(&stored, &seed, sizeof stored);
    return stored;
}

uint64_t SeedFromColumn(int64_t stored) {
    uint64_t seed;
    std::memcpy(&seed, &stored, sizeof seed);
    return seed;
}

using Sql = SqliteFile;

}  // namespace

struct MatchRecordStore::Statements {
    sqlite3_stmt* insertMatch = nullptr;
    sqlite3_stmt* insertRunning = nullptr;
    sqlite3_stmt* flag = nullptr;
    sqlite3_stmt* finish = nullptr;
    sqlite3_stmt* recent = nullptr;
    sqlite3_stmt* best = nullptr;
    sqlite3_stmt* countAbove = nullptr;
    sqlite3_stmt* countRanked = nullptr;
    sqlite3_stmt* loadMatch = nullptr;
    sqlite3_stmt* loadRunning = nullptr;
    sqlite3_stmt* replayed = nullptr;
    sqlite3_stmt* abandon = nullptr;
    sqlite3_stmt* allIds = nullptr;

    std::array<sqlite3_stmt**, 13> All() {
        return {&insertMatch, &insertRunning, &flag,      &finish,      &recent,   &best,   &countAbove,
                &countRanked, &loadMatch,     &loadRunning, &replayed, &abandon, &allIds};
    }
    ~Statements() {
        for (sqlite3_stmt** s : All()) sqlite3_finalize(*s);
    }
};

struct MatchRecordStore::Attempt {
    std::unique_ptr<MatchRecordStore> store;
    int code = SQLITE_OK;
    std::string why;
};

MatchRecordStore::Attempt MatchRecordStore::TryOpen(const fs::path& file, bool inMemory) {
    Attempt attempt;
    auto fail = [&](int code, std::string why) {
        attempt.code = code;
        attempt.why = std::move(why);
        return std::move(attempt);
    };

    sqlite3* raw = nullptr;
    const std::string name = inMemory ? std::string(":memory:") : file.string();
    int rc = sqlite3_open_v2(name.c_str(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    DbHandle db(raw);
    auto error = [&](int code) { return std::string(db ? sqlite3_errmsg(db.get()) : sqlite3_errstr(code)); };
    if (rc != SQLITE_OK) return fail(rc, "cannot open: " + error(rc));
    // An unusable file is moved aside for inspection, so closing must not checkpoint into it.
    sqlite3_db_config(db.get(), SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    sqlite3_busy_timeout(db.get(), BusyTimeoutMs);
    if (sqlite3_db_readonly(db.get(), "main") == 1) return fail(SQLITE_READONLY, "the file is read-only");

    int applicationId = 0, version = 0, objects = 0;
    if ((rc = Sql::QueryInt(db.get(), "PRAGMA application_id", applicationId)) != SQLITE_OK ||
        (rc = Sql::QueryInt(db.get(), "PRAGMA user_version", version)) != SQLITE_OK ||
        (rc = Sql::QueryInt(db.get(), "SELECT count(*) FROM sqlite_master", objects)) != SQLITE_OK)
        return fail(rc, error(rc));
    const bool fresh = applicationId == 0 && version == 0 && objects == 0;
    if (!fresh && applicationId != ApplicationId) return fail(SQLITE_FORMAT, "not a match database");
    if (!fresh && version == 1) {
        if ((rc = sqlite3_exec(db.get(), MigrateFrom1, nullptr, nullptr, nullptr)) != SQLITE_OK) {
            std::string why = error(rc);
            sqlite3_exec(db.get(), "ROLLBACK", nullptr, nullptr, nullptr);
            return fail(rc, "cannot bring the match tables up to date: " + why);
        }
        version = SchemaVersion;
    }
    if (!fresh && version != SchemaVersion)
        return fail(SQLITE_FORMAT, "unsupported match database version " + std::to_string(version));

    if (!inMemory) {
        std::string journal;
        if ((rc = Sql::QueryText(db.get(), "PRAGMA journal_mode = WAL", journal)) != SQLITE_OK)
            return fail(rc, error(rc));
        if (journal != "wal")
            Log::Warning("Match database " + name + " cannot use WAL (journal mode " + journal + ")");
        if ((rc = sqlite3_exec(db.get(), "PRAGMA synchronous = NORMAL", nullptr, nullptr, nullptr)) !=
            SQLITE_OK)
            return fail(rc, error(rc));
    }

    if (fresh && (rc = sqlite3_exec(db.get(), CreateSchema, nullptr, nullptr, nullptr)) != SQLITE_OK) {
        std::string why = error(rc);
        sqlite3_exec(db.get(), "ROLLBACK", nullptr, nullptr, nullptr);
        return fail(rc, "cannot create the match tables: " + why);
    }

    std::string check;
    if ((rc = Sql::QueryText(db.get(), "PRAGMA quick_check(1)", check)) != SQLITE_OK) return fail(rc, error(rc));
    if (check != "ok") return fail(SQLITE_CORRUPT, "damaged: " + check);

    auto statements = std::make_unique<Statements>();
    const std::pair<const char*, sqlite3_stmt**> sql[] = {{InsertMatchSql, &statements->insertMatch},
                                                          {InsertRunningSql, &statements->insertRunning},
                                                          {FlagSql, &statements->flag},
                                                          {FinishSql, &statements->finish},
                                                          {RecentSql, &statements->recent},
                                                          {BestSql, &statements->best},
                                                          {CountAboveSql, &statements->countAbove},
                                                          {CountRankedSql, &statements->countRanked},
                                                          {LoadMatchSql, &statements->loadMatch},
                                                          {LoadRunningSql, &statements->loadRunning},
                                                          {ReplayedSql, &statements->replayed},
                                                          {AbandonSql, &statements->abandon},
                                                          {AllIdsSql, &statements->allIds}};
    for (const auto& [text, out] : sql)
        if ((rc = sqlite3_prepare_v3(db.get(), text, -1, SQLITE_PREPARE_PERSISTENT, out, nullptr)) !=
            SQLITE_OK)
            return fail(SQLITE_FORMAT, "unexpected table layout: " + error(rc));

    sqlite3_db_config(db.get(), SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 0, nullptr);
    attempt.store.reset(new MatchRecordStore(file, db.release(), std::move(statements), inMemory));
    return attempt;
}

std::unique_ptr<MatchRecordStore> MatchRecordStore::Open(const fs::path& file) {
    const std::string name = file.string();
    try {
        Attempt first = TryOpen(file, false);
        if (first.store) return std::move(first.store);

        if (first.code == SQLITE_BUSY || first.code == SQLITE_LOCKED) {
            // Another copy of the game has it open: the file is fine and stays where it is.
            Log::Error("Match database " + name + " is in use (" + first.why +
                       "); matches are recorded for this run only");
        } else if (Sql::Exists(file)) {
            std::error_code ec;
            if (auto aside = Sql::MoveAside(file, ec)) {
                Log::Error("Match database " + name + " is unusable (" + first.why + "); kept it as " +
                           aside->string() + " and starting a new one");
                Attempt second = TryOpen(file, false);
                if (second.store) return std::move(second.store);
                Log::Error("Cannot create match database " + name + " (" + second.why +
                           "); matches are recorded for this run only");
            } else {
                Log::Error("Match database " + name + " is unusable (" + first.why +
                           ") and cannot be moved aside (" + ec.message() +
                           "); matches are recorded for this run only");
            }
        } else {
            Log::Error("Cannot create match database " + name + " (" + first.why +
                       "); matches are recorded for this run only");
        }
    } catch (const std::exception& e) {
        Log::Error("Cannot open match database " + name + ": " + e.what());
    }
    auto store = OpenInMemory();
    store->file_ = file;
    return store;
}

std::unique_ptr<MatchRecordStore> MatchRecordStore::OpenInMemory() {
    Attempt attempt = TryOpen({}, true);
    if (!attempt.store) {
        // Only an out-of-memory SQLite gets here; the platform then records nothing.
        Log::Error("Cannot create an in-memory match database: " + attempt.why);
        return std::unique_ptr<MatchRecordStore>(new MatchRecordStore({}, nullptr, nullptr, true));
    }
    return std::move(attempt.store);
}

MatchRecordStore::MatchRecordStore(fs::path file, sqlite3* db, std::unique_ptr<Statements> statements,
                                   bool inMemory)
    : file_(std::move(file)), db_(db), statements_(std::move(statements)), inMemory_(inMemory) {}

MatchRecordStore::~MatchRecordStore() {
    statements_.reset();
    if (db_) sqlite3_close_v2(db_);
}

void MatchRecordStore::LogFailure(const char* what) {
    Log::Error(std::string("Cannot ") + what + " in the match database " + file_.string() + ": " +
               (db_ ? sqlite3_errmsg(db_) : "no database"));
}

int64_t MatchRecordStore::BeginMatch(uint64_t seed, const std::string& rulesJson,
                                     const std::string& startedAt) {
    if (!statements_) return 0;
    sqlite3_stmt* s = statements_->insertMatch;
    StatementScope scope(s);
    if (sqlite3_bind_int64(s, 1, SeedToColumn(seed)) != SQLITE_OK || BindText(s, 2, rulesJson) != SQLITE_OK ||
        BindText(s, 3, startedAt) != SQLITE_OK || sqlite3_step(s) != SQLITE_DONE) {
        LogFailure("record a new match");
        return 0;
    }
    return sqlite3_last_insert_rowid(db_);
}

void MatchRecordStore::AddRunningScore(int64_t matchId, int sequence, int score) {
    if (!statements_ || matchId == 0) return;
    sqlite3_stmt* s = statements_->insertRunning;
    StatementScope scope(s);
    if (sqlite3_bind_int64(s, 1, matchId) != SQLITE_OK || sqlite3_bind_int(s, 2, sequence) != SQLITE_OK ||
        sqlite3_bind_int(s, 3, score) != SQLITE_OK || sqlite3_step(s) != SQLITE_DONE)
        LogFailure("record a running score");
}

void MatchRecordStore::Flag(int64_t matchId, const std::string& reason) {
    if (!statements_ || matchId == 0) return;
    sqlite3_stmt* s = statements_->flag;
    StatementScope scope(s);
    if (sqlite3_bind_int64(s, 1, matchId) != SQLITE_OK || BindText(s, 2, reason) != SQLITE_OK ||
        sqlite3_step(s) != SQLITE_DONE)
        LogFailure("flag a match");
}

void MatchRecordStore::FinishMatch(int64_t matchId, int finalScore, const std::string& endedAt,
                                   const std::optional<std::string>& inputLog) {
    if (!statements_ || matchId == 0) return;
    // The final score is what a prize depends on: this commit waits for the disk.
    if (!inMemory_) sqlite3_exec(db_, "PRAGMA synchronous = FULL", nullptr, nullptr, nullptr);
    {
        sqlite3_stmt* s = statements_->finish;
        StatementScope scope(s);
        const bool bound = sqlite3_bind_int64(s, 1, matchId) == SQLITE_OK &&
                           sqlite3_bind_int(s, 2, finalScore) == SQLITE_OK && BindText(s, 3, endedAt) == SQLITE_OK &&
                           (inputLog ? BindText(s, 4, *inputLog) : sqlite3_bind_null(s, 4)) == SQLITE_OK;
        if (!bound || sqlite3_step(s) != SQLITE_DONE) LogFailure("record a final score");
    }
    if (!inMemory_) sqlite3_exec(db_, "PRAGMA synchronous = NORMAL", nullptr, nullptr, nullptr);
}

void MatchRecordStore::SetReplayedScore(int64_t matchId, int score) {
    if (!statements_ || matchId == 0) return;
    sqlite3_stmt* s = statements_->replayed;
    StatementScope scope(s);
    if (sqlite3_bind_int64(s, 1, matchId) != SQLITE_OK || sqlite3_bind_int(s, 2, score) != SQLITE_OK ||
        sqlite3_step(s) != SQLITE_DONE)
        LogFailure("record a replayed score");
}

int MatchRecordStore::Abandon(int64_t matchId, const std::string& reason, const std::string& endedAt) {
    if (!statements_) return 0;
    sqlite3_stmt* s = statements_->abandon;
    StatementScope scope(s);
    if (sqlite3_bind_int64(s, 1, matchId) != SQLITE_OK || BindText(s, 2, reason) != SQLITE_OK ||
        BindText(s, 3, endedAt) != SQLITE_OK || sqlite3_step(s) != SQLITE_DONE) {
        LogFailure("record an abandoned match");
        return 0;
    }
    return sqlite3_changes(db_);
}

std::vector<int64_t> MatchRecordStore::MatchIds() {
    std::vector<int64_t> ids;
    if (!statements_) return ids;
    sqlite3_stmt* s = statements_->allIds;
    StatementScope scope(s);
    int rc;
    while ((rc = sqlite3_step(s)) == SQLITE_ROW) ids.push_back(sqlite3_column_int64(s, 0));
    if (rc != SQLITE_DONE) LogFailure("list the matches");
    return ids;
}

std::vector<MatchResult> MatchRecordStore::RecentResults(int count) {
    std::vector<MatchResult> results;
    if (!statements_ || count <= 0) return results;
    sqlite3_stmt* s = statements_->recent;
    StatementScope scope(s);
    if (sqlite3_bind_int(s, 1, count) != SQLITE_OK) {
        LogFailure("list recent matches");
        return results;
    }
    int rc;
    while ((rc = sqlite3_step(s)) == SQLITE_ROW) {
        MatchResult r;
        r.id = sqlite3_column_int64(s, 0);
        r.seed = SeedFromColumn(sqlite3_column_int64(s, 1));
        r.finalScore = sqlite3_column_int(s, 2);
        r.flagged = sqlite3_column_int(s, 3) != 0;
        r.flagReason = ColumnText(s, 4);
        r.startedAt = ColumnText(s, 5);
        r.endedAt = ColumnText(s, 6);
        results.push_back(std::move(r));
    }
    if (rc != SQLITE_DONE) LogFailure("list recent matches");
    return results;
}

std::optional<int> MatchRecordStore::BestScore() {
    if (!statements_) return std::nullopt;
    sqlite3_stmt* s = statements_->best;
    StatementScope scope(s);
    const int rc = sqlite3_step(s);
    if (rc != SQLITE_ROW) {
        LogFailure("read the best score");
        return std::nullopt;
    }
    if (sqlite3_column_type(s, 0) == SQLITE_NULL) return std::nullopt;
    return sqlite3_column_int(s, 0);
}

int MatchRecordStore::CountRankedAbove(int score) {
    if (!statements_) return 0;
    sqlite3_stmt* s = statements_->countAbove;
    StatementScope scope(s);
    if (sqlite3_bind_int(s, 1, score) != SQLITE_OK || sqlite3_step(s) != SQLITE_ROW) {
        LogFailure("rank a score");
        return 0;
    }
    return sqlite3_column_int(s, 0);
}

int MatchRecordStore::CountRanked() {
    if (!statements_) return 0;
    sqlite3_stmt* s = statements_->countRanked;
    StatementScope scope(s);
    if (sqlite3_step(s) != SQLITE_ROW) {
        LogFailure("count ranked matches");
        return 0;
    }
    return sqlite3_column_int(s, 0);
}

std::optional<MatchRecord> MatchRecordStore::Load(int64_t matchId) {
    if (!statements_) return std::nullopt;
    MatchRecord record;
    {
        sqlite3_stmt* s = statements_->loadMatch;
        StatementScope scope(s);
        if (sqlite3_bind_int64(s, 1, matchId) != SQLITE_OK) return std::nullopt;
        const int rc = sqlite3_step(s);
        if (rc == SQLITE_DONE) return std::nullopt;
        if (rc != SQLITE_ROW) {
            LogFailure("read a match");
            return std::nullopt;
        }
        record.id = sqlite3_column_int64(s, 0);
        record.seed = SeedFromColumn(sqlite3_column_int64(s, 1));
        record.rulesJson = ColumnText(s, 2);
        record.startedAt = ColumnText(s, 3);
        if (sqlite3_column_type(s, 4) != SQLITE_NULL) record.endedAt = ColumnText(s, 4);
        if (sqlite3_column_type(s, 5) != SQLITE_NULL) record.finalScore = sqlite3_column_int(s, 5);
        record.flagged = sqlite3_column_int(s, 6) != 0;
        if (sqlite3_column_type(s, 7) != SQLITE_NULL) record.flagReason = ColumnText(s, 7);
        if (sqlite3_column_type(s, 8) != SQLITE_NULL) record.inputLog = ColumnText(s, 8);
        if (sqlite3_column_type(s, 9) != SQLITE_NULL) record.replayedScore = sqlite3_column_int(s, 9);
        if (sqlite3_column_type(s, 10) != SQLITE_NULL) record.abandoned = ColumnText(s, 10);
    }
    sqlite3_stmt* s = statements_->loadRunning;
    StatementScope scope(s);
    if (sqlite3_bind_int64(s, 1, matchId) != SQLITE_OK) return record;
    int rc;
    while ((rc = sqlite3_step(s)) == SQLITE_ROW) record.runningScores.push_back(sqlite3_column_int(s, 0));
    if (rc != SQLITE_DONE) LogFailure("read running scores");
    return record;
}

}  // namespace tess
