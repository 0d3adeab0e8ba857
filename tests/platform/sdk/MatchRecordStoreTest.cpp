/*
 * Checks what a match record store keeps by writing matches and reading them back, on a real file,
 * in memory and where no file can be used. Each match goes through BeginMatch, which gives the id
 * that later calls need, then optional flags or running scores, then FinishMatch. Only after that
 * last call does the match count in results, ranks and best score.
 */
#include "platform/sdk/MatchRecordStore.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstdint>
#include <limits>

#include "support/TempFolder.h"
#include "platform/core/Log.h"

namespace tess::test {
namespace {

TEST(MatchRecordStoreTest, KeepsEverySeedBitAndTheFirstFlagReason) {
    TempFolder folder;
    int64_t id = 0;
    {
        auto store = MatchRecordStore::Open(folder / "tournament.db");
        // This seed is 18446744073709551614, above the largest signed 64-bit integer, which is the
        // widest integer SQLite stores. A clamp, or a trip through a double, would change it.
        id = store->BeginMatch(std::numeric_limits<uint64_t>::max() - 1, "{\"time\":\"120\"}", "t0");
        ASSERT_GT(id, 0);
        store->Flag(id, "first");
        store->Flag(id, "second");
        store->FinishMatch(id, 5, "t1");
    }
    // The first store was destroyed with its scope, so this one can only answer from the file.
    auto store = MatchRecordStore::Open(folder / "tournament.db");
    auto record = store->Load(id);
    ASSERT_TRUE(record);
    EXPECT_EQ(record->seed, std::numeric_limits<uint64_t>::max() - 1);
    EXPECT_EQ(record->flagReason, std::optional<std::string>("first"));
    EXPECT_FALSE(store->Load(id + 1));
}

TEST(MatchRecordStoreTest, UnfinishedMatchesAreNeitherListedNorRanked) {
    auto store = MatchRecordStore::OpenInMemory();
    const int64_t finished = store->BeginMatch(1, "{}", "t0");
    store->FinishMatch(finished, 40, "t1");
    store->BeginMatch(2, "{}", "t2");  // the game was closed mid-match
    EXPECT_EQ(store->RecentResults(10).size(), 1u);
    EXPECT_EQ(store->CountRanked(), 1);
    EXPECT_EQ(store->CountRankedAbove(10), 1);
    // The comparison is strict: the only finished score is 40, so one match lies above 10 and none
    // above 40.
    EXPECT_EQ(store->CountRankedAbove(40), 0);
    EXPECT_EQ(store->BestScore(), std::optional<int>(40));
    EXPECT_TRUE(store->RecentResults(0).empty());
}

TEST(MatchRecordStoreTest, AnotherProgramsDatabaseIsMovedAsideNotUsed) {
    TempFolder folder;
    const auto file = folder / "tournament.db";
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    // This is a valid SQLite file with a table called matches, so neither opening it nor finding
    // that name is enough to accept it.
    ASSERT_EQ(sqlite3_exec(db, "CREATE TABLE matches(x); INSERT INTO matches VALUES(1);", nullptr, nullptr,
                           nullptr),
              SQLITE_OK);
    sqlite3_close(db);

    LogCapture capture;
    auto store = MatchRecordStore::Open(file);
    EXPECT_TRUE(capture.ContainsError("not a match database"));
    EXPECT_TRUE(std::filesystem::exists(folder / "tournament.db.corrupt-1"));
    EXPECT_GT(store->BeginMatch(3, "{}", "t"), 0);
}

TEST(MatchRecordStoreTest, AnUnusablePlaceFallsBackToMemory) {
    TempFolder folder;
    folder.Write("file", "x");
    LogCapture capture;
    // A plain file cannot have children, so this path fails whatever the permissions of the user
    // running the test.
    auto store = MatchRecordStore::Open(folder / "file" / "tournament.db");  // under a plain file
    EXPECT_TRUE(store->InMemory());
    EXPECT_TRUE(capture.ContainsError("this run only"));
    const int64_t id = store->BeginMatch(3, "{}", "t");
    store->AddRunningScore(id, 1, 9);
    store->FinishMatch(id, 9, "t2");
    EXPECT_EQ(store->BestScore(), std::optional<int>(9));
}

}  // namespace
}  // namespace tess::test
