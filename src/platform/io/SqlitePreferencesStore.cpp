#include "platform/io/SqlitePreferencesStore.h"

#include <sqlite3.h>

#include <cmath>
#include <exception>
#include <limits>
#include <string>
#include <type_traits>
#include <utility>

#include "platform/core/Log.h"

namespace fs = std::filesystem;

namespace tess {

namespace {

// Marks the file as ours ("TESS") so that some other SQLite database dropped at the same path is not
// mistaken for preferences.
constexpr int kApplicationId = 0x54455353;
constexpr int kSchemaVersion = 1;
// At start-up (before the first frame) and at shutdown a lock held by another running copy of the game is
// worth riding out; inside a frame nothing waits: a save that finds the file locked is kept for later.
constexpr int kStartBusyTimeoutMs = 250;
constexpr int kCloseBusyTimeoutMs = 1000;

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

constexpr const char* kAllSql = "SELECT key, kind, value FROM preferences";
constexpr const char* kSetSql = "INSERT OR REPLACE INTO preferences(key, kind, value) VALUES(?1, ?2, ?3)";
constexpr const char* kRemoveSql = "DELETE FROM preferences WHERE key = ?1";
constexpr const char* kClearSql = "DELETE FROM preferences";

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

int Step(sqlite3_stmt* statement) {
    const int rc = sqlite3_step(statement);
    return rc == SQLITE_DONE || rc == SQLITE_ROW ? SQLITE_OK : rc;
}

}  // namespace

void SqlitePreferencesStore::Statements::Finalize() {
    for (sqlite3_stmt** s : {&all, &set, &remove, &clear, &begin, &commit}) {
        sqlite3_finalize(*s);
        *s = nullptr;
    }
}

SqliteSchema SqlitePreferencesStore::Schema() {
    SqliteSchema schema;
    schema.label = "Preferences file";
    schema.kind = "preferences database";
    schema.applicationId = kApplicationId;
    schema.version = kSchemaVersion;
    schema.createSql = kCreateSchema;
    // No automatic checkpoint inside a write: it syncs the file and stalls the frame that saved the
    // score. The game checkpoints between scenes instead (Checkpoint), and closing checkpoints too.
    schema.pragmas = "PRAGMA wal_autocheckpoint = 0";
    // The store's own mutex already serialises every use of the connection.
    schema.serialized = false;
    schema.prepare = [this](sqlite3* db) {
        statements_.Finalize();
        auto prepare = [&](const char* sql, sqlite3_stmt*& out) {
            return sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, &out, nullptr);
        };
        int rc;
        if ((rc = prepare(kAllSql, statements_.all)) != SQLITE_OK ||
            (rc = prepare(kSetSql, statements_.set)) != SQLITE_OK ||
            (rc = prepare(kRemoveSql, statements_.remove)) != SQLITE_OK ||
            (rc = prepare(kClearSql, statements_.clear)) != SQLITE_OK ||
            (rc = prepare("BEGIN IMMEDIATE", statements_.begin)) != SQLITE_OK ||
            (rc = prepare("COMMIT", statements_.commit)) != SQLITE_OK)
            statements_.Finalize();
        return rc;
    };
    return schema;
}

std::unique_ptr<SqlitePreferencesStore> SqlitePreferencesStore::Open(const fs::path& file) {
    std::unique_ptr<SqlitePreferencesStore> store(new SqlitePreferencesStore(file));
    try {
        std::lock_guard lock(store->mutex_);
        store->spares_.reserve(SpareEntries);
        store->RefillSpares();
        store->Connect(kStartBusyTimeoutMs);
        if (!store->db_) {
            // Play on with what the file holds, if anything can be read from it.
            SqliteSchema schema = store->Schema();
            schema.prepare = nullptr;
            if (SqliteHandle reader = SqliteFile::OpenForReading(file, schema)) {
                sqlite3_stmt* all = nullptr;
                if (sqlite3_prepare_v2(reader.get(), kAllSql, -1, &all, nullptr) == SQLITE_OK) {
                    Values values;
                    if (ReadAll(all, values)) store->values_ = std::move(values);
                }
                sqlite3_finalize(all);
            }
        }
    } catch (const std::exception& e) {
        Log::Error("Cannot open preferences file " + file.string() + ": " + e.what());
    }
    return store;
}

