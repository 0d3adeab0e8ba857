/*
 * Keeps unsent match reports in SQLite until the server has dealt with them. A match enters
 * in_play when it begins. Submitting its score moves it to the outbox table as a 'submit' row,
 * while a match left over from an earlier run is moved there as an 'abandon' row. Each move is one
 * transaction, so a match is not left in both tables or in neither. The sender then reads the rows
 * by id, counts its attempts and removes what was answered. Rows carry the server's name, and the
 * reading queries filter on it.
 */
#include "platform/remote/Outbox.h"

#include <sqlite3.h>

#include <ctime>

#include "platform/core/Log.h"

namespace tess {

namespace {

// "TOUT": tells the outbox apart from any other SQLite file at the same path.
constexpr int ApplicationId = 0x544F5554;
// Raising this means changing the user_version written in CreateSchema, the assert below it, and
// the upgrades listed in Schema().
constexpr int SchemaVersion = 2;
constexpr int BusyTimeoutMs = 250;

// Every entry belongs to one server: its ticket means nothing to another, which would refuse it for
// good (and the match would be lost). Match ids are the server's own, so two servers' may be equal.
constexpr const char* CreateSchema =
    "BEGIN IMMEDIATE;"
    "CREATE TABLE IF NOT EXISTS outbox("
    "  id INTEGER PRIMARY KEY,"
    "  kind TEXT NOT NULL CHECK(kind IN ('submit', 'abandon')),"
    "  server TEXT NOT NULL DEFAULT '',"
    "  match_id INTEGER NOT NULL,"
    "  ticket TEXT NOT NULL,"
    "  score INTEGER NOT NULL DEFAULT 0,"
    "  log TEXT NOT NULL DEFAULT '',"
    "  attempts INTEGER NOT NULL DEFAULT 0,"
    "  queued_at INTEGER NOT NULL,"
    "  UNIQUE(kind, server, match_id));"
    "CREATE TABLE IF NOT EXISTS in_play("
    "  server TEXT NOT NULL DEFAULT '',"
    "  match_id INTEGER NOT NULL,"
    "  ticket TEXT NOT NULL,"
    "  started_at INTEGER NOT NULL,"
    "  PRIMARY KEY(server, match_id));"
    "PRAGMA application_id = 1414485332;"  // ApplicationId
    "PRAGMA user_version = 2;"             // SchemaVersion
    "COMMIT;";
static_assert(ApplicationId == 1414485332 && SchemaVersion == 2, "keep CreateSchema in step");

// Version 1 named no server: its entries keep an empty one, and the first server to open the outbox
// takes them (they can only be that one's: the game played on one server then).
constexpr const char* MigrateFrom1 =
    "BEGIN IMMEDIATE;"
    "CREATE TABLE outbox_v2("
    "  id INTEGER PRIMARY KEY,"
    "  kind TEXT NOT NULL CHECK(kind IN ('submit', 'abandon')),"
    "  server TEXT NOT NULL DEFAULT '',"
    "  match_id INTEGER NOT NULL,"
    "  ticket TEXT NOT NULL,"
    "  score INTEGER NOT NULL DEFAULT 0,"
    "  log TEXT NOT NULL DEFAULT '',"
    "  attempts INTEGER NOT NULL DEFAULT 0,"
    "  queued_at INTEGER NOT NULL,"
    "  UNIQUE(kind, server, match_id));"
    "INSERT INTO outbox_v2(id, kind, match_id, ticket, score, log, attempts, queued_at)"
    "  SELECT id, kind, match_id, ticket, score, log, attempts, queued_at FROM outbox;"
    "DROP TABLE outbox;"
    "ALTER TABLE outbox_v2 RENAME TO outbox;"
    "CREATE TABLE in_play_v2("
    "  server TEXT NOT NULL DEFAULT '',"
    "  match_id INTEGER NOT NULL,"
    "  ticket TEXT NOT NULL,"
    "  started_at INTEGER NOT NULL,"
    "  PRIMARY KEY(server, match_id));"
    "INSERT INTO in_play_v2(match_id, ticket, started_at) SELECT match_id, ticket, started_at FROM in_play;"
    "DROP TABLE in_play;"
    "ALTER TABLE in_play_v2 RENAME TO in_play;"
    "PRAGMA user_version = 2;"
    "COMMIT;";

// Both opens in Outbox::Open use this one description, so the file and the in-memory store have
// the same tables and the methods need not tell them apart.
SqliteSchema Schema() {
    SqliteSchema s;
    s.label = "Outbox";
    s.kind = "outbox database";
    s.applicationId = ApplicationId;
    s.version = SchemaVersion;
    s.createSql = CreateSchema;
    // The 1 is the version the script starts from. The script sets user_version to 2 in the same
    // transaction as the table copies, so a process that dies part way leaves the version 1 tables
    // as they were.
    s.upgrades = {{1, MigrateFrom1}};
    // Every change is a promise to the player that it will be sent: synced before the call returns.
    s.pragmas = "PRAGMA synchronous = FULL";
    return s;
}

// A prepared statement, finalised when it goes.
class Statement {
public:
    // The -1 lets SQLite read the text up to its terminator. A failed prepare is logged and leaves
    // a null statement, on which Bind does nothing and Done answers false, so callers need to test
    // only the end of the chain.
    Statement(sqlite3* db, const char* sql) {
        if (sqlite3_prepare_v2(db, sql, -1, &s_, nullptr) != SQLITE_OK) {
            Log::Error(std::string("Outbox: ") + sqlite3_errmsg(db));
            s_ = nullptr;
        }
    }
    // Finalising a null statement does nothing, so a failed prepare needs no test here.
    ~Statement() { sqlite3_finalize(s_); }
    // A copy would finalise the same handle twice.
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    explicit operator bool() const { return s_ != nullptr; }
    sqlite3_stmt* operator*() const { return s_; }
    // Parameters are numbered from 1 and follow the ?N in the SQL, not its position: BeginMatch
    // binds the server as 4 although ?4 stands first in its VALUES. Returning the statement lets
    // the calls be chained.
    Statement& Bind(int i, int64_t v) {
        if (s_) sqlite3_bind_int64(s_, i, v);
        return *this;
    }
    // SQLITE_TRANSIENT makes SQLite copy the bytes during the call, so the string may be gone by
    // the time the statement runs.
    Statement& Bind(int i, const std::string& v) {
        if (s_) sqlite3_bind_text(s_, i, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT);
        return *this;
    }
    // Runs a statement that returns no rows.
    bool Done() { return s_ && sqlite3_step(s_) == SQLITE_DONE; }

private:
    sqlite3_stmt* s_ = nullptr;
};

// The text is fetched before its length: sqlite3_column_text may convert the value, and
// sqlite3_column_bytes then counts the converted form. A NULL column gives an empty string.
std::string Text(sqlite3_stmt* s, int column) {
    const auto* p = sqlite3_column_text(s, column);
    return p ? std::string(reinterpret_cast<const char*>(p),
                           static_cast<size_t>(sqlite3_column_bytes(s, column)))
             : std::string();
}

// Wall-clock time in whole seconds, since it is compared across runs. Two matches begun in the
// same second tie, which is why AbandonLeftovers also orders by match_id.
int64_t Now() {
    return static_cast<int64_t>(std::time(nullptr));
}

}  // namespace

std::filesystem::path Outbox::FileIn(const std::filesystem::path& dataFolder) {
    return dataFolder / "outbox.db";
}

// An empty path opens in memory and succeeds, so persistence is decided by the path and not by
// success alone. Adoption needs the open database and the server's name, hence it runs once the
// object exists.
std::unique_ptr<Outbox> Outbox::Open(const std::filesystem::path& file, const std::string& server) {
    SqliteFile::Opened opened = SqliteFile::Open(file, Schema(), BusyTimeoutMs);
    if (opened.db) {
        auto outbox = std::make_unique<Outbox>(std::move(opened.db), !file.empty(), server);
        outbox->AdoptUnnamed();
        return outbox;
    }
    // Kept in memory for this run: nothing is lost while the game runs, and the player is told why.
    Log::Error("Outbox " + file.string() + " cannot be written (" + opened.why +
               "); unsent matches are kept in memory only");
    // An empty path gives a fresh store with the same tables. It has no older rows to adopt, and
    // Persistent() answers false.
    SqliteFile::Opened memory = SqliteFile::Open({}, Schema(), BusyTimeoutMs);
    return std::make_unique<Outbox>(std::move(memory.db), false, server);
}

// Names both tables' rows in one transaction, or neither's. OR IGNORE passes over a row whose new
// key is taken: an unnamed 'submit' for match 7 stays unnamed if this server already has a
// 'submit' for match 7. With no unnamed rows left the updates change nothing, so running this at
// each open is harmless.
void Outbox::AdoptUnnamed() {
    if (server_.empty()) return;
    if (!Exec("BEGIN IMMEDIATE")) return;
    Statement a(db_.get(), "UPDATE OR IGNORE outbox SET server = ?1 WHERE server = ''");
    Statement b(db_.get(), "UPDATE OR IGNORE in_play SET server = ?1 WHERE server = ''");
    if (a.Bind(1, server_).Done() && b.Bind(1, server_).Done() && Exec("COMMIT")) return;
    Exec("ROLLBACK");
}

bool Outbox::Exec(const char* sql) {
    return sqlite3_exec(db_.get(), sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

// Beginning the same match again replaces its row, so the newest ticket and start time count. A
// single statement commits by itself and needs no transaction.
bool Outbox::BeginMatch(int64_t match, const std::string& ticket) {
    Statement s(
        db_.get(),
        "INSERT OR REPLACE INTO in_play(server, match_id, ticket, started_at) VALUES(?4, ?1, ?2, ?3)");
    return s.Bind(1, match).Bind(2, ticket).Bind(3, Now()).Bind(4, server_).Done();
}

// If the two changes were committed apart, a crash between them could leave the match both queued
// and in play, and the next start would report a submitted match as abandoned too.
bool Outbox::Submit(int64_t match, const std::string& ticket, int64_t score, const std::string& packedLog) {
    if (!Exec("BEGIN IMMEDIATE")) return false;
    // A second submission of the same match replaces the first one's row, so its attempts start
    // again from the column's default of 0.
    Statement insert(db_.get(),
                     "INSERT OR REPLACE INTO outbox(kind, server, match_id, ticket, score, log, queued_at)"
                     " VALUES('submit', ?6, ?1, ?2, ?3, ?4, ?5)");
    Statement done(db_.get(), "DELETE FROM in_play WHERE match_id = ?1 AND server = ?2");
    // The && skips the DELETE when the insert fails. A DELETE that finds no row still counts as
    // done, so a match missing from in_play can be submitted.
    const bool ok = insert.Bind(1, match)
                        .Bind(2, ticket)
                        .Bind(3, score)
                        .Bind(4, packedLog)
                        .Bind(5, Now())
                        .Bind(6, server_)
                        .Done() &&
                    done.Bind(1, match).Bind(2, server_).Done();
    if (ok && Exec("COMMIT")) return true;
    Exec("ROLLBACK");
    Log::Error("Outbox: the final score of match " + std::to_string(match) +
               " could not be stored: " + sqlite3_errmsg(db_.get()));
    return false;
}

// Takes every in_play row of this server, so it must run before this run's first BeginMatch;
// otherwise the match being played would be reported abandoned. When a step fails the rows stay in
// play and the result is empty, leaving them for the next start.
std::vector<int64_t> Outbox::AbandonLeftovers() {
    std::vector<int64_t> matches;
    {
        // The inner block finalises this SELECT before the transaction below begins.
        Statement s(db_.get(),
                    "SELECT match_id FROM in_play WHERE server = ?1 ORDER BY started_at, match_id");
        s.Bind(1, server_);
        while (s && sqlite3_step(*s) == SQLITE_ROW) matches.push_back(sqlite3_column_int64(*s, 0));
    }
    if (matches.empty() || !Exec("BEGIN IMMEDIATE")) return {};
    // Score and log take their defaults, 0 and empty. OR IGNORE keeps an abandonment already
    // queued for the match, with its attempts.
    Statement move(db_.get(),
                   "INSERT OR IGNORE INTO outbox(kind, server, match_id, ticket, queued_at)"
                   " SELECT 'abandon', server, match_id, ticket, ?1 FROM in_play WHERE server = ?2");
    Statement clear(db_.get(), "DELETE FROM in_play WHERE server = ?1");
    if (move.Bind(1, Now()).Bind(2, server_).Done() && clear.Bind(1, server_).Done() && Exec("COMMIT"))
        return matches;
    Exec("ROLLBACK");
    return {};
}

// Gives the most recently begun match. A failed query answers the same as no match at all.
std::optional<int64_t> Outbox::MatchInPlay() {
    Statement s(db_.get(), "SELECT match_id FROM in_play WHERE server = ?1 ORDER BY started_at DESC LIMIT 1");
    s.Bind(1, server_);
    if (s && sqlite3_step(*s) == SQLITE_ROW) return sqlite3_column_int64(*s, 0);
    return std::nullopt;
}

// Loads whole rows, packed logs included, so Size() is the cheaper call when only the number
// matters.
std::vector<Outbox::Entry> Outbox::Entries() {
    std::vector<Entry> out;
    Statement s(
        db_.get(),
        "SELECT id, kind, match_id, ticket, score, log, attempts FROM outbox WHERE server = ?1 ORDER BY id");
    s.Bind(1, server_);
    while (s && sqlite3_step(*s) == SQLITE_ROW) {
        Entry e;
        e.id = sqlite3_column_int64(*s, 0);
        // The table's CHECK admits just the two kinds, so whatever is not 'abandon' is a
        // submission.
        e.kind = Text(*s, 1) == "abandon" ? Kind::Abandon : Kind::Submit;
        e.match = sqlite3_column_int64(*s, 2);
        e.ticket = Text(*s, 3);
        e.score = sqlite3_column_int64(*s, 4);
        e.packedLog = Text(*s, 5);
        e.attempts = sqlite3_column_int(*s, 6);
        out.push_back(std::move(e));
    }
    return out;
}

size_t Outbox::Size() {
    Statement s(db_.get(), "SELECT count(*) FROM outbox WHERE server = ?1");
    s.Bind(1, server_);
    if (s && sqlite3_step(*s) == SQLITE_ROW) return static_cast<size_t>(sqlite3_column_int64(*s, 0));
    return 0;
}

// Ids are unique across servers, so no server filter is needed. True means the statement ran, not
// that a row was there.
bool Outbox::Remove(int64_t id) {
    Statement s(db_.get(), "DELETE FROM outbox WHERE id = ?1");
    return s.Bind(1, id).Done();
}

// Adding inside the SQL avoids reading the count first. An Entry read earlier keeps its old
// number.
bool Outbox::CountAttempt(int64_t id) {
    Statement s(db_.get(), "UPDATE outbox SET attempts = attempts + 1 WHERE id = ?1");
    return s.Bind(1, id).Done();
}

}  // namespace tess
