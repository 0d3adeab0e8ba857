#include "platform/io/SqliteFile.h"

#include <sqlite3.h>

#include "platform/core/Log.h"

namespace tess {

namespace fs = std::filesystem;

int SqliteFile::QueryInt(sqlite3* db, const char* sql, int& out) {
    sqlite3_stmt* statement = nullptr;
    int rc = sqlite3_prepare_v2(db, sql, -1, &statement, nullptr);
    if (rc == SQLITE_OK) {
        rc = sqlite3_step(statement);
        if (rc == SQLITE_ROW) {
            out = sqlite3_column_int(statement, 0);
            rc = SQLITE_OK;
        }
    }
    sqlite3_finalize(statement);
    return rc;
}

int SqliteFile::QueryText(sqlite3* db, const char* sql, std::string& out) {
    sqlite3_stmt* statement = nullptr;
    int rc = sqlite3_prepare_v2(db, sql, -1, &statement, nullptr);
    if (rc == SQLITE_OK) {
        rc = sqlite3_step(statement);
        if (rc == SQLITE_ROW) {
            const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
            out = text ? text : "";
            rc = SQLITE_OK;
        }
    }
    sqlite3_finalize(statement);
    return rc;
}

bool SqliteFile::Exists(const fs::path& path) {
    std::error_code ec;
    return fs::exists(fs::symlink_status(path, ec));
}

std::optional<fs::path> SqliteFile::MoveAside(const fs::path& file, std::error_code& ec) {
    fs::path target;
    for (int n = 1;; ++n) {
        target = file;
        target += ".corrupt-" + std::to_string(n);
        if (!Exists(target)) break;
    }
    fs::rename(file, target, ec);
    if (ec) return std::nullopt;
    // Journals go with the file: the WAL may hold the latest writes, and under the matching name SQLite
    // can still open the pair for inspection.
    for (const char* suffix : {"-wal", "-journal"}) {
        fs::path from = file, to = target;
        from += suffix;
        to += suffix;
        if (!Exists(from)) continue;
        std::error_code moveError;
        fs::rename(from, to, moveError);
        if (moveError) Log::Error("Cannot move " + from.string() + " aside: " + moveError.message());
    }
    // The shared-memory index is rebuilt from the WAL; it holds nothing worth keeping.
    fs::path shm = file;
    shm += "-shm";
    std::error_code ignored;
    fs::remove(shm, ignored);
    return target;
}

}  // namespace tess