SqlitePreferencesStore::SqlitePreferencesStore(fs::path file) : file_(std::move(file)) {}

SqlitePreferencesStore::~SqlitePreferencesStore() {
    std::lock_guard lock(mutex_);
    try {
        if (!unsaved_.empty() || unsavedClear_) {
            if (!db_) Connect(kCloseBusyTimeoutMs);
            // One more try, now allowed to wait for another process's lock.
            if (db_) sqlite3_busy_timeout(db_.get(), kCloseBusyTimeoutMs);
            if (!Save())
                Log::Error("Preferences file " + file_.string() + ": " + std::to_string(unsaved_.size()) +
                           " changed settings could not be saved");
        }
    } catch (const std::exception& e) {
        Log::Error("Cannot save preferences to " + file_.string() + ": " + e.what());
    }
    // Closing checkpoints the WAL into the main file.
    Disconnect();
}

// Opens the file for writing and takes up what it holds (changes not yet saved stay on top). Called with
// the mutex held.
void SqlitePreferencesStore::Connect(int busyTimeoutMs) {
    SqliteFile::Opened opened = SqliteFile::Open(file_, Schema(), busyTimeoutMs);
    if (!opened.db) {
        ReportCannotSave(opened.why);
        return;
    }
    db_ = std::move(opened.db);
    sqlite3_busy_timeout(db_.get(), 0);
    Values fromFile;
    if (!ReadAll(statements_.all, fromFile)) {
        ReportCannotSave(sqlite3_errmsg(db_.get()));
        Disconnect();
        return;
    }
    if (opened.setAside) {
        // The fresh file holds nothing: everything known is saved into it.
        for (const auto& [key, entry] : values_) unsaved_.insert(key);
        unsavedClear_ = false;
    } else {
        Merge(std::move(fromFile));
    }
    Save();
}

void SqlitePreferencesStore::Disconnect() {
    statements_.Finalize();
    db_.reset();
}

bool SqlitePreferencesStore::ReadAll(sqlite3_stmt* all, Values& out) {
    StatementScope scope(all);
    int rc;
    while ((rc = sqlite3_step(all)) == SQLITE_ROW) {
        const auto* key = reinterpret_cast<const char*>(sqlite3_column_text(all, 0));
        if (!key) continue;
        Entry entry;
        entry.kind = sqlite3_column_int(all, 1);
        switch (entry.kind) {
            case kInt:
                entry.value = static_cast<int64_t>(sqlite3_column_int64(all, 2));
                break;
            case kFloat:
                // SQLite stores a NaN as NULL.
                entry.value = sqlite3_column_type(all, 2) == SQLITE_NULL ? std::numeric_limits<double>::quiet_NaN()
                                                                        : sqlite3_column_double(all, 2);
                break;
            case kString: {
                const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(all, 2));
                const int size = sqlite3_column_bytes(all, 2);
                entry.value = text ? std::string(text, static_cast<size_t>(size)) : std::string();
                break;
            }
            default:
                break;  // unknown to this version: present, but no typed read sees it
        }
        out.insert_or_assign(std::string(key, static_cast<size_t>(sqlite3_column_bytes(all, 0))),
                             std::move(entry));
    }
    return rc == SQLITE_DONE;
}

// What the file holds, with this run's unsaved changes applied on top of it.
void SqlitePreferencesStore::Merge(Values fromFile) {
    if (unsavedClear_) fromFile.clear();
    for (const std::string& key : unsaved_) {
        auto ours = values_.find(key);
        if (ours == values_.end()) fromFile.erase(key);
        else fromFile.insert_or_assign(key, ours->second);
    }
    values_ = std::move(fromFile);
}

