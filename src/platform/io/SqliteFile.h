#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <system_error>

struct sqlite3;

namespace tess {

// Small helpers shared by the game's SQLite files (preferences, tournament records).
class SqliteFile {
public:
    // Runs a constant single-row query and returns its first column; an SQLite result code.
    static int QueryInt(sqlite3* db, const char* sql, int& out);
    static int QueryText(sqlite3* db, const char* sql, std::string& out);
    static bool Exists(const std::filesystem::path& path);
    // Moves a broken file and its journals to <file>.corrupt-<n> (the first free n), keeping the bytes
    // for inspection; returns where it went, or nothing with ec set.
    static std::optional<std::filesystem::path> MoveAside(const std::filesystem::path& file, std::error_code& ec);
};

}  // namespace tess
