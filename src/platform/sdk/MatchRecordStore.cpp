/*
 * Records matches in an SQLite file and goes on recording when that file cannot be written. A
 * change to a record is made as an Op: Write runs it on the current connection, and when the file
 * refuses it for a passing reason, MoveToMemory switches to a copy in memory and the Op is also
 * queued in waiting_. Each later write first tries RetrySaving, which replays the queue on the
 * file in one transaction and notes in moved_ which matches got other ids there. Reads use the
 * same cached statements, so they see whichever database is current. BeginMatch must come first,
 * since its id is what the later writes name; an id of 0 means the match is not recorded.
 */
#include "platform/sdk/MatchRecordStore.h"

#include <sqlite3.h>

#include <array>
#include <cstring>
#include <exception>
#include <system_error>
#include <utility>

#include "platform/core/Log.h"
#include "platform/io/SqliteFile.h"
#include "platform/sdk/LogCompression.h"
#include "platform/sdk/OwnerLock.h"

namespace fs = std::filesystem;

namespace tess {

namespace {

// "TMAT": tells our match database apart from any other SQLite file at the same path.
constexpr int ApplicationId = 0x544D4154;
// Raising this takes more than the constant: CreateSchema and every migration write the number as
// text, and Schema needs an upgrade entry for the version left behind.
constexpr int SchemaVersion = 4;
// Opened before the first frame: a short wait rides out another copy of the game committing. Writes come
// inside frames and never wait: a lock held elsewhere only means the write is kept for later.
constexpr int BusyTimeoutMs = 250;
// For the end of the game, when no frame is held up. SaveBeforeClosing and the destructor both use
// it, so a lock held elsewhere can be waited for in each of them.
constexpr int ClosingTimeoutMs = 1000;

// BEGIN IMMEDIATE takes the write lock at once, so of two copies of the game creating the file
// together the second finds the tables there and IF NOT EXISTS skips them. The id is SQLite's
// rowid, which is why sqlite3_last_insert_rowid gives a new match's id. The partial index covers
// just ended, unflagged matches; SQLite can use it for the ranking queries because they repeat
// both conditions.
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
    "  abandoned TEXT,"
    "  log_base INTEGER REFERENCES matches(id),"
    "  owner TEXT);"
    "CREATE TABLE IF NOT EXISTS running_scores("
    "  match_id INTEGER NOT NULL REFERENCES matches(id),"
    "  sequence INTEGER NOT NULL,"
    "  score INTEGER NOT NULL,"
    "  PRIMARY KEY(match_id, sequence)) WITHOUT ROWID;"
    "CREATE INDEX IF NOT EXISTS matches_ranked ON matches(final_score)"
    "  WHERE ended_at IS NOT NULL AND flagged = 0;"
    "PRAGMA application_id = 1414349140;"  // ApplicationId
    "PRAGMA user_version = 4;"             // SchemaVersion
    "COMMIT;";
// The SQL text cannot refer to the C++ constants, so both numbers are written a second time in it.
// The assertion stops the build when a constant changes, as a reminder to change the text too.
static_assert(ApplicationId == 1414349140 && SchemaVersion == 4, "keep CreateSchema in step");

// Version 1 files lack the input log, the replayed score and the abandonment reason; version 2 files
// keep every match's whole log rather than what it adds to the log of an earlier match of the run;
// version 3 files do not say which copy of the game plays an unfinished match.
constexpr const char* MigrateFrom1 =
    "BEGIN IMMEDIATE;"
    "ALTER TABLE matches ADD COLUMN input_log TEXT;"
    "ALTER TABLE matches ADD COLUMN replayed_score INTEGER;"
    "ALTER TABLE matches ADD COLUMN abandoned TEXT;"
    "ALTER TABLE matches ADD COLUMN log_base INTEGER REFERENCES matches(id);"
    "ALTER TABLE matches ADD COLUMN owner TEXT;"
    "PRAGMA user_version = 4;"
    "COMMIT;";
// Each migration leads straight to the current version, not to the next one, so a new column has
// to be added to all of them. Rows from before get a NULL log_base, which WalkLog takes as a log
// that is whole by itself.
constexpr const char* MigrateFrom2 =
    "BEGIN IMMEDIATE;"
    "ALTER TABLE matches ADD COLUMN log_base INTEGER REFERENCES matches(id);"
    "ALTER TABLE matches ADD COLUMN owner TEXT;"
    "PRAGMA user_version = 4;"
    "COMMIT;";
// Matches already in the file get a NULL owner. UnfinishedIds then has no lock to ask about and
// counts those without an end as abandoned.
constexpr const char* MigrateFrom3 =
    "BEGIN IMMEDIATE;"
    "ALTER TABLE matches ADD COLUMN owner TEXT;"
    "PRAGMA user_version = 4;"
    "COMMIT;";

// No id is given, so SQLite chooses it. That lets a match begun in memory be inserted again on the
// file without clashing with a row another copy added there.
constexpr const char* InsertMatchSql =
    "INSERT INTO matches(seed, rules, started_at, owner) VALUES(?1, ?2, ?3, ?4)";
// A sequence number reported again for the same match replaces the earlier score instead of
// failing on the primary key.
constexpr const char* InsertRunningSql =
    "INSERT OR REPLACE INTO running_scores(match_id, sequence, score) VALUES(?1, ?2, ?3)";
// COALESCE keeps the first reason: a match flagged twice still shows what flagged it first.
constexpr const char* FlagSql =
    "UPDATE matches SET flagged = 1, flag_reason = COALESCE(flag_reason, ?2) WHERE id = ?1";
// Without a new log (?4 NULL) the stored log and its base both stay, as one is unreadable without
// the other. All CASE tests see the row as it was before the update, so clearing abandoned at the
// end does not disturb them. A match abandoned as "quit" has the reason "abandoned: quit" and
// loses its flag here; one flagged for another reason before that kept its first reason and stays
// flagged.
constexpr const char* FinishSql =
    "UPDATE matches SET final_score = ?2, ended_at = ?3, input_log = COALESCE(?4, input_log),"
    " log_base = CASE WHEN ?4 IS NULL THEN log_base ELSE ?5 END,"
    // A match taken for abandoned while its copy still played it (its submission proves otherwise):
    // the abandonment and the flag it brought go; any other flag stays.
    " flagged = CASE WHEN abandoned IS NOT NULL AND flag_reason = 'abandoned: ' || abandoned THEN 0"
    "           ELSE flagged END,"
    " flag_reason = CASE WHEN abandoned IS NOT NULL AND flag_reason = 'abandoned: ' || abandoned THEN NULL"
    "               ELSE flag_reason END,"
    " abandoned = NULL WHERE id = ?1";
constexpr const char* LoadLogSql = "SELECT input_log, log_base FROM matches WHERE id = ?1";
// Storing any replayed score, equal or not, takes the match out of AwaitingReplaySql, so it is not
// replayed again at the next start.
constexpr const char* ReplayedSql = "UPDATE matches SET replayed_score = ?2 WHERE id = ?1";
// A match that never got its final score: it counts with its last running score, flagged and never ranked.
constexpr const char* AbandonSql =
    "UPDATE matches SET ended_at = ?3, abandoned = ?2, flagged = 1,"
    " flag_reason = COALESCE(flag_reason, 'abandoned: ' || ?2),"
    " final_score = COALESCE((SELECT score FROM running_scores WHERE match_id = matches.id"
    "                         ORDER BY sequence DESC LIMIT 1), 0)"
    " WHERE ended_at IS NULL AND (?1 = 0 OR id = ?1)";
constexpr const char* AllIdsSql = "SELECT id FROM matches ORDER BY id";
constexpr const char* SameSeedSql = "SELECT id FROM matches WHERE seed = ?1 ORDER BY id";
// The last column is 1 while a stored log has no replayed score yet. A match stored without a log
// gives 0 and so does not wait for a verdict. RecentResults reads these columns by position.
constexpr const char* RecentSql =
    "SELECT id, seed, final_score, flagged, COALESCE(flag_reason, ''), started_at, ended_at, abandoned,"
    " input_log IS NOT NULL AND replayed_score IS NULL FROM matches"
    " WHERE ended_at IS NOT NULL ORDER BY id DESC LIMIT ?1";
// ?2 (?1 for the best and the count): the tournament's rules, or NULL for every tournament's matches.
constexpr const char* BestSql =
    "SELECT MAX(final_score) FROM matches WHERE ended_at IS NOT NULL AND flagged = 0"
    " AND (?1 IS NULL OR rules = ?1)";
// Strictly greater, so equal scores share a place: with ranked scores 300, 200 and 200, the count
// for 200 is 1. Rules are compared as text, so the caller must pass them written exactly as they
// were stored.
constexpr const char* CountAboveSql =
    "SELECT COUNT(*) FROM matches WHERE ended_at IS NOT NULL AND flagged = 0 AND final_score > ?1"
    " AND (?2 IS NULL OR rules = ?2)";
constexpr const char* CountRankedSql =
    "SELECT COUNT(*) FROM matches WHERE ended_at IS NOT NULL AND flagged = 0 AND (?1 IS NULL OR rules = ?1)";
// Load reads these columns by position, from id at 0 to log_base at 11; a new column belongs at
// the end.
constexpr const char* LoadMatchSql =
    "SELECT id, seed, rules, started_at, ended_at, final_score, flagged, flag_reason, input_log, replayed_score,"
    " abandoned, log_base FROM matches WHERE id = ?1";
constexpr const char* LoadRunningSql =
    "SELECT score FROM running_scores WHERE match_id = ?1 ORDER BY sequence";
constexpr const char* UnfinishedSql = "SELECT id, owner FROM matches WHERE ended_at IS NULL ORDER BY id";
// These conditions are the AwaitingVerdict state of RecentResults put as a query: not abandoned,
// not flagged, a log stored and no replayed score. Change the two together, or the lists show
// matches as waiting that nothing will replay.
constexpr const char* AwaitingReplaySql =
    "SELECT id, final_score FROM matches WHERE ended_at IS NOT NULL AND abandoned IS NULL AND flagged = 0"
    " AND final_score IS NOT NULL AND input_log IS NOT NULL AND replayed_score IS NULL ORDER BY id";

// Resets a cached statement when leaving scope, releasing its read snapshot.
class StatementScope {
public:
    explicit StatementScope(sqlite3_stmt* statement) : statement_(statement) {}
    ~StatementScope() {
        sqlite3_reset(statement_);
        // BindLog and BindRules bind pointers without copying. Clearing them here keeps a cached
        // statement from holding on to text its caller has since freed.
        sqlite3_clear_bindings(statement_);
    }
    // A second scope on the same statement would reset it while the first is still stepping
    // through its rows.
    StatementScope(const StatementScope&) = delete;
    StatementScope& operator=(const StatementScope&) = delete;

private:
    sqlite3_stmt* statement_;
};

// SQLITE_TRANSIENT makes SQLite take its own copy, so the string may go away right after the call.
// The size is passed along, so the text does not end at an embedded zero byte.
int BindText(sqlite3_stmt* statement, int index, const std::string& text) {
    return sqlite3_bind_text64(statement, index, text.c_str(), text.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
}

// NULL and empty text both come back as an empty string; callers that must tell them apart look at
// the column type first. The text is fetched before its size because fetching may convert the
// value and change its byte count.
std::string ColumnText(sqlite3_stmt* statement, int column) {
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
    return text ? std::string(text, static_cast<size_t>(sqlite3_column_bytes(statement, column)))
                : std::string();
}

// Bound in place (the op outlives the step, and the statement's scope clears the binding): a long
// match's log is not copied once more into SQLite.
int BindLog(sqlite3_stmt* statement, int index, const auto& op) {
    // A NULL here tells FinishSql to leave the stored log alone. Otherwise the column's type
    // records the format, a blob for gzip and text for a plain log, and ColumnLog goes by that
    // type when reading.
    if (!op.log) return sqlite3_bind_null(statement, index);
    return op.logCompressed
               ? sqlite3_bind_blob64(statement, index, op.log->data(), op.log->size(), SQLITE_STATIC)
               : sqlite3_bind_text64(statement, index, op.log->data(), op.log->size(), SQLITE_STATIC, SQLITE_UTF8);
}

// The tournament's rules as a ranking query takes them: NULL for every tournament.
int BindRules(sqlite3_stmt* statement, int index, const std::string* rules) {
    if (!rules) return sqlite3_bind_null(statement, index);
    return sqlite3_bind_text64(statement, index, rules->data(), rules->size(), SQLITE_STATIC, SQLITE_UTF8);
}

// SQLite integers are signed 64-bit, so the bits are copied rather than the value converted: the
// largest seed, 2^64 - 1, is stored as -1 and SeedFromColumn turns it back. Queries on the seed
// column must bind through this function too.
int64_t SeedToColumn(uint64_t seed) {
    int64_t stored;
    std::memcpy(&stored, &seed, sizeof stored);
    return stored;
}

// A file that refuses a write for one of these reasons is fine; it only cannot be written now.
bool CannotSaveNow(int code) {
    // Extended result codes keep their primary code in the low byte: SQLITE_IOERR_WRITE is 778,
    // and 778 & 0xff is 10, SQLITE_IOERR. Codes not listed, such as a constraint or a corrupt
    // file, do not send the store to memory; the write simply fails.
    switch (code & 0xff) {
        case SQLITE_FULL:
        case SQLITE_IOERR:
        case SQLITE_BUSY:
        case SQLITE_LOCKED:
        case SQLITE_READONLY:
        case SQLITE_CANTOPEN:
        case SQLITE_PROTOCOL:
            return true;
        default:
            return false;
    }
}

uint64_t SeedFromColumn(int64_t stored) {
    uint64_t seed;
    std::memcpy(&seed, &stored, sizeof seed);
    return seed;
}

}  // namespace

// The prepared statements of one connection, kept for as long as the store uses it. They belong to
// that connection alone, so whenever the store changes its database this set is replaced along
// with it.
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
    sqlite3_stmt* loadLog = nullptr;
    sqlite3_stmt* unfinished = nullptr;
    sqlite3_stmt* awaitingReplay = nullptr;
    sqlite3_stmt* sameSeed = nullptr;

