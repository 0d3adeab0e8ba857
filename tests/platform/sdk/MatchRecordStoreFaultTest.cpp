/*
 * Checks that match records survive a file that cannot be written for a while. The store then
 * works from memory, still showing the history it read, and moves the waiting matches into the
 * file at a later write or when it is closed. If another copy of the game has added matches
 * meanwhile, the waiting ones get new ids and later writes with the old ids must still reach them.
 * The cases apply a fault, play, heal the fault, and then open the file again with a new store to
 * see what was really saved.
 */
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/Log.h"
#include "platform/sdk/MatchRecordStore.h"
#include "support/FaultyRecords.h"

namespace tess::test {
namespace {

// Plays one finished match. The result of FinishMatch is not checked, because it is false while
// the store is in memory and the callers use both states. The ASSERT leaves this helper only; the
// calling test goes on.
void Play(MatchRecordStore& store, uint64_t seed, int score) {
    const int64_t id = store.BeginMatch(seed, "{}", "t0");
    ASSERT_GT(id, 0);
    store.AddRunningScore(id, 1, score);
    store.FinishMatch(id, score, "t1");
}

class MatchStoreFaultTest : public testing::TestWithParam<StorageFault> {
protected:
    void SetUp() override {
        // Three cash-tournament results from earlier runs.
        auto store = MatchRecordStore::Open(place_.file);
        ASSERT_FALSE(store->InMemory());
        // The best score is in the middle, so BestScore returning 30 cannot be confused with the
        // newest match (20) or the oldest (10).
        for (int score : {10, 30, 20}) Play(*store, static_cast<uint64_t>(score), score);
    }
    // Runs even if an assertion ended the test early. After a test that has already healed the
    // fault it is a second call, so heal has to allow for that.
    void TearDown() override { GetParam().heal(place_); }