void SqlitePreferencesStore::Change(std::string_view key, Entry entry) {
    std::lock_guard lock(mutex_);
    auto found = values_.find(key);
    const bool alone = db_ && unsaved_.empty() && !unsavedClear_ && !cannotSave_;
    bool placed = false;
    if (found == values_.end() && alone && !spares_.empty() && key.size() <= SpareKeyLength) {
        // A new key: it takes an entry made ahead, then goes the way of a known one.
        Values::node_type node = std::move(spares_.back());
        spares_.pop_back();
        node.key().assign(key);
        node.mapped() = std::move(entry);
        found = values_.insert(std::move(node)).position;
        placed = true;
    }
    if (found != values_.end() && alone) {
        // A key already known changed with nothing else pending (the high score on a placement): written
        // in place, its key not copied into the pending list, so the frame that saves it makes no heap
        // call. A failure takes the full path below (retry, recovery, report).
        if (!placed) found->second = std::move(entry);
        std::string why;
        if (Flush(why, &found->first) == SQLITE_OK) return;
        unsaved_.emplace(key);
        Save();
        return;
    }
    values_.insert_or_assign(std::string(key), std::move(entry));
    unsaved_.emplace(key);
    Save();
}

// Writes every unsaved change in one transaction; on failure they all stay unsaved for the next try.
bool SqlitePreferencesStore::Save() {
    if (!db_) return false;  // reopened between scenes, not inside a frame
    std::string why;
    const int rc = unsaved_.empty() && !unsavedClear_ ? SQLITE_OK : Flush(why);
    if (rc != SQLITE_OK && SqliteFile::IsBroken(rc) && !recovering_) {
        // The file was damaged under us: it goes aside and a fresh one gets everything known.
        Log::Error("Preferences file " + file_.string() + " is damaged (" + why + ")");
        Disconnect();
        recovering_ = true;
        Connect(0);
        recovering_ = false;
        return db_ && unsaved_.empty() && !unsavedClear_;
    }
    if (rc != SQLITE_OK) {
        ReportCannotSave(why);
        return false;
    }
    if (cannotSave_) Log::Info("Preferences file " + file_.string() + " is saved again");
    cannotSave_ = false;
    return true;
}

// The key's row as the store holds it: written, or removed when the key is gone.
int SqlitePreferencesStore::Write(const std::string& key) {
    int rc;
    auto found = values_.find(key);
    if (found == values_.end()) {
        StatementScope scope(statements_.remove);
        rc = BindText(statements_.remove, 1, key);
        if (rc == SQLITE_OK) rc = Step(statements_.remove);
        return rc;
    }
    const Entry& entry = found->second;
    sqlite3_stmt* set = statements_.set;
    StatementScope scope(set);
    rc = BindText(set, 1, key);
    if (rc == SQLITE_OK) rc = sqlite3_bind_int(set, 2, entry.kind);
    if (rc == SQLITE_OK) {
        if (auto* i = std::get_if<int64_t>(&entry.value)) rc = sqlite3_bind_int64(set, 3, *i);
        else if (auto* d = std::get_if<double>(&entry.value)) rc = sqlite3_bind_double(set, 3, *d);
        else if (auto* s = std::get_if<std::string>(&entry.value)) rc = BindText(set, 3, *s);
        else rc = sqlite3_bind_null(set, 3);
    }
    if (rc == SQLITE_OK) rc = Step(set);
    return rc;
}

int SqlitePreferencesStore::Flush(std::string& why, const std::string* only) {
    sqlite3* db = db_.get();
    // Begin and commit are prepared once: parsing them again on every save takes from the heap.
    int rc;
    {
        StatementScope scope(statements_.begin);
        rc = Step(statements_.begin);
    }
    if (rc == SQLITE_OK && unsavedClear_) {
        StatementScope scope(statements_.clear);
        rc = Step(statements_.clear);
    }
    if (rc == SQLITE_OK && only) rc = Write(*only);
    for (auto key = unsaved_.begin(); rc == SQLITE_OK && key != unsaved_.end(); ++key) rc = Write(*key);
    if (rc == SQLITE_OK) {
        StatementScope scope(statements_.commit);
        rc = Step(statements_.commit);
    }
    if (rc != SQLITE_OK) {
        why = sqlite3_errmsg(db);  // before the rollback replaces it
        if (!sqlite3_get_autocommit(db)) sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
        return rc;
    }
    unsaved_.clear();
    unsavedClear_ = false;
    return SQLITE_OK;
}

