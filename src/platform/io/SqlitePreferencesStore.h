#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/io/PreferencesStore.h"
#include "platform/io/SqliteFile.h"

struct sqlite3_stmt;

namespace tess {

// Preferences kept in an SQLite file. Every Set commits on its own and survives a crash of the game as soon
// as it returns (WAL, synchronous=NORMAL: no fsync per write, so the score can be saved on every change).
// Reads come from a copy held in memory, so a read never touches the disk.
//
// A file that cannot be written right now (read-only, full disk, I/O error, locked by another process)
// is never given up: the store plays on with what it could read, keeps every change that could not be
// saved, and saves them all with the next change that can be, or between scenes. A save never waits for
// another process's lock.
class SqlitePreferencesStore final : public PreferencesStore {
public:
    // Never throws and always returns a working store. A file that is not a preferences database
    // (garbage, another program's database, a damaged one) is renamed to <name>.corrupt-<n> beside it, an
    // error is logged, and a fresh file is started. A file that merely cannot be written is left alone
    // (logged once).
    static std::unique_ptr<SqlitePreferencesStore> Open(const std::filesystem::path& file);
    // Makes a last attempt to save what is still unsaved.
    ~SqlitePreferencesStore() override;

    int GetInt(std::string_view key, int def = 0) override;
    void SetInt(std::string_view key, int value) override;
    float GetFloat(std::string_view key, float def = 0) override;
    void SetFloat(std::string_view key, float value) override;
    std::string GetString(std::string_view key, std::string_view def = "") override;
    void SetString(std::string_view key, std::string_view value) override;
    bool HasKey(std::string_view key) override;
    void DeleteKey(std::string_view key) override;
    void DeleteAll() override;

    const std::filesystem::path& File() const { return file_; }
    // True while no file is open for writing: changes are kept in memory until one can be.
    bool InMemory();
    // True while some change has not reached the file.
    bool HasUnsavedChanges();
    // Between scenes, where a pause is unseen: moves the write-ahead log into the database file, and
    // tries again to open and save a file that could not be written.
    void Checkpoint() override;

private:
    struct Entry {
        int kind = 0;
        std::variant<std::monostate, int64_t, double, std::string> value;
    };
    using Values = std::map<std::string, Entry, std::less<>>;
    struct Statements {
        sqlite3_stmt* all = nullptr;
        sqlite3_stmt* set = nullptr;
        sqlite3_stmt* remove = nullptr;
        sqlite3_stmt* clear = nullptr;
        sqlite3_stmt* begin = nullptr;
        sqlite3_stmt* commit = nullptr;
        void Finalize();
    };

    explicit SqlitePreferencesStore(std::filesystem::path file);

    SqliteSchema Schema();
    void Connect(int busyTimeoutMs);
    void Disconnect();
    static bool ReadAll(sqlite3_stmt* all, Values& out);
    void Merge(Values fromFile);
    void Change(std::string_view key, Entry entry);
    bool Save();
    // Writes `only` (when given) and every unsaved key in one transaction.
    int Flush(std::string& why, const std::string* only = nullptr);
    int Write(const std::string& key);
    void ReportCannotSave(const std::string& why);
    // Entries made ahead, at open and between scenes, for keys set for the first time in the middle of
    // a match: such a key is saved as a known one is, with no heap call of its own.
    static constexpr size_t SpareEntries = 8;
    static constexpr size_t SpareKeyLength = 64;
    void RefillSpares();
    std::vector<Values::node_type> spares_;

    std::filesystem::path file_;
    std::mutex mutex_;  // the values, the connection and its cached statements, used by one thread at a time
    SqliteHandle db_;
    Statements statements_;
    Values values_;
    std::set<std::string, std::less<>> unsaved_;  // keys changed since the last save (set or deleted)
    bool unsavedClear_ = false;                   // a DeleteAll not yet saved (applied before unsaved_)
    bool cannotSave_ = false;                     // reported once, until a save works again
    bool recovering_ = false;                     // replacing a file found damaged mid-run
};

}  // namespace tess
