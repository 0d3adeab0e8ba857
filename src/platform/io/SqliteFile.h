#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

struct sqlite3;

namespace tess {

struct SqliteClose {
    void operator()(sqlite3* db) const;
};
using SqliteHandle = std::unique_ptr<sqlite3, SqliteClose>;

// What one of the game's SQLite files must be to count as ours.
struct SqliteSchema {
    std::string label;        // starts every log line about the file: "Preferences file", "Match database"
    std::string kind;         // what it holds, for the reasons given: "preferences database"
    int applicationId = 0;    // PRAGMA application_id; tells our file apart from any other SQLite database
    int version = 0;          // PRAGMA user_version
    const char* createSql = nullptr;  // run on a fresh file, as one transaction; sets the two pragmas above
    // SQL that brings a file of an earlier version up to `version`, as one transaction, by the version it
    // starts from. A file of any other version is not one this game can use.
    std::vector<std::pair<int, const char*>> upgrades;
    const char* pragmas = nullptr;    // extra settings for a writable file (after WAL is on)
    bool serialized = true;           // false when the owner serialises every use of the connection itself
    // Prepares the owner's statements on an opened connection; any failure means the tables are not laid
    // out as expected. Called once per successful opening, so it must drop whatever an earlier call made.
    std::function<int(sqlite3*)> prepare;
};

// Opening the game's SQLite files, and small helpers they share (preferences, tournament records).
//
// Only a file that is not one of ours is ever set aside: bad header, another program's or an unknown
// version's database, a failed integrity check, unexpected tables. Everything else (I/O errors, a full
// disk, a read-only file or folder, a lock held by another process) only means that it cannot be written
// now: the file is left as it is and the caller can read what it can and try again later.
class SqliteFile {
public:
    // Files up to this size get a whole-file integrity check when opened (a few milliseconds at most).
    static constexpr int64_t WholeCheckBytes = 1 << 20;

    struct Opened {
        SqliteHandle db;      // writable, WAL, checked and prepared; null when it could not be opened
        int code = 0;         // why not (an SQLite result code)
        std::string why;
        std::optional<std::filesystem::path> setAside;  // where a broken file went, if one was found
    };

    // Opens (or creates) `file` for reading and writing; an empty path opens a private in-memory database.
    // A broken file is moved aside (logged) and a fresh one started in its place. `busyTimeoutMs` is how
    // long a lock held by another connection is waited for, during the opening and afterwards.
    // SQLite takes its memory from the game's small-block pool (this SQLite has no lookaside memory, so
    // otherwise every statement step, a score saved in the middle of a frame included, makes heap calls).
    // Done before SQLite first starts, by every open below; true when SQLite took it.
    static bool UseGameMemory();

    static Opened Open(const std::filesystem::path& file, const SqliteSchema& schema, int busyTimeoutMs);
    // A read-only view of whatever `file` holds now; null when nothing can be read or it is not one of
    // ours. Never changes or moves the file.
    static SqliteHandle OpenForReading(const std::filesystem::path& file, const SqliteSchema& schema);

    // Brings a connection's database of an earlier version up to date (a copy in memory of a file that
    // cannot be written, for example); an SQLite result code.
    static int Upgrade(sqlite3* db, const SqliteSchema& schema, std::string& why);

    // True for the result codes that mean the file is not a usable database of ours, as opposed to one
    // that cannot be reached or written right now.
    static bool IsBroken(int code);

    // Runs a constant single-row query and returns its first column; an SQLite result code.
    static int QueryInt(sqlite3* db, const char* sql, int& out);
    static int QueryText(sqlite3* db, const char* sql, std::string& out);
    static bool Exists(const std::filesystem::path& path);
    // Moves a broken file and its journals to <file>.corrupt-<n> (the first free n), keeping the bytes
    // for inspection; returns where it went, or nothing with ec set.
    static std::optional<std::filesystem::path> MoveAside(const std::filesystem::path& file, std::error_code& ec);
};

}  // namespace tess
