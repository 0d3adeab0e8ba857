#include "platform/io/SqliteFile.h"

#include <sqlite3.h>

#include <stdlib.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <new>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/core/Log.h"
#include "platform/core/SmallBlockPool.h"

namespace tess {

namespace fs = std::filesystem;

void SqliteClose::operator()(sqlite3* db) const {
    sqlite3_close_v2(db);
}

namespace {

// Each block starts with its size (SQLite asks for it back, and the pool needs it to free the block);
// 16 bytes keep the memory handed to SQLite aligned as malloc's is.
constexpr size_t MemoryHeader = 16;

// Page cache slots: SQLite's default page of 4 KiB and its header, for a few databases' working sets.
constexpr size_t PageHeaderRoom = 256;
constexpr size_t PageSlotSize = 4096 + PageHeaderRoom;
constexpr size_t PageCacheSlots = 256;

// Blocks too big for the pool (a page and its header, mostly) that SQLite gave back, kept for its next
// requests of the same size: the first row a match writes into a table takes a page in that frame,
// and the lobby's writes have freed blocks of just that size. Never destroyed (SQLite may free during
// static destruction); sanitized builds keep none, so a block used after it was freed is reported.
struct BigBlocks {
    static constexpr size_t MaxBlock = 128 * 1024, MaxKept = 512 * 1024;
    struct Free {
        Free* next;
    };
    std::mutex mutex;
    std::vector<std::pair<size_t, Free*>> lists;  // by total size; few sizes
    size_t kept = 0;
};
#if defined(__SANITIZE_ADDRESS__)
constexpr bool KeepBigBlocks = false;
#else
constexpr bool KeepBigBlocks = true;
#endif

BigBlocks& Big() {
    alignas(BigBlocks) static unsigned char storage[sizeof(BigBlocks)];
    static BigBlocks* big = [] {
        auto* b = new (storage) BigBlocks;
        b->lists.reserve(64);
        return b;
    }();
    return *big;
}

void* TakeKept(size_t total) {
    if (!KeepBigBlocks || SmallBlockPool::BlockSize(total) != 0 || total > BigBlocks::MaxBlock)
        return nullptr;
    BigBlocks& big = Big();
    std::lock_guard lock(big.mutex);
    for (auto& [size, list] : big.lists)
        if (size == total && list) {
            BigBlocks::Free* block = list;
            list = block->next;
            big.kept -= total;
            return block;
        }
    return nullptr;
}

bool Keep(void* block, size_t total) {
    if (!KeepBigBlocks || SmallBlockPool::BlockSize(total) != 0 || total > BigBlocks::MaxBlock) return false;
    BigBlocks& big = Big();
    std::lock_guard lock(big.mutex);
    if (big.kept + total > BigBlocks::MaxKept) return false;
    auto it =
        std::find_if(big.lists.begin(), big.lists.end(), [total](const auto& l) { return l.first == total; });
    if (it == big.lists.end()) {
        if (big.lists.size() == big.lists.capacity()) return false;  // no list grows here
        it = big.lists.insert(big.lists.end(), {total, nullptr});
    }
    auto* free = static_cast<BigBlocks::Free*>(block);
    free->next = it->second;
    it->second = free;
    big.kept += total;
    return true;
}

void* PoolMalloc(int bytes) {
    if (bytes <= 0) return nullptr;
    const size_t total = size_t(bytes) + MemoryHeader;
    if (auto* kept = static_cast<unsigned char*>(TakeKept(total))) {
        std::memcpy(kept, &total, sizeof total);
        return kept + MemoryHeader;
    }
    try {
        auto* block = static_cast<unsigned char*>(SmallBlockPool::Allocate(total));
        std::memcpy(block, &total, sizeof total);
        return block + MemoryHeader;
    } catch (const std::bad_alloc&) {
        return nullptr;  // SQLite reports SQLITE_NOMEM
    }
}

size_t TotalOf(void* memory) {
    size_t total = 0;
    std::memcpy(&total, static_cast<unsigned char*>(memory) - MemoryHeader, sizeof total);
    return total;
}

void PoolFree(void* memory) {
    if (!memory) return;
    unsigned char* block = static_cast<unsigned char*>(memory) - MemoryHeader;
    const size_t total = TotalOf(memory);
    if (!Keep(block, total)) SmallBlockPool::Free(block, total);
}

int PoolSize(void* memory) {
    return memory ? int(TotalOf(memory) - MemoryHeader) : 0;
}

void* PoolRealloc(void* memory, int bytes) {
    void* moved = PoolMalloc(bytes);
    if (!moved) return nullptr;  // the old block stays SQLite's
    std::memcpy(moved, memory, size_t(std::min(bytes, PoolSize(memory))));
    PoolFree(memory);
    return moved;
}

int PoolRoundup(int bytes) {
    return (bytes + 7) & ~7;
}

int PoolInit(void*) {
    return SQLITE_OK;
}

void PoolShutdown(void*) {}

}  // namespace

bool SqliteFile::UseGameMemory() {
    // Only before SQLite is initialised; once it runs (a caller opened a database directly first) it
    // keeps the allocator it started with.
    static const bool taken = [] {
        const sqlite3_mem_methods methods = {PoolMalloc,  PoolFree, PoolRealloc,  PoolSize,
                                             PoolRoundup, PoolInit, PoolShutdown, nullptr};
        if (sqlite3_config(SQLITE_CONFIG_MALLOC, &methods) != SQLITE_OK) return false;
        // Pages too big for the pool come from room of their own (untouched until used): the first
        // row a match writes into a table not read yet (its first running score) takes its page
        // there, not from the heap in that frame. Pages beyond it go to the allocator above.
        int header = 0;
        if (sqlite3_config(SQLITE_CONFIG_PCACHE_HDRSZ, &header) == SQLITE_OK && header > 0 &&
            size_t(header) <= PageHeaderRoom) {
            alignas(16) static unsigned char pages[PageCacheSlots * PageSlotSize];
            sqlite3_config(SQLITE_CONFIG_PAGECACHE, pages, int(PageSlotSize), int(PageCacheSlots));
        }
        return true;
    }();
    return taken;
}

namespace {

struct Attempt {
    SqliteHandle db;
    int code = SQLITE_OK;
    std::string why;
};

std::string ErrorText(sqlite3* db, int code) {
    return db ? sqlite3_errmsg(db) : sqlite3_errstr(code);
}

// Reads the header: the first read is where a file that is not a database fails ("file is not a
// database"), and where a file that cannot be read right now (lock, I/O error) shows it.
const char* UpgradeFrom(const SqliteSchema& schema, int version) {
    for (const auto& [from, sql] : schema.upgrades)
        if (from == version) return sql;
    return nullptr;
}

int CheckHeader(sqlite3* db, const SqliteSchema& schema, bool& fresh, std::string& why) {
    int applicationId = 0, version = 0, objects = 0;
    int rc;
    if ((rc = SqliteFile::QueryInt(db, "PRAGMA application_id", applicationId)) != SQLITE_OK ||
        (rc = SqliteFile::QueryInt(db, "PRAGMA user_version", version)) != SQLITE_OK ||
        (rc = SqliteFile::QueryInt(db, "SELECT count(*) FROM sqlite_master", objects)) != SQLITE_OK) {
        why = ErrorText(db, rc);
        return rc;
    }
    fresh = applicationId == 0 && version == 0 && objects == 0;
    if (fresh) return SQLITE_OK;
    if (applicationId != schema.applicationId) {
        why = "not a " + schema.kind;
        return SQLITE_FORMAT;
    }
    if (version != schema.version && !UpgradeFrom(schema, version)) {
        why = "unsupported " + schema.kind + " version " + std::to_string(version);
        return SQLITE_FORMAT;
    }
    return SQLITE_OK;
}

int Prepare(sqlite3* db, const SqliteSchema& schema, std::string& why) {
    if (!schema.prepare) return SQLITE_OK;
    const int rc = schema.prepare(db);
    if (rc == SQLITE_OK) return rc;
    why = "unexpected table layout: " + ErrorText(db, rc);
    return SQLITE_FORMAT;
}

Attempt TryOpen(const fs::path& file, const SqliteSchema& schema, int busyTimeoutMs) {
    Attempt attempt;
    auto fail = [&](int code, std::string why) {
        attempt.db.reset();
        attempt.code = code;
        attempt.why = std::move(why);
        return std::move(attempt);
    };
    const bool memory = file.empty();
    const std::string name = memory ? std::string(":memory:") : file.string();
    const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE |
                      (schema.serialized ? SQLITE_OPEN_FULLMUTEX : SQLITE_OPEN_NOMUTEX);
    sqlite3* raw = nullptr;
    SqliteFile::UseGameMemory();
    int rc = sqlite3_open_v2(name.c_str(), &raw, flags, nullptr);
    attempt.db.reset(raw);
    sqlite3* db = attempt.db.get();
    if (rc != SQLITE_OK) return fail(rc, "cannot open: " + ErrorText(db, rc));
    // Closing a connection normally checkpoints the WAL into the main file. If this file turns out to be
    // unusable it is moved aside for inspection, so it must be left exactly as found.
    sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    sqlite3_busy_timeout(db, busyTimeoutMs);
    // SQLite quietly opens a write-protected file read-only; every later save would then fail.
    if (sqlite3_db_readonly(db, "main") == 1) return fail(SQLITE_READONLY, "the file is read-only");

    bool fresh = false;
    std::string why;
    if ((rc = CheckHeader(db, schema, fresh, why)) != SQLITE_OK) return fail(rc, std::move(why));

    if (!memory) {
        std::string journal;
        if ((rc = SqliteFile::QueryText(db, "PRAGMA journal_mode = WAL", journal)) != SQLITE_OK)
            return fail(rc, ErrorText(db, rc));
        if (journal != "wal")
            Log::Warning(schema.label + " " + name + " cannot use WAL (journal mode " + journal +
                         "); saving will be slower");
        // No fsync per commit: a commit survives a crash of the game, and only a power cut can lose the
        // last few; that keeps a save cheap enough for every change of the score.
        if ((rc = sqlite3_exec(db, "PRAGMA synchronous = NORMAL", nullptr, nullptr, nullptr)) != SQLITE_OK)
            return fail(rc, ErrorText(db, rc));
        if (schema.pragmas && (rc = sqlite3_exec(db, schema.pragmas, nullptr, nullptr, nullptr)) != SQLITE_OK)
            return fail(rc, ErrorText(db, rc));
    }

    if (!fresh && (rc = SqliteFile::Upgrade(db, schema, why)) != SQLITE_OK) return fail(rc, std::move(why));

    if (fresh && schema.createSql) {
        if ((rc = sqlite3_exec(db, schema.createSql, nullptr, nullptr, nullptr)) != SQLITE_OK) {
            why = ErrorText(db, rc);
            sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
            return fail(rc, "cannot create the " + schema.kind + ": " + why);
        }
    }

    // Catches a damaged page now rather than as a failed read in the middle of a game, as long as that is
    // cheap: the check reads the whole file, and the match records grow with every match (their input
    // logs), so past a small size the start would grow with the history. In a larger file a damaged page
    // shows when it is read (the read fails with SQLITE_CORRUPT and is logged), as it would for damage
    // done after the check anyway; the header, the layout and the pages the opening reads are checked
    // by the opening itself, which sets a broken file aside.
    int pages = 0, pageSize = 0;
    if ((rc = SqliteFile::QueryInt(db, "PRAGMA page_count", pages)) != SQLITE_OK ||
        (rc = SqliteFile::QueryInt(db, "PRAGMA page_size", pageSize)) != SQLITE_OK)
        return fail(rc, ErrorText(db, rc));
    if (static_cast<int64_t>(pages) * pageSize <= SqliteFile::WholeCheckBytes) {
        std::string check;
        if ((rc = SqliteFile::QueryText(db, "PRAGMA quick_check(1)", check)) != SQLITE_OK)
            return fail(rc, ErrorText(db, rc));
        if (check != "ok") return fail(SQLITE_CORRUPT, "damaged: " + check);
    }

    if ((rc = Prepare(db, schema, why)) != SQLITE_OK) return fail(rc, std::move(why));

    sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 0, nullptr);
    return attempt;
}

// A file name as an SQLite URI path: everything but unreserved characters and '/' percent-encoded, so
// that '?', '#' or '%' in a folder name cannot turn into URI parameters.
std::string UriPath(const fs::path& file) {
    std::string out;
    for (unsigned char c : fs::absolute(file).string()) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                           c == '-' || c == '.' || c == '_' || c == '~' || c == '/';
        if (plain) {
            out += static_cast<char>(c);
        } else {
            char escaped[4];
            std::snprintf(escaped, sizeof escaped, "%%%02X", c);
            out += escaped;
        }
    }
    return out;
}

}  // namespace

