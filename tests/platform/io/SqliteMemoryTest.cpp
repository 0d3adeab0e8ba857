#include <gtest/gtest.h>
#include <sqlite3.h>
#include <unistd.h>

#include <string>

#include "platform/core/SmallBlockPool.h"
#include "platform/io/SqliteFile.h"
#include "platform/io/SqlitePreferencesStore.h"
#include "support/TempFolder.h"

namespace tess::test {
namespace {

// The high score as another connection reads it from the file.
int SavedScore(const std::filesystem::path& file) {
    sqlite3* db = nullptr;
    int score = -1;
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* s = nullptr;
        if (sqlite3_prepare_v2(db, "SELECT value FROM preferences WHERE key = 'HighScore'", -1, &s, nullptr) ==
                SQLITE_OK &&
            sqlite3_step(s) == SQLITE_ROW)
            score = sqlite3_column_int(s, 0);
        sqlite3_finalize(s);
    }
    sqlite3_close(db);
    return score;
}

// SQLite takes its allocator only before it first starts, so each case runs in a process of its own
// (the threadsafe style starts the test binary again for it).
class SqliteMemoryTest : public testing::Test {
protected:
    void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

// What the case below checks, in the process it runs in: 0 when all holds.
int PoolServesSqlite(const std::filesystem::path& folder) {
    const auto file = folder / "preferences.db";
    auto store = SqlitePreferencesStore::Open(file);
    if (!SqliteFile::UseGameMemory()) return 1;
    if (store->InMemory()) return 2;
    const size_t before = SmallBlockPool::GetStats().blocksInUse;
    void* block = sqlite3_malloc(100);
    if (!block || sqlite3_msize(block) < 100) return 3;
    if (SmallBlockPool::GetStats().blocksInUse != before + 1) return 4;
    static_cast<char*>(block)[99] = 'x';
    block = sqlite3_realloc(block, 1500);
    if (!block || sqlite3_msize(block) < 1500 || static_cast<char*>(block)[99] != 'x') return 5;
    sqlite3_free(block);
    if (SmallBlockPool::GetStats().blocksInUse != before) return 6;
    for (int score : {10, 4200, 4210}) {
        store->SetInt("HighScore", score);
        if (SavedScore(file) != score) return 7;
    }
    store.reset();
    return SqlitePreferencesStore::Open(file)->GetInt("HighScore", 0) == 4210 ? 0 : 8;
}

// This SQLite has no lookaside memory: from the heap, every statement step (a score saved in the middle
// of a frame) would make heap calls. Its blocks come from the small-block pool, and the score is still
// in the file the moment it is set.
TEST_F(SqliteMemoryTest, SqliteMemoryComesFromThePoolAndTheScoreIsStillSavedAtOnce) {
    EXPECT_EXIT(
        {
            int code = 0;
            {
                TempFolder folder;
                code = PoolServesSqlite(folder.Path());
            }
            _exit(code);
        },
        testing::ExitedWithCode(0), "");
}

#if defined(__SANITIZE_ADDRESS__)
// Pooled blocks are poisoned while free: SQLite memory used after it was freed is still reported.
TEST_F(SqliteMemoryTest, SqliteMemoryUsedAfterItWasFreedIsReported) {
    EXPECT_DEATH(
        {
            SqliteFile::UseGameMemory();
            auto* block = static_cast<volatile char*>(sqlite3_malloc(64));
            sqlite3_free(const_cast<char*>(block));
            block[0] = 1;
        },
        "use-after-poison");
}
#endif

}  // namespace
}  // namespace tess::test
