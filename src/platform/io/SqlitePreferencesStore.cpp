#include "platform/io/SqlitePreferencesStore.h"

#include <sqlite3.h>

#include <cmath>
#include <exception>
#include <limits>
#include <optional>
#include <string>
#include <system_error>
#include <type_traits>
#include <utility>

#include "platform/core/Log.h"
#include "platform/io/MemoryPreferencesStore.h"
#include "platform/io/SqliteFile.h"

namespace fs = std::filesystem;

namespace tess {

namespace {

// Marks the file as ours ("TESS") so that some other SQLite database dropped at the same path is not
// mistaken for preferences.
constexpr int kApplicationId = 0x54455353;
constexpr int kSchemaVersion = 1;
// Long enough to ride out another running copy of the game committing, short enough not to stall a frame
// for long if that copy hangs.
constexpr int kBusyTimeoutMs = 250;

enum Kind : int { kInt = 1, kFloat = 2, kString = 3 };

constexpr const char* kCreateSchema =
    "BEGIN IMMEDIATE;"
    "CREATE TABLE IF NOT EXISTS preferences("
    "  key TEXT PRIMARY KEY NOT NULL,"
    "  kind INTEGER NOT NULL,"
    "  value"  // no declared type: SQLite keeps each value's own storage class
    ") WITHOUT ROWID;"
    "PRAGMA application_id = 1413829459;"  // kApplicationId
    "PRAGMA user_version = 1;"             // kSchemaVersion
    "COMMIT;";
static_assert(kApplicationId == 1413829459 && kSchemaVersion == 1, "keep kCreateSchema in step");

constexpr const char* kGetSql = "SELECT kind, value FROM preferences WHERE key = ?1";
constexpr const char* kSetSql = "INSERT OR REPLACE INTO preferences(key, kind, value) VALUES(?1, ?2, ?3)";
constexpr const char* kHasSql = "SELECT 1 FROM preferences WHERE key = ?1";
constexpr const char* kRemoveSql = "DELETE FROM preferences WHERE key = ?1";
constexpr const char* kClearSql = "DELETE FROM preferences";

struct CloseDb {
    void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
};
using DbHandle = std::unique_ptr<sqlite3, CloseDb>;

void Finalize(sqlite3_stmt*& statement) {
    sqlite3_finalize(statement);
    statement = nullptr;
}

// Resets a cached statement when leaving scope: releases its read snapshot and the caller's buffers.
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

int BindText(sqlite3_stmt* statement, int index, std::string_view text) {
    // An empty view may have a null data(); SQLite would bind that as NULL rather than "".
    const char* data = text.data() ? text.data() : "";
    return sqlite3_bind_text64(statement, index, data, text.size(), SQLITE_STATIC, SQLITE_UTF8);
}

using Sql = SqliteFile;

}  // namespace

struct SqlitePreferencesStore::Attempt {
    std::unique_ptr<SqlitePreferencesStore> store;
    int code = SQLITE_OK;
    std::string why;
};

SqlitePreferencesStore::Attempt SqlitePreferencesStore::TryOpen(const fs::path& file) {
    Attempt attempt;
    auto fail = [&](int code, std::string why) {
        attempt.code = code;
        attempt.why = std::move(why);
        return std::move(attempt);
    };

    sqlite3* raw = nullptr;
    // NOMUTEX: the store's own mutex already serialises every use of the connection.
    int rc = sqlite3_open_v2(file.c_str(), &raw,
                             SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    DbHandle db(raw);
    auto error = [&](int code) { return std::string(db ? sqlite3_errmsg(db.get()) : sqlite3_errstr(code)); };
    if (rc != SQLITE_OK) return fail(rc, "cannot open: " + error(rc));
    // Closing a connection normally checkpoints the WAL into the main file. If this file turns out to be
    // unusable it is moved aside for inspection, so it must be left exactly as found.
    sqlite3_db_config(db.get(), SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    sqlite3_busy_timeout(db.get(), kBusyTimeoutMs);
    // SQLite quietly opens a write-protected file read-only; every later save would then fail.
    if (sqlite3_db_readonly(db.get(), "main") == 1) return fail(SQLITE_READONLY, "the file is read-only");

    // The first read of the header is where garbage files fail ("file is not a database").
    int applicationId = 0, version = 0, objects = 0;
    if ((rc = Sql::QueryInt(db.get(), "PRAGMA application_id", applicationId)) != SQLITE_OK ||
        (rc = Sql::QueryInt(db.get(), "PRAGMA user_version", version)) != SQLITE_OK ||
        (rc = Sql::QueryInt(db.get(), "SELECT count(*) FROM sqlite_master", objects)) != SQLITE_OK)
        return fail(rc, error(rc));
    const bool fresh = applicationId == 0 && version == 0 && objects == 0;
    if (!fresh && applicationId != kApplicationId) return fail(SQLITE_FORMAT, "not a preferences database");
    if (!fresh && version != kSchemaVersion)
        return fail(SQLITE_FORMAT, "unsupported preferences version " + std::to_string(version));

    std::string journal;
    if ((rc = Sql::QueryText(db.get(), "PRAGMA journal_mode = WAL", journal)) != SQLITE_OK)
        return fail(rc, error(rc));
    if (journal != "wal")
        Log::Warning("Preferences file " + file.string() + " cannot use WAL (journal mode " + journal +
                     "); saving will be slower");
    if ((rc = sqlite3_exec(db.get(), "PRAGMA synchronous = NORMAL", nullptr, nullptr, nullptr)) != SQLITE_OK)
        return fail(rc, error(rc));
    // No automatic checkpoint inside a write: it syncs the file and stalls the frame that saved the
    // score. The game checkpoints between scenes instead (Checkpoint), and closing checkpoints too.
    sqlite3_exec(db.get(), "PRAGMA wal_autocheckpoint = 0", nullptr, nullptr, nullptr);

    if (fresh && (rc = sqlite3_exec(db.get(), kCreateSchema, nullptr, nullptr, nullptr)) != SQLITE_OK) {
        std::string why = error(rc);
        sqlite3_exec(db.get(), "ROLLBACK", nullptr, nullptr, nullptr);
        return fail(rc, "cannot create the preferences table: " + why);
    }

    // Catches a damaged page now rather than as a failed read in the middle of a game; the file is small.
    std::string check;
    if ((rc = Sql::QueryText(db.get(), "PRAGMA quick_check(1)", check)) != SQLITE_OK) return fail(rc, error(rc));
    if (check != "ok") return fail(SQLITE_CORRUPT, "damaged: " + check);

    Statements statements;
    auto prepare = [&](const char* sql, sqlite3_stmt*& out) {
        return sqlite3_prepare_v3(db.get(), sql, -1, SQLITE_PREPARE_PERSISTENT, &out, nullptr);
    };
    if ((rc = prepare(kGetSql, statements.get)) != SQLITE_OK ||
        (rc = prepare(kSetSql, statements.set)) != SQLITE_OK ||
        (rc = prepare(kHasSql, statements.has)) != SQLITE_OK ||
        (rc = prepare(kRemoveSql, statements.remove)) != SQLITE_OK ||
        (rc = prepare(kClearSql, statements.clear)) != SQLITE_OK) {
        std::string why = "unexpected table layout: " + error(rc);
        for (sqlite3_stmt** s :
             {&statements.get, &statements.set, &statements.has, &statements.remove, &statements.clear})
            Finalize(*s);
        return fail(SQLITE_FORMAT, std::move(why));
    }

    sqlite3_db_config(db.get(), SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 0, nullptr);
    attempt.store.reset(new SqlitePreferencesStore(file, db.release(), statements));
    return attempt;
}

std::unique_ptr<SqlitePreferencesStore> SqlitePreferencesStore::Open(const fs::path& file) {
    const std::string name = file.string();
    try {
        Attempt first = TryOpen(file);
        if (first.store) return std::move(first.store);

        if (first.code == SQLITE_BUSY || first.code == SQLITE_LOCKED) {
            // Most likely another copy of the game holds it: the file is fine and must not be moved.
            Log::Error("Preferences file " + name + " is in use (" + first.why +
                       "); settings will not be saved this session");
        } else if (Sql::Exists(file)) {
            std::error_code ec;
            if (auto aside = Sql::MoveAside(file, ec)) {
                Log::Error("Preferences file " + name + " is unusable (" + first.why + "); kept it as " +
                           aside->string() + " and starting over with default settings");
                Attempt second = TryOpen(file);
                if (second.store) return std::move(second.store);
                Log::Error("Cannot create preferences file " + name + " (" + second.why +
                           "); settings will not be saved this session");
            } else {
                Log::Error("Preferences file " + name + " is unusable (" + first.why +
                           ") and cannot be moved aside (" + ec.message() +
                           "); settings will not be saved this session");
            }
        } else {
            Log::Error("Cannot create preferences file " + name + " (" + first.why +
                       "); settings will not be saved this session");
        }
    } catch (const std::exception& e) {
        Log::Error("Cannot open preferences file " + name + ": " + e.what());
    }
    return std::unique_ptr<SqlitePreferencesStore>(new SqlitePreferencesStore(file));
}

SqlitePreferencesStore::SqlitePreferencesStore(fs::path file, sqlite3* db, Statements statements)
    : file_(std::move(file)), db_(db), statements_(statements) {}

SqlitePreferencesStore::SqlitePreferencesStore(fs::path file)
    : file_(std::move(file)), fallback_(std::make_unique<MemoryPreferencesStore>()) {}

SqlitePreferencesStore::~SqlitePreferencesStore() {
    for (sqlite3_stmt** s :
         {&statements_.get, &statements_.set, &statements_.has, &statements_.remove, &statements_.clear})
        Finalize(*s);
    // Closing checkpoints the WAL into the main file.
    if (db_) sqlite3_close_v2(db_);
}

void SqlitePreferencesStore::LogFailure(const char* what, std::string_view key) {
    Log::Error(std::string("Cannot ") + what + " preference '" + std::string(key) + "' in " + file_.string() +
               ": " + sqlite3_errmsg(db_));
}

template <typename T>
T SqlitePreferencesStore::Get(std::string_view key, T def) {
    std::lock_guard lock(mutex_);
    sqlite3_stmt* statement = statements_.get;
    StatementScope scope(statement);
    if (BindText(statement, 1, key) != SQLITE_OK) {
        LogFailure("read", key);
        return def;
    }
    const int rc = sqlite3_step(statement);
    if (rc == SQLITE_DONE) return def;
    if (rc != SQLITE_ROW) {
        LogFailure("read", key);
        return def;
    }
    const int kind = sqlite3_column_int(statement, 0);
    if constexpr (std::is_same_v<T, int>) {
        if (kind != kInt) return def;
        const sqlite3_int64 value = sqlite3_column_int64(statement, 1);
        if (value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max()) return def;
        return static_cast<int>(value);
    } else if constexpr (std::is_same_v<T, float>) {
        if (kind != kFloat) return def;
        // SQLite stores a NaN as NULL.
        if (sqlite3_column_type(statement, 1) == SQLITE_NULL) return std::numeric_limits<float>::quiet_NaN();
        return static_cast<float>(sqlite3_column_double(statement, 1));
    } else {
        if (kind != kString) return def;
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, 1));
        const int size = sqlite3_column_bytes(statement, 1);
        return text ? std::string(text, static_cast<size_t>(size)) : std::string();
    }
}

template <typename Bind>
void SqlitePreferencesStore::Set(std::string_view key, int kind, Bind&& bindValue) {
    std::lock_guard lock(mutex_);
    sqlite3_stmt* statement = statements_.set;
    StatementScope scope(statement);
    if (BindText(statement, 1, key) != SQLITE_OK || sqlite3_bind_int(statement, 2, kind) != SQLITE_OK ||
        bindValue(statement) != SQLITE_OK || sqlite3_step(statement) != SQLITE_DONE)
        LogFailure("save", key);
}

bool SqlitePreferencesStore::Run(sqlite3_stmt* statement, std::string_view key, const char* what) {
    StatementScope scope(statement);
    if (BindText(statement, 1, key) != SQLITE_OK) {
        LogFailure(what, key);
        return false;
    }
    const int rc = sqlite3_step(statement);
    if (rc != SQLITE_ROW && rc != SQLITE_DONE) LogFailure(what, key);
    return rc == SQLITE_ROW;
}

int SqlitePreferencesStore::GetInt(std::string_view key, int def) {
    if (fallback_) return fallback_->GetInt(key, def);
    return Get<int>(key, def);
}

void SqlitePreferencesStore::SetInt(std::string_view key, int value) {
    if (fallback_) return fallback_->SetInt(key, value);
    Set(key, kInt, [value](sqlite3_stmt* s) { return sqlite3_bind_int(s, 3, value); });
}

float SqlitePreferencesStore::GetFloat(std::string_view key, float def) {
    if (fallback_) return fallback_->GetFloat(key, def);
    return Get<float>(key, def);
}

void SqlitePreferencesStore::SetFloat(std::string_view key, float value) {
    if (fallback_) return fallback_->SetFloat(key, value);
    Set(key, kFloat, [value](sqlite3_stmt* s) { return sqlite3_bind_double(s, 3, value); });
}

std::string SqlitePreferencesStore::GetString(std::string_view key, std::string_view def) {
    if (fallback_) return fallback_->GetString(key, def);
    return Get<std::string>(key, std::string(def));
}

void SqlitePreferencesStore::SetString(std::string_view key, std::string_view value) {
    if (fallback_) return fallback_->SetString(key, value);
    Set(key, kString, [value](sqlite3_stmt* s) { return BindText(s, 3, value); });
}

bool SqlitePreferencesStore::HasKey(std::string_view key) {
    if (fallback_) return fallback_->HasKey(key);
    std::lock_guard lock(mutex_);
    return Run(statements_.has, key, "look up");
}

void SqlitePreferencesStore::DeleteKey(std::string_view key) {
    if (fallback_) return fallback_->DeleteKey(key);
    std::lock_guard lock(mutex_);
    Run(statements_.remove, key, "delete");
}

void SqlitePreferencesStore::DeleteAll() {
    if (fallback_) return fallback_->DeleteAll();
    std::lock_guard lock(mutex_);
    StatementScope scope(statements_.clear);
    if (sqlite3_step(statements_.clear) != SQLITE_DONE)
        Log::Error("Cannot delete all preferences in " + file_.string() + ": " + sqlite3_errmsg(db_));
}

void SqlitePreferencesStore::Checkpoint() {
    if (!db_) return;
    int rc = sqlite3_wal_checkpoint_v2(db_, nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
    if (rc != SQLITE_OK && rc != SQLITE_BUSY) Log::Error(std::string("Preferences checkpoint failed: ") + sqlite3_errstr(rc));
}

}  // namespace tess