SqliteFile::Opened SqliteFile::Open(const fs::path& file, const SqliteSchema& schema, int busyTimeoutMs) {
    Opened opened;
    Attempt first = TryOpen(file, schema, busyTimeoutMs);
    if (first.db || file.empty() || !IsBroken(first.code) || !Exists(file)) {
        opened.db = std::move(first.db);
        opened.code = first.code;
        opened.why = std::move(first.why);
        return opened;
    }
    std::error_code ec;
    auto aside = MoveAside(file, ec);
    if (!aside) {
        opened.code = first.code;
        opened.why = first.why + ", and it cannot be moved aside: " + ec.message();
        return opened;
    }
    Log::Error(schema.label + " " + file.string() + " is unusable (" + first.why + "); kept it as " +
               aside->string() + " and starting a new one");
    opened.setAside = std::move(aside);
    Attempt second = TryOpen(file, schema, busyTimeoutMs);
    opened.db = std::move(second.db);
    opened.code = second.code;
    opened.why = std::move(second.why);
    return opened;
}

namespace {

// The pages `db` shows, in a private read-only database in memory; null when that fails.
SqliteHandle InMemoryImage(sqlite3* db, bool serialized) {
    sqlite3_int64 size = 0;
    unsigned char* bytes = sqlite3_serialize(db, "main", &size, 0);
    if (!bytes) return nullptr;
    // The header's file format bytes say WAL; a database in memory has no WAL to read.
    if (size >= 100) bytes[18] = bytes[19] = 1;
    sqlite3* raw = nullptr;
    const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_MEMORY |
                      (serialized ? SQLITE_OPEN_FULLMUTEX : SQLITE_OPEN_NOMUTEX);
    SqliteFile::UseGameMemory();
    if (sqlite3_open_v2(":memory:", &raw, flags, nullptr) != SQLITE_OK) {
        sqlite3_close_v2(raw);
        sqlite3_free(bytes);
        return nullptr;
    }
    SqliteHandle image(raw);
    // Takes the bytes over, also on failure.
    if (sqlite3_deserialize(raw, "main", bytes, size, size,
                            SQLITE_DESERIALIZE_FREEONCLOSE | SQLITE_DESERIALIZE_READONLY) != SQLITE_OK)
        return nullptr;
    return image;
}

// A file and its WAL, copied into a private folder and opened there as any writer would, which replays the
// WAL (building an index the original cannot get beside it); returns what that shows, in memory. The
// original is never touched.
SqliteHandle ReadThroughCopy(const fs::path& file, const fs::path& wal, bool serialized) {
    std::error_code ec;
    std::string pattern = (fs::temp_directory_path(ec) / "tessaroo-read-XXXXXX").string();
    if (ec || !mkdtemp(pattern.data())) return nullptr;
    const fs::path folder = pattern;
    SqliteHandle image;
    const fs::path copy = folder / "copy.db";
    fs::path copyWal = copy;
    copyWal += "-wal";
    const auto mine = fs::perms::owner_read | fs::perms::owner_write;  // the original may be write-protected
    if (fs::copy_file(file, copy, ec) && fs::copy_file(wal, copyWal, ec) &&
        (fs::permissions(copy, mine, ec), !ec) && (fs::permissions(copyWal, mine, ec), !ec)) {
        sqlite3* raw = nullptr;
        SqliteFile::UseGameMemory();
        const int rc =
            sqlite3_open_v2(copy.c_str(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
        SqliteHandle db(raw);
        if (rc == SQLITE_OK) image = InMemoryImage(db.get(), serialized);
    }
    fs::remove_all(folder, ec);
    return image;
}

}  // namespace

SqliteHandle SqliteFile::OpenForReading(const fs::path& file, const SqliteSchema& schema) {
    if (file.empty() || !Exists(file)) return nullptr;
    // A reader of a WAL file creates the journal and its index if they are missing, with the main file's
    // permissions: made now, beside a write-protected file, they would keep the file unwritable after
    // its permissions are mended. With both there, a read-only view sees everything. A WAL without its
    // index (left by a crash) is read through a private copy, so its latest writes are not missed. Without
    // a WAL the main file holds everything, so an immutable view (no journals, no locks) reads it all; it
    // is also the last resort, missing only what the WAL holds, which beats starting from defaults.
    fs::path wal = file, shm = file;
    wal += "-wal";
    shm += "-shm";
    std::error_code ec;
    const bool walContent = Exists(wal) && fs::file_size(wal, ec) > 0 && !ec;
    const bool journals = Exists(wal) && Exists(shm);
    auto ours = [&](SqliteHandle db, bool& decided) -> SqliteHandle {
        bool fresh = false;
        std::string why;
        const int header = CheckHeader(db.get(), schema, fresh, why);
        decided = header == SQLITE_OK || IsBroken(header);
        if (header == SQLITE_OK && !fresh) return db;
        return nullptr;  // nothing of ours to read, or not readable this way
    };
    for (int attempt = 0; attempt < 3; ++attempt) {
        SqliteHandle db;
        if (attempt == 0 && !journals) continue;
        if (attempt == 1) {
            if (!walContent) continue;
            db = ReadThroughCopy(file, wal, schema.serialized);
        } else {
            const std::string uri =
                "file:" + UriPath(file) + (attempt == 0 ? "?mode=ro" : "?mode=ro&immutable=1");
            sqlite3* raw = nullptr;
            const int flags = SQLITE_OPEN_READONLY | SQLITE_OPEN_URI |
                              (schema.serialized ? SQLITE_OPEN_FULLMUTEX : SQLITE_OPEN_NOMUTEX);
            SqliteFile::UseGameMemory();
            const int rc = sqlite3_open_v2(uri.c_str(), &raw, flags, nullptr);
            db.reset(raw);
            if (rc != SQLITE_OK) db.reset();
        }
        if (!db) continue;
        bool decided = false;
        if (SqliteHandle found = ours(std::move(db), decided)) return found;
        if (decided) return nullptr;
    }
    return nullptr;
}

int SqliteFile::Upgrade(sqlite3* db, const SqliteSchema& schema, std::string& why) {
    int version = 0;
    int rc = QueryInt(db, "PRAGMA user_version", version);
    if (rc != SQLITE_OK) {
        why = ErrorText(db, rc);
        return rc;
    }
    if (version == schema.version) return SQLITE_OK;
    const char* sql = UpgradeFrom(schema, version);
    if (!sql) {
        why = "unsupported " + schema.kind + " version " + std::to_string(version);
        return SQLITE_FORMAT;
    }
    if ((rc = sqlite3_exec(db, sql, nullptr, nullptr, nullptr)) != SQLITE_OK) {
        why = "cannot bring the " + schema.kind + " up to date: " + ErrorText(db, rc);
        if (!sqlite3_get_autocommit(db)) sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    }
    return rc;
}

bool SqliteFile::IsBroken(int code) {
    switch (code & 0xff) {
        case SQLITE_CORRUPT:
        case SQLITE_NOTADB:
        case SQLITE_FORMAT:
            return true;
        default:
            return false;
    }
}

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