    FaultyRecordsFolder data_;
    // Refers into data_, which must therefore stay declared before it.
    FaultPlace& place_ = data_.place;
};

TEST_P(MatchStoreFaultTest, TheHistoryIsKeptShownAndThisRunsMatchesAreSavedOnceTheFileCanBeWritten) {
    GetParam().apply(place_);
    // Captures from before the file is opened, since that is where the fault is first met and
    // reported.
    LogCapture log;
    auto store = MatchRecordStore::Open(place_.file);
    // A file that cannot be written is not a damaged one, so it must stay where it is.
    EXPECT_TRUE(faults::SetAside(place_.file).empty());
    EXPECT_EQ(Scores(*store), (std::vector<int>{20, 30, 10}));
    EXPECT_EQ(store->BestScore(), std::optional<int>(30));

    Play(*store, 40, 40);  // the game plays on
    EXPECT_EQ(store->BestScore(), std::optional<int>(40));
    EXPECT_FALSE(store->RetrySaving());  // still unwritable
    // Opening, playing a match and the explicit retry all met the fault, yet they leave a single
    // error line.
    EXPECT_EQ(ErrorLines(log), 1) << "reported once";
    EXPECT_TRUE(log.ContainsError(place_.file.string()));

    GetParam().heal(place_);
    Play(*store, 50, 50);  // the next match finds the file writable again
    EXPECT_FALSE(store->InMemory());
    Play(*store, 60, 60);
    store.reset();

    auto next = MatchRecordStore::Open(place_.file);
    EXPECT_FALSE(next->InMemory());
    // Newest first. The match of 40 waited in memory and comes before 50 and 60 in the file, so
    // saving late changed neither the order nor the number of matches.
    EXPECT_EQ(Scores(*next), (std::vector<int>{60, 50, 40, 20, 30, 10}));
    EXPECT_TRUE(faults::SetAside(place_.file).empty());
}

TEST_P(MatchStoreFaultTest, ClosingTheGameSavesThisRunsMatchesIfTheFileCanBeWrittenByThen) {
    GetParam().apply(place_);
    auto store = MatchRecordStore::Open(place_.file);
    Play(*store, 40, 40);
    GetParam().heal(place_);
    // Nothing is written between the heal and this line, so the destructor is the one chance left
    // to save the match of 40.
    store.reset();

    auto next = MatchRecordStore::Open(place_.file);
    EXPECT_EQ(Scores(*next), (std::vector<int>{40, 20, 30, 10}));
}

// Test names must be unique and made of letters, digits and underscores, so each fault's name has
// to keep to that.
INSTANTIATE_TEST_SUITE_P(Faults, MatchStoreFaultTest, testing::ValuesIn(faults::AtOpening()),
                         [](const testing::TestParamInfo<StorageFault>& info) { return std::string(info.param.name); });

// Another copy of the game records matches while this one waits in memory: both runs' matches end up in
// the file, the other's as it wrote them, this run's after them with the next free ids, and every write
// this run makes afterwards (a running score, the final score, a log's base, a replayed score) follows its
// matches to their new ids.
TEST(MatchStoreRetryTest, WaitingMatchesAreAddedToAFileSomeoneElseChangedMeanwhile) {
    FaultyRecordsFolder data;
    FaultPlace& place = data.place;
    {
        auto store = MatchRecordStore::Open(place.file);
        Play(*store, 1, 10);
    }
    faults::Locked().apply(place);
    auto store = MatchRecordStore::Open(place.file);
    ASSERT_TRUE(store->InMemory());
    // Ids in memory go on from the file, which holds match 1, so the two waiting matches are 2 and
    // 3 for now.
    const int64_t first = store->BeginMatch(2, "{}", "t0");
    store->AddRunningScore(first, 1, 20);
    // False means that the match was finished but is not in the file yet.
    ASSERT_FALSE(store->FinishMatch(first, 20, "t1", std::string("header\nfirst\nend\n")));
    const int64_t second = store->BeginMatch(3, "{}", "t2");  // still in memory
    store->AddRunningScore(second, 1, 5);
    EXPECT_EQ((std::vector<int64_t>{first, second}), (std::vector<int64_t>{2, 3}));
    faults::CloseOther(place);
    {
        auto other = MatchRecordStore::Open(place.file);  // another copy of the game records two matches
        // The file still ends at id 1 for this copy, so its matches take 2 and 3, the same ids
        // that the waiting ones use in memory.
        Play(*other, 30, 30);
        Play(*other, 40, 40);
    }

    LogCapture log;
    // The write is made with the old id 3. The waiting matches are saved first, 2 becoming 4 and 3
    // becoming 5, and the score then has to go to 5; written to 3 it would land in the other
    // copy's match.
    store->AddRunningScore(second, 2, 35);  // the file can be written: what waited goes in first
    EXPECT_FALSE(store->InMemory());
    EXPECT_TRUE(log.Contains("another copy"));
    EXPECT_EQ(store->CurrentId(first), 4);
    EXPECT_EQ(store->CurrentId(second), 5);
    // Both the match and the base of its log are given by their old ids, and both have to be
    // translated.
    EXPECT_TRUE(store->FinishMatch(second, 35, "t3", std::string("second\nend\n"), first));
    store->SetReplayedScore(first, 20);
    store.reset();

    auto next = MatchRecordStore::Open(place.file);
    EXPECT_EQ(Scores(*next), (std::vector<int>{35, 20, 40, 30, 10}));
    // The other copy played with seed equal to score, so one number checks both. The empty log and
    // replayed score show that the late writes for the old ids 2 and 3 did not end up in these
    // rows.
    for (const auto& [id, score] : std::vector<std::pair<int64_t, int>>{{2, 30}, {3, 40}}) {
        const auto theirs = next->Load(id);
        ASSERT_TRUE(theirs);
        EXPECT_EQ(theirs->seed, static_cast<uint64_t>(score));
        EXPECT_EQ(theirs->runningScores, std::vector<int>{score});
        EXPECT_FALSE(theirs->replayedScore);
        EXPECT_FALSE(theirs->inputLog);
    }
    const auto moved = next->Load(4);
    ASSERT_TRUE(moved);
    EXPECT_EQ(moved->seed, 2u);
    EXPECT_EQ(moved->runningScores, std::vector<int>{20});
    EXPECT_EQ(moved->replayedScore, std::optional<int>(20));
    EXPECT_EQ(moved->inputLog, std::optional<std::string>("header\nfirst\nend\n"));
    const auto last = next->Load(5);
    ASSERT_TRUE(last);
    EXPECT_EQ(last->seed, 3u);
    // The 5 was added in memory and the 35 after the move, so the two have to meet under one id.
    EXPECT_EQ(last->runningScores, (std::vector<int>{5, 35}));
    // Can be put together only if the stored base is 4, the first match's new id. Id 2 is now a
    // match without a log.
    EXPECT_EQ(last->inputLog, std::optional<std::string>("header\nfirst\nsecond\nend\n"));
    EXPECT_EQ(next->BeginMatch(6, "{}", "t4"), 6) << "numbering goes on after the highest id";
}

// The same when the other copy wrote while this one closes: the waiting matches are added on closing.
TEST(MatchStoreRetryTest, ClosingAddsTheWaitingMatchesToAFileSomeoneElseChanged) {
    FaultyRecordsFolder data;
    FaultPlace& place = data.place;
    {
        auto store = MatchRecordStore::Open(place.file);
        Play(*store, 1, 10);
        const int64_t open = store->BeginMatch(9, "{}", "t0");  // a match the other copy will end
        store->AddRunningScore(open, 1, 90);
    }
    faults::Locked().apply(place);
    auto store = MatchRecordStore::Open(place.file);
    // Ends match 2 in memory only. The file is locked, so the other copy still finds the match
    // open and ends it itself, and the two ends meet on closing.
    EXPECT_EQ(store->Abandon(0, "the game ended mid-match", "t1"), 1);  // as a start-up does
    Play(*store, 2, 20);
    faults::CloseOther(place);
    {
        auto other = MatchRecordStore::Open(place.file);
        EXPECT_EQ(other->Abandon(0, "the other copy found it", "t2"), 1);
        Play(*other, 30, 30);
    }
    store.reset();

    auto next = MatchRecordStore::Open(place.file);
    // From the newest: this run's match moved from id 3 to 4, the other copy's match 3, the
    // abandoned match 2 with its running score of 90, and match 1.
    EXPECT_EQ(Scores(*next), (std::vector<int>{20, 30, 90, 10}));
    const auto ended = next->Load(2);
    ASSERT_TRUE(ended);
    EXPECT_EQ(ended->abandoned, std::optional<std::string>("the other copy found it")) << "the first end is kept";
    EXPECT_EQ(next->Load(4)->seed, 2u);
}

// A file written by the game's first release: no input logs, replayed scores or abandonment yet.
void WriteFirstLayout(const std::filesystem::path& file) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    // WAL mode is stored in the file, so the store meets it on opening. The partial index is there
    // as well, so the upgrade runs on a file with its index already in place.
    ASSERT_EQ(sqlite3_exec(db,
                           "PRAGMA journal_mode = WAL;"
                           "CREATE TABLE matches(id INTEGER PRIMARY KEY, seed INTEGER NOT NULL, rules TEXT NOT NULL,"
                           "  started_at TEXT NOT NULL, ended_at TEXT, final_score INTEGER,"
                           "  flagged INTEGER NOT NULL DEFAULT 0, flag_reason TEXT);"
                           "CREATE TABLE running_scores(match_id INTEGER NOT NULL REFERENCES matches(id),"
                           "  sequence INTEGER NOT NULL, score INTEGER NOT NULL,"
                           "  PRIMARY KEY(match_id, sequence)) WITHOUT ROWID;"
                           "CREATE INDEX matches_ranked ON matches(final_score)"
                           "  WHERE ended_at IS NOT NULL AND flagged = 0;"
                           "INSERT INTO matches(seed, rules, started_at, ended_at, final_score) VALUES(7, '{}', 't0', 't1', 70);"
                           "PRAGMA application_id = 1414349140;"
                           "PRAGMA user_version = 1;",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    // Closing the last connection moves what is in the write-ahead log into the main file, so that
    // file is complete before a test makes it read-only.
    sqlite3_close(db);
}

struct LayoutCase {
    const char* name;
    bool writable;
};

class MatchStoreFirstLayoutTest : public testing::TestWithParam<LayoutCase> {};

TEST_P(MatchStoreFirstLayoutTest, AFileOfTheFirstLayoutIsBroughtUpToDateAndKeepsItsMatches) {
    FaultyRecordsFolder data;
    FaultPlace& place = data.place;
    WriteFirstLayout(place.file);
    if (!GetParam().writable) faults::ReadOnlyFile().apply(place);

    auto store = MatchRecordStore::Open(place.file);
    EXPECT_TRUE(faults::SetAside(place.file).empty());
    // A read-only file cannot be upgraded in place, so its matches are held in memory and have to
    // be readable there just the same.
    EXPECT_EQ(store->InMemory(), !GetParam().writable);
    EXPECT_EQ(Scores(*store), (std::vector<int>{70}));
    const int64_t id = store->BeginMatch(8, "{}", "t2");
    ASSERT_GT(id, 0);
    store->FinishMatch(id, 80, "t3", std::string("log"));
    // The old layout has no column for a log, so getting it back shows that the new layout is in
    // use, in memory as well as in the file.
    EXPECT_EQ(store->Load(id)->inputLog, std::optional<std::string>("log"));

    // Called in both cases; for the writable file no fault was applied. For the read-only one the
    // close that follows does the saving, with the upgrade still to be made.
    faults::ReadOnlyFile().heal(place);
    store.reset();
    auto next = MatchRecordStore::Open(place.file);
    EXPECT_FALSE(next->InMemory());
    EXPECT_EQ(Scores(*next), (std::vector<int>{80, 70}));
    // No other copy wrote to the file, so the match keeps the id it was given in memory.
    EXPECT_EQ(next->Load(id)->inputLog, std::optional<std::string>("log"));
}

INSTANTIATE_TEST_SUITE_P(Files, MatchStoreFirstLayoutTest,
                         testing::Values(LayoutCase{"Writable", true}, LayoutCase{"ReadOnly", false}),
                         [](const testing::TestParamInfo<LayoutCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tess::test
