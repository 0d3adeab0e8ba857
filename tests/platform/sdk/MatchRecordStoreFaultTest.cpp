#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/Log.h"
#include "platform/sdk/MatchRecordStore.h"
#include "support/FaultyVfs.h"
#include "support/StorageFaults.h"
#include "support/TempFolder.h"

namespace tess::test {
namespace {

int ErrorLines(const LogCapture& log) {
    int errors = 0;
    for (const auto& line : log.Lines()) errors += line.level == LogLevel::Error;
    return errors;
}

std::vector<int> Scores(MatchRecordStore& store) {
    std::vector<int> scores;
    for (const auto& result : store.RecentResults(100)) scores.push_back(result.finalScore);
    return scores;
}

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
        for (int score : {10, 30, 20}) Play(*store, static_cast<uint64_t>(score), score);
    }
    void TearDown() override { GetParam().heal(place_); }

    FaultyVfs vfs_;  // outlives every connection
    TempFolder folder_;
    FaultPlace place_{vfs_, folder_.Path(), folder_ / MatchRecordStore::FileName};
};

TEST_P(MatchStoreFaultTest, TheHistoryIsKeptShownAndThisRunsMatchesAreSavedOnceTheFileCanBeWritten) {
    GetParam().apply(place_);
    LogCapture log;
    auto store = MatchRecordStore::Open(place_.file);
    EXPECT_TRUE(faults::SetAside(place_.file).empty());
    EXPECT_EQ(Scores(*store), (std::vector<int>{20, 30, 10}));
    EXPECT_EQ(store->BestScore(), std::optional<int>(30));

    Play(*store, 40, 40);  // the game plays on
    EXPECT_EQ(store->BestScore(), std::optional<int>(40));
    EXPECT_FALSE(store->RetrySaving());  // still unwritable
    EXPECT_EQ(ErrorLines(log), 1) << "reported once";
    EXPECT_TRUE(log.ContainsError(place_.file.string()));

    GetParam().heal(place_);
    Play(*store, 50, 50);  // the next match finds the file writable again
    EXPECT_FALSE(store->InMemory());
    Play(*store, 60, 60);
    store.reset();

    auto next = MatchRecordStore::Open(place_.file);
    EXPECT_FALSE(next->InMemory());
    EXPECT_EQ(Scores(*next), (std::vector<int>{60, 50, 40, 20, 30, 10}));
    EXPECT_TRUE(faults::SetAside(place_.file).empty());
}

TEST_P(MatchStoreFaultTest, ClosingTheGameSavesThisRunsMatchesIfTheFileCanBeWrittenByThen) {
    GetParam().apply(place_);
    auto store = MatchRecordStore::Open(place_.file);
    Play(*store, 40, 40);
    GetParam().heal(place_);
    store.reset();

    auto next = MatchRecordStore::Open(place_.file);
    EXPECT_EQ(Scores(*next), (std::vector<int>{40, 20, 30, 10}));
}

INSTANTIATE_TEST_SUITE_P(Faults, MatchStoreFaultTest, testing::ValuesIn(faults::AtOpening()),
                         [](const testing::TestParamInfo<StorageFault>& info) { return std::string(info.param.name); });

TEST(MatchStoreRetryTest, ACopyIsNotWrittenBackOverAFileSomeoneElseChangedMeanwhile) {
    FaultyVfs vfs;
    TempFolder folder;
    FaultPlace place{vfs, folder.Path(), folder / MatchRecordStore::FileName};
    {
        auto store = MatchRecordStore::Open(place.file);
        Play(*store, 1, 10);
    }
    faults::Locked().apply(place);
    auto store = MatchRecordStore::Open(place.file);
    Play(*store, 2, 20);
    faults::CloseOther(place);
    {
        auto other = MatchRecordStore::Open(place.file);  // another copy of the game records a match
        Play(*other, 3, 30);
    }
    LogCapture log;
    EXPECT_FALSE(store->RetrySaving());
    EXPECT_TRUE(log.ContainsError("changed"));
    store.reset();

    auto next = MatchRecordStore::Open(place.file);
    EXPECT_EQ(Scores(*next), (std::vector<int>{30, 10}));
}

}  // namespace
}  // namespace tess::test
