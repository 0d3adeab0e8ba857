#pragma once

#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "platform/io/PreferencesStore.h"

struct sqlite3;
struct sqlite3_stmt;

namespace tess {

class MemoryPreferencesStore;

// Preferences kept in an SQLite file. Every Set commits on its own and survives a crash of the game as soon
// as it returns (WAL, synchronous=NORMAL: no fsync per write, so the score can be saved on every change).
class SqlitePreferencesStore final : public PreferencesStore {
public:
    // Never throws and always returns a working store. A file that is not a usable preferences database
    // (garbage, another schema, cannot be opened) is renamed to <name>.corrupt-<n> beside it, an error is
    // logged, and a fresh file is started. If no file can be used at all the store keeps values in memory
    // for this run only.
    static std::unique_ptr<SqlitePreferencesStore> Open(const std::filesystem::path& file);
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
    // True when the file could not be used and nothing will outlive this run.
    bool InMemory() const { return fallback_ != nullptr; }
    // Moves the write-ahead log into the database file; called between scenes, where a pause is unseen.
    void Checkpoint() override;

private:
    struct Statements {
        sqlite3_stmt* get = nullptr;
        sqlite3_stmt* set = nullptr;
        sqlite3_stmt* has = nullptr;
        sqlite3_stmt* remove = nullptr;
        sqlite3_stmt* clear = nullptr;
    };

    SqlitePreferencesStore(std::filesystem::path file, sqlite3* db, Statements statements);
    explicit SqlitePreferencesStore(std::filesystem::path file);

    struct Attempt;
    static Attempt TryOpen(const std::filesystem::path& file);

    template <typename T>
    T Get(std::string_view key, T def);
    template <typename Bind>
    void Set(std::string_view key, int kind, Bind&& bindValue);
    bool Run(sqlite3_stmt* statement, std::string_view key, const char* what);
    void LogFailure(const char* what, std::string_view key);

    std::filesystem::path file_;
    std::mutex mutex_;  // one connection and its cached statements, used by one thread at a time
    sqlite3* db_ = nullptr;
    Statements statements_;
    std::unique_ptr<MemoryPreferencesStore> fallback_;
};

}  // namespace tess