    // Prepare and the destructor go through this list, so a new statement has to be added here as
    // well as to the table in Prepare; one left out would never be finalized.
    std::array<sqlite3_stmt**, 17> All() {
        return {&insertMatch, &insertRunning, &flag,       &finish,         &recent,   &best,
                &countAbove,  &countRanked,   &loadMatch,  &loadRunning,    &replayed, &abandon,
                &allIds,      &loadLog,       &unfinished, &awaitingReplay, &sameSeed};
    }
    ~Statements() {
        for (sqlite3_stmt** s : All()) sqlite3_finalize(*s);
    }
    // Prepares every statement on `db`, dropping those of an earlier connection first.
    int Prepare(sqlite3* db);
};

// Can be called again on the same set, as OpenCopyInMemory does after its copy. Each pointer is
// nulled once finalized, so when a later statement fails to prepare, the rest are null and the
// destructor can still finalize them all.
int MatchRecordStore::Statements::Prepare(sqlite3* db) {
    for (sqlite3_stmt** s : All()) {
        sqlite3_finalize(*s);
        *s = nullptr;
    }
    const std::pair<const char*, sqlite3_stmt**> sql[] = {{InsertMatchSql, &insertMatch},
                                                          {InsertRunningSql, &insertRunning},
                                                          {FlagSql, &flag},
                                                          {FinishSql, &finish},
                                                          {RecentSql, &recent},
                                                          {BestSql, &best},
                                                          {CountAboveSql, &countAbove},
                                                          {CountRankedSql, &countRanked},
                                                          {LoadMatchSql, &loadMatch},
                                                          {LoadRunningSql, &loadRunning},
                                                          {ReplayedSql, &replayed},
                                                          {AbandonSql, &abandon},
                                                          {AllIdsSql, &allIds},
                                                          {LoadLogSql, &loadLog},
                                                          {UnfinishedSql, &unfinished},
                                                          {AwaitingReplaySql, &awaitingReplay},
                                                          {SameSeedSql, &sameSeed}};
    for (const auto& [text, out] : sql) {
        // The flag tells SQLite that the statement will be kept and reused for a long time.
        const int rc = sqlite3_prepare_v3(db, text, -1, SQLITE_PREPARE_PERSISTENT, out, nullptr);
        if (rc != SQLITE_OK) return rc;
    }
    return SQLITE_OK;
}

// Describes the database to SqliteFile. Without statements it names the format alone, which suits
// a connection that is only read from or upgraded.
SqliteSchema MatchRecordStore::Schema(Statements* statements) {
    SqliteSchema schema;
    schema.label = "Match database";
    schema.kind = "match database";
    schema.applicationId = ApplicationId;
    schema.version = SchemaVersion;
    schema.createSql = CreateSchema;
    schema.upgrades = {{1, MigrateFrom1}, {2, MigrateFrom2}, {3, MigrateFrom3}};
    // The lambda holds a bare pointer, so the Statements must outlive every use of the schema.
    // Callers keep them in a unique_ptr, and moving that into the store does not change the
    // address.
    if (statements) schema.prepare = [statements](sqlite3* db) { return statements->Prepare(db); };
    return schema;
}

// Ends in one of three ways: working on the file, working on a copy in memory that is saved later,
// or, after an exception, working on an empty database in memory. It returns a store in each case,
// so the game can go on without a usable file.
std::unique_ptr<MatchRecordStore> MatchRecordStore::Open(const fs::path& file) {
    const std::string name = file.string();
    try {
        auto statements = std::make_unique<Statements>();
        SqliteFile::Opened opened = SqliteFile::Open(file, Schema(statements.get()), BusyTimeoutMs);
        if (opened.db) {
            // The wait was for opening only. From here on writes happen inside frames, so a lock
            // held elsewhere must fail at once and let Write move to memory.
            sqlite3_busy_timeout(opened.db.get(), 0);
            std::unique_ptr<MatchRecordStore> store(
                new MatchRecordStore(file, opened.db.release(), std::move(statements), false));
            // Taken before any match begins, because BeginMatch writes this name into the row and
            // other copies test its lock to see whether the match is still being played.
            store->owner_ = OwnerLock::Take(file);
            store->StoreKept();
            return store;
        }

        // Read-only, a full disk, an I/O error, a lock: the file is fine and stays exactly as it is. This
        // run works on a copy in memory, so the lobby still lists the matches recorded so far.
        SqliteHandle reader = SqliteFile::OpenForReading(file, Schema(nullptr));
        // With nothing to read from, the copy starts empty and returnsToFile_ stays false; this
        // run's matches are then not written back, and the message below says so.
        auto store = OpenCopyInMemory(reader.get());
        store->file_ = file;
        store->owner_ = OwnerLock::Take(file);  // the matches it saves later name this copy too
        store->refusal_ = opened.why;
        store->refusalCode_ = opened.code;
        Log::Error("Match database " + name + " cannot be written now (" + opened.why + "); " +
                   (!store->returnsToFile_ ? std::string("matches are recorded for this run only")
                                             : std::string("playing on with the matches recorded so far, and "
                                                           "saving new ones once it can be written")));
        return store;
    } catch (const std::exception& e) {
        Log::Error("Cannot open match database " + name + ": " + e.what());
    }
    auto store = OpenInMemory();
    // The path is kept although nothing will be saved there: a store in memory that has a path
    // makes FinishMatch answer that the score is not stored.
    store->file_ = file;
    return store;
}

std::unique_ptr<MatchRecordStore> MatchRecordStore::OpenInMemory() {
    return OpenCopyInMemory(nullptr);
}

// Sets up a complete, empty database first and then copies the source over it. If any step of the
// copy fails it starts over without a source, and that second call cannot come back here again.
std::unique_ptr<MatchRecordStore> MatchRecordStore::OpenCopyInMemory(sqlite3* source) {
    auto statements = std::make_unique<Statements>();
    SqliteFile::Opened opened = SqliteFile::Open({}, Schema(statements.get()), BusyTimeoutMs);
    if (!opened.db) {
        // Only an out-of-memory SQLite gets here; the platform then records nothing.
        Log::Error("Cannot create an in-memory match database: " + opened.why);
        // A store without statements is a valid one: Write and the reading methods test for them
        // first and answer false, zero or nothing.
        return std::unique_ptr<MatchRecordStore>(new MatchRecordStore({}, nullptr, nullptr, true));
    }
    if (source) {
        // The backup replaces the whole target, its schema version included. A copy of an older
        // file therefore has to be upgraded before the statements are prepared, since they name
        // columns it may lack.
        int rc = Copy(source, opened.db.get());
        std::string why;
        if (rc == SQLITE_OK) rc = SqliteFile::Upgrade(opened.db.get(), Schema(nullptr), why);
        // The copy replaced the tables the statements were prepared on.
        if (rc == SQLITE_OK) rc = statements->Prepare(opened.db.get());
        if (rc != SQLITE_OK) {
            Log::Error(std::string("Cannot copy the recorded matches: ") + sqlite3_errstr(rc));
            return OpenCopyInMemory(nullptr);
        }
    }
    std::unique_ptr<MatchRecordStore> store(
        new MatchRecordStore({}, opened.db.release(), std::move(statements), true));
    store->returnsToFile_ = source != nullptr;
    return store;
}

bool MatchRecordStore::RetrySaving() {
    return RetrySaving(0);  // inside a frame: never wait for another process's lock
}

bool MatchRecordStore::SaveBeforeClosing() {
    // True means that this run's records are in the file. With nothing waiting, that is so only
    // when the store is not working in memory.
    return Waiting() ? RetrySaving(ClosingTimeoutMs) : !inMemory_;
}

// Moves the store from memory back to its file. The file gets its own connection and statements,
// and the members change only after the commit, so an early return leaves the store playing on in
// memory with its queue whole.
bool MatchRecordStore::RetrySaving(int busyTimeoutMs) {
    if (!inMemory_) return true;
    if (!returnsToFile_ || !db_) return false;
    auto statements = std::make_unique<Statements>();
    SqliteFile::Opened opened = SqliteFile::Open(file_, Schema(statements.get()), busyTimeoutMs);
    if (!opened.db) return false;  // still out of reach
    sqlite3* file = opened.db.get();
    // The writes made in memory are made again on the file, as one transaction: whatever another copy of
    // the game recorded there meanwhile stays, and a match begun here takes the file's next free id (and
    // every later write to it, its log's base included, follows it there). Final scores wait in memory:
    // the commit reaches the disk before anyone is told they are stored.
    sqlite3_exec(file, "PRAGMA synchronous = FULL", nullptr, nullptr, nullptr);
    if (sqlite3_exec(file, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK) return false;
    std::map<int64_t, int64_t> moved;
    int rc = ApplyOps(*statements, file, waiting_, moved);
    // A failed commit is folded into the same result as a failed write, so one check below rolls
    // back either.
    if (rc == SQLITE_DONE) rc = sqlite3_exec(file, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK ? SQLITE_DONE : SQLITE_ERROR;
    if (rc != SQLITE_DONE) {
        sqlite3_exec(file, "ROLLBACK", nullptr, nullptr, nullptr);
        return false;
    }
    sqlite3_exec(file, "PRAGMA synchronous = NORMAL", nullptr, nullptr, nullptr);
    int renumbered = 0;
    // Suppose this run began match 5 in memory while another copy recorded 5 and 6 in the file.
    // The match is inserted there as 7 and moved_[5] becomes 7, so a caller still holding 5
    // reaches the right row.
    for (const auto& [from, to] : moved)
        if (from != to) {
            moved_[from] = to;
            ++renumbered;
        }
    // The assignment finalizes the old statements while their connection is still open; the
    // connection is closed after that.
    statements_ = std::move(statements);
    sqlite3_close_v2(db_);
    db_ = opened.db.release();
    // The connection was opened with the caller's wait, which is a long one at closing; writes on
    // it must again not wait.
    sqlite3_busy_timeout(db_, 0);
    inMemory_ = false;
    returnsToFile_ = false;
    waiting_.clear();
    if (renumbered > 0)
        Log::Warning("Match database " + file_.string() + " was written by another copy of the game meanwhile; " +
                     "its matches are kept and " + std::to_string(renumbered) +
                     " match(es) of this run are added after them");
    Log::Info("Match database " + file_.string() + " can be written again; this run's matches are saved");
    return true;
}

// Lets callers keep the id BeginMatch gave them for as long as they like. An id that was never
// renumbered stands for itself, and 0 stays 0.
int64_t MatchRecordStore::CurrentId(int64_t matchId) const {
    auto it = moved_.find(matchId);
    return it == moved_.end() ? matchId : it->second;
}

// Replays the queue in its original order, which matters: a match's Begin fills in its new id
// before the scores, flags and log bases that refer to it are looked up. Stops at the first
// failure and leaves the rollback to the caller.
int MatchRecordStore::ApplyOps(Statements& st, sqlite3* db, const std::vector<Op>& ops,
                               std::map<int64_t, int64_t>& moved) {
    auto follow = [&moved](int64_t id) {
        auto it = moved.find(id);
        return it == moved.end() ? id : it->second;
    };
    for (const Op& kept : ops) {
        // Works on a copy so that waiting_ keeps the ids used in memory; after a rollback the same
        // queue can be replayed from the start.
        Op op = kept;
        if (op.kind != Op::Kind::Begin) op.match = follow(op.match);
        op.logBase = follow(op.logBase);
        // Not marked durable, because SQLite does not change the synchronous level inside a
        // transaction; RetrySaving has set it before beginning this one.
        const int rc = Run(st, db, op, false);
        if (rc != SQLITE_DONE) return rc;
        if (op.kind == Op::Kind::Begin) moved[kept.match] = sqlite3_last_insert_rowid(db);
    }
    return SQLITE_DONE;
}

int MatchRecordStore::Copy(sqlite3* from, sqlite3* to) {
    sqlite3_backup* backup = sqlite3_backup_init(to, "main", from, "main");
    if (!backup) return sqlite3_errcode(to);
    // -1 copies all pages in one step. The finish call is needed even after a failed step, as it
    // frees the backup; its own code counts only when the step completed.
    const int rc = sqlite3_backup_step(backup, -1);
    const int finished = sqlite3_backup_finish(backup);
    return rc == SQLITE_DONE ? finished : rc;
}

MatchRecordStore::MatchRecordStore(fs::path file, sqlite3* db, std::unique_ptr<Statements> statements,
                                   bool inMemory)
    : file_(std::move(file)), db_(db), statements_(std::move(statements)), inMemory_(inMemory) {}

MatchRecordStore::~MatchRecordStore() {
    // Closing the game: a last chance to save this run's matches, now allowed to wait for a lock; what
    // still cannot reach the file is kept for the next start.
    if (Waiting() && !RetrySaving(ClosingTimeoutMs)) KeepForNextStart();
    // Statements go before their connection: sqlite3_close_v2 would otherwise keep the connection
    // alive until the last of them is finalized.
    statements_.reset();
    if (db_) sqlite3_close_v2(db_);
}

// The message is that of the latest call on db_, so this belongs right after the call that failed.
void MatchRecordStore::LogFailure(const char* what) {
    Log::Error(std::string("Cannot ") + what + " in the match database " + file_.string() + ": " +
               (db_ ? sqlite3_errmsg(db_) : "no database"));
}

// True means that the store now works in memory and the refused write can be run again there. On
// false nothing has changed, and the write has failed.
bool MatchRecordStore::MoveToMemory(int code) {
    if (inMemory_ || !CannotSaveNow(code)) return false;
    const std::string why = sqlite3_errstr(code);
    // The open connection still reads what the file holds; failing that, a separate read-only view.
    std::unique_ptr<MatchRecordStore> copy = OpenCopyInMemory(db_);
    if (!copy->returnsToFile_) {
        SqliteHandle reader = SqliteFile::OpenForReading(file_, Schema(nullptr));
        if (reader) copy = OpenCopyInMemory(reader.get());
    }
    if (!copy->returnsToFile_ || !copy->db_) return false;
    Log::Error("Match database " + file_.string() + " cannot be written now (" + why +
               "); keeping this run's matches in memory and saving them once it can be written");
    refusal_ = why;
    refusalCode_ = code;
    statements_ = std::move(copy->statements_);
    sqlite3_close_v2(db_);
    // The handle is taken out of the temporary store, whose destructor would otherwise close the
    // connection now in use.
    db_ = std::exchange(copy->db_, nullptr);
    returnsToFile_ = true;
    // Nothing has to be replayed yet: the copy began with everything the file held, and only
    // writes from here on are missing there.
    waiting_.clear();
    inMemory_ = true;
    return true;
}

// Runs one Op on the given connection and returns SQLITE_DONE when it worked. The number field
// changes its meaning with the kind: the sequence of a running score, the final score of Finish,
// the replayed score of Replayed.
int MatchRecordStore::Run(Statements& st, sqlite3* db, Op& op, bool durable) {
    // The bindings are made while the arguments are evaluated, before the scope exists. If one of
    // them fails the statement is not stepped, and the scope still clears those already made.
    auto step = [](sqlite3_stmt* s, bool bound) {
        StatementScope scope(s);
        return bound ? sqlite3_step(s) : SQLITE_MISUSE;
    };
    switch (op.kind) {
        case Op::Kind::Begin: {
            sqlite3_stmt* s = st.insertMatch;
            return step(
                s, sqlite3_bind_int64(s, 1, SeedToColumn(op.seed)) == SQLITE_OK &&
                       BindText(s, 2, op.text) == SQLITE_OK && BindText(s, 3, op.time) == SQLITE_OK &&
                       (op.owner.empty() ? sqlite3_bind_null(s, 4) : BindText(s, 4, op.owner)) == SQLITE_OK);
        }
        case Op::Kind::Running: {
            sqlite3_stmt* s = st.insertRunning;
            return step(s, sqlite3_bind_int64(s, 1, op.match) == SQLITE_OK &&
                               sqlite3_bind_int(s, 2, op.number) == SQLITE_OK &&
                               sqlite3_bind_int(s, 3, op.score) == SQLITE_OK);
        }
        case Op::Kind::Flag: {
            sqlite3_stmt* s = st.flag;
            return step(s, sqlite3_bind_int64(s, 1, op.match) == SQLITE_OK && BindText(s, 2, op.text) == SQLITE_OK);
        }
        case Op::Kind::Finish: {
            // The final score is what a prize depends on: this commit waits for the disk.
            if (durable) sqlite3_exec(db, "PRAGMA synchronous = FULL", nullptr, nullptr, nullptr);
            // Outside a transaction the step commits by itself, so the stricter level has to be
            // set before it. The result is held until the level is back to NORMAL, so that happens
            // after a failed write as well.
            sqlite3_stmt* s = st.finish;
            const int rc = step(
                s, sqlite3_bind_int64(s, 1, op.match) == SQLITE_OK && sqlite3_bind_int(s, 2, op.number) == SQLITE_OK &&
                       BindText(s, 3, op.time) == SQLITE_OK &&
                       BindLog(s, 4, op) == SQLITE_OK &&
                       (op.logBase ? sqlite3_bind_int64(s, 5, op.logBase) : sqlite3_bind_null(s, 5)) == SQLITE_OK);
            if (durable) sqlite3_exec(db, "PRAGMA synchronous = NORMAL", nullptr, nullptr, nullptr);
            return rc;
        }
        case Op::Kind::Replayed: {
            sqlite3_stmt* s = st.replayed;
            return step(s, sqlite3_bind_int64(s, 1, op.match) == SQLITE_OK &&
                               sqlite3_bind_int(s, 2, op.number) == SQLITE_OK);
        }
        case Op::Kind::Abandon: {
            // The SQL would end every unfinished match for an id of 0, but Abandon passes real ids
            // one by one, so matches still played by another copy are left out.
            sqlite3_stmt* s = st.abandon;
            return step(s, sqlite3_bind_int64(s, 1, op.match) == SQLITE_OK && BindText(s, 2, op.text) == SQLITE_OK &&
                               BindText(s, 3, op.time) == SQLITE_OK);
        }
    }
    return SQLITE_MISUSE;
}

// The one way in for changes. On success a Begin leaves the new id in op.match; on failure the
// reason is logged and nothing is queued.
bool MatchRecordStore::Write(const char* what, Op& op) {
    if (!statements_) return false;
    // Comes before the ids are looked up: going back to the file may renumber matches, and the
    // lines below must then find the new numbers.
    if (Waiting()) RetrySaving();
    if (op.kind != Op::Kind::Begin) op.match = CurrentId(op.match);
    op.logBase = CurrentId(op.logBase);
    int rc = Run(*statements_, db_, op, !inMemory_);
    // The same Op can be run again as it is, since the copy holds the matches under the ids they
    // have in the file.
    if (rc != SQLITE_DONE && MoveToMemory(rc)) rc = Run(*statements_, db_, op, false);
    if (rc != SQLITE_DONE) {
        LogFailure(what);
        return false;
    }
    // Set before the Op is queued: ApplyOps needs the id used in memory to link the match's later
    // writes to its row in the file.
    if (op.kind == Op::Kind::Begin) op.match = sqlite3_last_insert_rowid(db_);
    if (Waiting()) waiting_.push_back(op);
    return true;
}

// Returns 0 when the match could not be recorded. The other writing methods do nothing for 0, so
// the game plays on without a record and needs no special case.
int64_t MatchRecordStore::BeginMatch(uint64_t seed, const std::string& rulesJson,
                                     const std::string& startedAt) {
    Op op{Op::Kind::Begin};
    op.seed = seed;
    op.text = rulesJson;
    op.time = startedAt;
    if (owner_) op.owner = owner_->Name();
    return Write("record a new match", op) ? op.match : 0;
}

void MatchRecordStore::AddRunningScore(int64_t matchId, int sequence, int score) {
    if (matchId == 0) return;
    Op op{Op::Kind::Running};
    op.match = matchId;
    op.number = sequence;
    op.score = score;
    Write("record a running score", op);
}

void MatchRecordStore::Flag(int64_t matchId, const std::string& reason) {
    if (matchId == 0) return;
    Op op{Op::Kind::Flag};
    op.match = matchId;
    op.text = reason;
    Write("flag a match", op);
}

void MatchRecordStore::PutLog(Op& op, std::string_view text) {
    // A short log (a test's, an early end) gains nothing from compression and stays readable as text.
    constexpr size_t CompressFrom = 4096;
    op.logCompressed = false;
    // From 4096 bytes up the log is compressed; one of 4095 is stored as text. A build without
    // zlib, or a failed compression, also ends at the plain text below, so the log is kept either
    // way.
    if (text.size() >= CompressFrom)
        if (std::optional<std::string> gzip = LogCompression::Compress(text)) {
            op.log = std::move(gzip);
            op.logCompressed = true;
            return;
        }
    op.log = std::string(text);
}

// Nothing comes back only for a blob that does not unpack. A NULL column would give an empty log,
// so Load and WalkLog rule that out before calling.
std::optional<std::string> MatchRecordStore::ColumnLog(sqlite3_stmt* statement, int column) {
    if (sqlite3_column_type(statement, column) != SQLITE_BLOB) return ColumnText(statement, column);
    const void* blob = sqlite3_column_blob(statement, column);
    const auto size = static_cast<size_t>(sqlite3_column_bytes(statement, column));
    return LogCompression::Decompress(std::string_view(static_cast<const char*>(blob), size));
}

// The log given is only what follows the log of logBase, or the whole log when that is 0. The
// answer says whether the score has reached where it is to stay, so it is false for a score that
// was written to memory and still waits for the file.
bool MatchRecordStore::FinishMatch(int64_t matchId, int finalScore, const std::string& endedAt,
                                   std::optional<std::string_view> inputLog, int64_t logBase) {
    if (matchId == 0) return false;
    Op op{Op::Kind::Finish};
    op.match = matchId;
    op.number = finalScore;
    op.time = endedAt;
    if (inputLog) PutLog(op, *inputLog);
    // A base means something only beside the log that continues it; without a log, FinishSql
    // ignores this value and keeps the stored one.
    op.logBase = inputLog ? logBase : 0;
    const bool ok = Write("record a final score", op);
    // A store without a file keeps everything in memory by design; one waiting for its file has not
    // stored the score yet.
    return ok && (!inMemory_ || file_.empty());
}

void MatchRecordStore::SetReplayedScore(int64_t matchId, int score) {
    if (matchId == 0) return;
    Op op{Op::Kind::Replayed};
    op.match = matchId;
    op.number = score;
    Write("record a replayed score", op);
}

// Lists the matches that can be ended as abandoned. The ids are collected before anything is
// written, so the reading statement is reset by the time Abandon makes its updates.
std::vector<int64_t> MatchRecordStore::UnfinishedIds() {
    std::vector<int64_t> ids;
    if (!statements_) return ids;
    sqlite3_stmt* s = statements_->unfinished;
    StatementScope scope(s);
    int rc;
    while ((rc = sqlite3_step(s)) == SQLITE_ROW) {
        // A match whose copy of the game still holds its lock is under way there, not abandoned.
        const std::string owner = ColumnText(s, 1);
        if (!owner.empty() && OwnerLock::Held(file_, owner)) continue;
        ids.push_back(sqlite3_column_int64(s, 0));
        if (!owner.empty()) OwnerLock::RemoveStale(file_, owner);
    }
    // An error on the way is logged, and the ids read until then are still returned.
    if (rc != SQLITE_DONE) LogFailure("list the unfinished matches");
    return ids;
}

int MatchRecordStore::Abandon(int64_t matchId, const std::string& reason, const std::string& endedAt) {
    // One match at a time, so that a copy waiting in memory ends the very matches it found unfinished.
    int ended = 0;
    for (int64_t id : matchId != 0 ? std::vector<int64_t>{matchId} : UnfinishedIds()) {
        Op op{Op::Kind::Abandon};
        op.match = id;
        op.text = reason;
        op.time = endedAt;
        // A match that already has an end is not touched by the SQL and adds 0, so the result
        // counts the matches that were really ended.
        if (Write("record an abandoned match", op)) ended += sqlite3_changes(db_);
    }
    return ended;
}

std::vector<std::pair<int64_t, int>> MatchRecordStore::AwaitingReplay() {
    std::vector<std::pair<int64_t, int>> matches;
    if (!statements_) return matches;
    sqlite3_stmt* s = statements_->awaitingReplay;
    StatementScope scope(s);
    int rc;
    while ((rc = sqlite3_step(s)) == SQLITE_ROW)
        matches.emplace_back(sqlite3_column_int64(s, 0), sqlite3_column_int(s, 1));
    if (rc != SQLITE_DONE) LogFailure("list the matches awaiting their replay");
    return matches;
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

// The match that prompted the question is in the list too; MatchCheck::LogStoredTwice skips it by
// its id.
std::vector<int64_t> MatchRecordStore::MatchesWithSeed(uint64_t seed) {
    std::vector<int64_t> ids;
    if (!statements_) return ids;
    sqlite3_stmt* s = statements_->sameSeed;
    StatementScope scope(s);
    if (sqlite3_bind_int64(s, 1, SeedToColumn(seed)) != SQLITE_OK) {
        LogFailure("list the matches of a seed");
        return ids;
    }
    int rc;
    while ((rc = sqlite3_step(s)) == SQLITE_ROW) ids.push_back(sqlite3_column_int64(s, 0));
    if (rc != SQLITE_DONE) LogFailure("list the matches of a seed");
    return ids;
}

std::vector<MatchResult> MatchRecordStore::RecentResults(int count) {
    std::vector<MatchResult> results;
    // SQLite takes a negative LIMIT as no limit, so without this check a count of -1 would list
    // every match.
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
        const bool abandoned = sqlite3_column_type(s, 7) != SQLITE_NULL;
        if (abandoned) r.abandoned = ColumnText(s, 7);
        // The order of the tests matters: abandoning a match also flags it, so asking for the flag
        // first would show it as merely flagged. A match counts as ranked when none of the three
        // applies.
        r.state = abandoned                       ? MatchResult::State::Abandoned
                  : r.flagged                     ? MatchResult::State::Flagged
                  : sqlite3_column_int(s, 8) != 0 ? MatchResult::State::AwaitingVerdict
                                                  : MatchResult::State::Ranked;
        results.push_back(std::move(r));
    }
    if (rc != SQLITE_DONE) LogFailure("list recent matches");
    return results;
}

std::optional<int> MatchRecordStore::BestScore(const std::string* rules) {
    if (!statements_) return std::nullopt;
    sqlite3_stmt* s = statements_->best;
    StatementScope scope(s);
    // MAX without GROUP BY gives one row even when no match qualifies, so any other result is an
    // error. The empty case shows as NULL in that row and is answered with nothing, which keeps it
    // apart from a best score of 0.
    const int rc = BindRules(s, 1, rules) == SQLITE_OK ? sqlite3_step(s) : SQLITE_ERROR;
    if (rc != SQLITE_ROW) {
        LogFailure("read the best score");
        return std::nullopt;
    }
    if (sqlite3_column_type(s, 0) == SQLITE_NULL) return std::nullopt;
    return sqlite3_column_int(s, 0);
}

int MatchRecordStore::CountRankedAbove(int score, const std::string* rules) {
    if (!statements_) return 0;
    sqlite3_stmt* s = statements_->countAbove;
    StatementScope scope(s);
    // A failure answers 0 as well, the same as for a score that nothing beats; only the log tells
    // them apart.
    if (sqlite3_bind_int(s, 1, score) != SQLITE_OK || BindRules(s, 2, rules) != SQLITE_OK ||
        sqlite3_step(s) != SQLITE_ROW) {
        LogFailure("rank a score");
        return 0;
    }
    return sqlite3_column_int(s, 0);
}

int MatchRecordStore::CountRanked(const std::string* rules) {
    if (!statements_) return 0;
    sqlite3_stmt* s = statements_->countRanked;
    StatementScope scope(s);
    if (BindRules(s, 1, rules) != SQLITE_OK || sqlite3_step(s) != SQLITE_ROW) {
        LogFailure("count ranked matches");
        return 0;
    }
    return sqlite3_column_int(s, 0);
}

// The id is used as given, unlike in Write, so a caller holding one from BeginMatch passes it
// through CurrentId first. Without withLog the log is not unpacked, which spares the work when
// only the figures are wanted.
std::optional<MatchRecord> MatchRecordStore::Load(int64_t matchId, bool withLog) {
    if (!statements_) return std::nullopt;
    MatchRecord record;
    {
        sqlite3_stmt* s = statements_->loadMatch;
        StatementScope scope(s);
        if (sqlite3_bind_int64(s, 1, matchId) != SQLITE_OK) return std::nullopt;
        const int rc = sqlite3_step(s);
        // No such match is an ordinary answer and is not logged; only a failed read is.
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
        // A log that continues an earlier one is put together by InputLog; one without a base is
        // read from this row. InputLog uses another cached statement, so the row being read here
        // stays valid.
        if (withLog && sqlite3_column_type(s, 11) != SQLITE_NULL)
            record.inputLog = InputLog(matchId);
        else if (withLog && sqlite3_column_type(s, 8) != SQLITE_NULL)
            record.inputLog = ColumnLog(s, 8);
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

// Follows log_base from a match back to the run's first log and collects the parts newest first.
// Without parts it only checks that the chain is complete. A missing match or a missing log
// anywhere on the way makes the whole log unusable, hence false.
bool MatchRecordStore::WalkLog(int64_t matchId, std::vector<std::string>* parts) {
    if (!statements_ || matchId == 0) return false;
    for (int64_t id = matchId; id != 0;) {
        sqlite3_stmt* s = statements_->loadLog;
        // Inside the loop on purpose: the statement has to be reset before the next round binds
        // another id to it.
        StatementScope scope(s);
        if (sqlite3_bind_int64(s, 1, id) != SQLITE_OK || sqlite3_step(s) != SQLITE_ROW ||
            sqlite3_column_type(s, 0) == SQLITE_NULL)
            return false;
        if (parts) {
            std::optional<std::string> part = ColumnLog(s, 0);
            if (!part) {
                Log::Error("The stored input log of local match #" + std::to_string(id) + " is damaged");
                return false;
            }
            parts->push_back(std::move(*part));
        }
        const int64_t base = sqlite3_column_type(s, 1) == SQLITE_NULL ? 0 : sqlite3_column_int64(s, 1);
        // Ids that strictly fall also guarantee an end: a record edited so that 5 points to 7 and
        // 7 to 5 stops here instead of going round for ever.
        if (base >= id) return false;  // a base is always an earlier match
        id = base;
    }
    return true;
}

// Nothing is unpacked here, so a damaged log still counts as present; InputLog is what finds the
// damage.
bool MatchRecordStore::HasInputLog(int64_t matchId) {
    return WalkLog(matchId, nullptr);
}

std::optional<std::string> MatchRecordStore::InputLog(int64_t matchId) {
    // Walked back to the run's first stored log; the parts are joined oldest first, each earlier one
    // without its closing "end" line.
    std::vector<std::string> parts;
    if (!WalkLog(matchId, &parts)) return std::nullopt;
    std::string log;
    // Counts down from the last part, the oldest, to part 0, the match's own. The test comes
    // before the decrement because an unsigned index never falls below zero.
    for (size_t i = parts.size(); i-- > 0;) {
        std::string part = std::move(parts[i]);
        // The search starts before the final newline, so it finds the one ahead of the last line.
        // For "a\nb\nend\n", 8 characters, it starts at 6, finds the newline at 3 and keeps 4
        // characters, "a\nb\n". A part of a single line becomes empty. The newest part keeps its
        // end, which closes the joined log.
        if (i > 0) {
            // Everything but the last line, which is this part's end.
            const size_t last = part.rfind('\n', part.size() >= 2 ? part.size() - 2 : 0);
            part.resize(last == std::string::npos ? 0 : last + 1);
        }
        log += part;
    }
    return log;
}

}  // namespace tess