void SqlitePreferencesStore::ReportCannotSave(const std::string& why) {
    if (cannotSave_) return;
    cannotSave_ = true;
    Log::Error("Preferences file " + file_.string() + " cannot be written now (" + why +
               "); playing on, and changed settings are saved once it can be");
}

int SqlitePreferencesStore::GetInt(std::string_view key, int def) {
    std::lock_guard lock(mutex_);
    auto found = values_.find(key);
    if (found == values_.end() || found->second.kind != kInt) return def;
    const auto* value = std::get_if<int64_t>(&found->second.value);
    if (!value || *value < std::numeric_limits<int>::min() || *value > std::numeric_limits<int>::max()) return def;
    return static_cast<int>(*value);
}

void SqlitePreferencesStore::SetInt(std::string_view key, int value) {
    Change(key, Entry{kInt, static_cast<int64_t>(value)});
}

float SqlitePreferencesStore::GetFloat(std::string_view key, float def) {
    std::lock_guard lock(mutex_);
    auto found = values_.find(key);
    if (found == values_.end() || found->second.kind != kFloat) return def;
    const auto* value = std::get_if<double>(&found->second.value);
    return value ? static_cast<float>(*value) : def;
}

void SqlitePreferencesStore::SetFloat(std::string_view key, float value) {
    Change(key, Entry{kFloat, static_cast<double>(value)});
}

std::string SqlitePreferencesStore::GetString(std::string_view key, std::string_view def) {
    std::lock_guard lock(mutex_);
    auto found = values_.find(key);
    if (found == values_.end() || found->second.kind != kString) return std::string(def);
    const auto* value = std::get_if<std::string>(&found->second.value);
    return value ? *value : std::string(def);
}

void SqlitePreferencesStore::SetString(std::string_view key, std::string_view value) {
    Change(key, Entry{kString, std::string(value)});
}

bool SqlitePreferencesStore::HasKey(std::string_view key) {
    std::lock_guard lock(mutex_);
    return values_.find(key) != values_.end();
}

void SqlitePreferencesStore::DeleteKey(std::string_view key) {
    std::lock_guard lock(mutex_);
    auto found = values_.find(key);
    if (found != values_.end()) values_.erase(found);
    unsaved_.emplace(key);
    Save();
}

void SqlitePreferencesStore::DeleteAll() {
    std::lock_guard lock(mutex_);
    values_.clear();
    unsaved_.clear();
    unsavedClear_ = true;
    Save();
}

bool SqlitePreferencesStore::InMemory() {
    std::lock_guard lock(mutex_);
    return !db_;
}

bool SqlitePreferencesStore::HasUnsavedChanges() {
    std::lock_guard lock(mutex_);
    return !unsaved_.empty() || unsavedClear_;
}

void SqlitePreferencesStore::RefillSpares() {
    Values maker;
    while (spares_.size() < SpareEntries) {
        std::string key;
        key.reserve(SpareKeyLength);
        maker.emplace(std::move(key), Entry{});
        spares_.push_back(maker.extract(maker.begin()));
    }
}

void SqlitePreferencesStore::Checkpoint() {
    std::lock_guard lock(mutex_);
    RefillSpares();
    if (!db_) Connect(0);  // also takes up what the file holds now that it can be read
    else Save();
    if (!db_) return;
    const int rc = sqlite3_wal_checkpoint_v2(db_.get(), nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
    if (rc != SQLITE_OK && rc != SQLITE_BUSY)
        Log::Error(std::string("Preferences checkpoint failed: ") + sqlite3_errstr(rc));
}

}  // namespace tess
