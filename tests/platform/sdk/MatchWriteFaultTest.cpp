#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/core/Log.h"
#include "platform/core/Trace.h"
#include "platform/sdk/Clock.h"
#include "platform/sdk/LocalTournamentPlatform.h"
#include "platform/sdk/MatchRecordStore.h"
#include "support/FaultyRecords.h"

// Faults that strike tournament.db after it opened normally, in the middle of a run.
namespace tess::test {
namespace {

// When the file, writable again, gets what was kept meanwhile.
struct RetryMoment {
    const char* name;
    // Run once the fault has cleared; the match that waited is `waiting`.
    std::function<void(std::unique_ptr<MatchRecordStore>& store, int64_t waiting)> after;
    std::vector<int> expected;  // the scores the file holds afterwards, newest first
    bool addsMatch = false;     // `after` records a match of 30 points
};

void PrintTo(const RetryMoment& moment, std::ostream* out) {
    *out << moment.name;
}

std::vector<RetryMoment> Moments() {
    return {
        {"NextWrite",
         [](std::unique_ptr<MatchRecordStore>& store, int64_t waiting) {
             store->SetReplayedScore(waiting, 25);
             EXPECT_FALSE(store->InMemory());
         },
         {25, 10}},
        {"NextMatch",
         [](std::unique_ptr<MatchRecordStore>& store, int64_t) {
             const int64_t id = store->BeginMatch(3, "{}", "t2");
             ASSERT_GT(id, 0);
             EXPECT_FALSE(store->InMemory());
             EXPECT_TRUE(store->FinishMatch(id, 30, "t3"));
         },
         {30, 25, 10},
         true},
        {"Closing", [](std::unique_ptr<MatchRecordStore>& store, int64_t) { store.reset(); }, {25, 10}},
    };
}

using Param = std::tuple<StorageFault, RetryMoment>;

class MatchWriteFaultTest : public testing::TestWithParam<Param> {
protected:
    void SetUp() override {
        store_ = MatchRecordStore::Open(place_.file);
        ASSERT_FALSE(store_->InMemory());
        const int64_t id = store_->BeginMatch(1, "{}", "t0");
        ASSERT_GT(id, 0);
        ASSERT_TRUE(store_->FinishMatch(id, 10, "t1"));
    }
    void TearDown() override {
        store_.reset();
        std::get<0>(GetParam()).heal(place_);
    }

    FaultyRecordsFolder data_;
    FaultPlace& place_ = data_.place;
    std::unique_ptr<MatchRecordStore> store_;
};

TEST_P(MatchWriteFaultTest, WritesTheFileRefusesAreKeptInOrderAndSavedOnceItCanBeWritten) {
    const auto& [fault, moment] = GetParam();
    fault.apply(place_);
    const int sleeps = data_.vfs.Sleeps();
    LogCapture log;

    const int64_t id = store_->BeginMatch(2, "{\"mode\":\"x\"}", "t0");
    ASSERT_GT(id, 0) << "the match is recorded, in memory for now";
    store_->AddRunningScore(id, 1, 5);
    store_->AddRunningScore(id, 2, 25);
    store_->Flag(id, "first");
    store_->Flag(id, "second");
    EXPECT_FALSE(store_->FinishMatch(id, 25, "t1", std::string("log")));
    EXPECT_TRUE(store_->InMemory());
    EXPECT_EQ(data_.vfs.Sleeps(), sleeps) << "a write waited for a lock";
    EXPECT_EQ(Scores(*store_), (std::vector<int>{25, 10}));
    EXPECT_EQ(ErrorLines(log), 1) << "reported once";
    EXPECT_TRUE(log.ContainsError(place_.file.string()));

    fault.heal(place_);
    moment.after(store_, id);
    store_.reset();

    auto next = MatchRecordStore::Open(place_.file);
    EXPECT_FALSE(next->InMemory());
    EXPECT_EQ(Scores(*next), moment.expected);
    const auto record = next->Load(id);
    ASSERT_TRUE(record);
    EXPECT_EQ(record->rulesJson, "{\"mode\":\"x\"}");
    EXPECT_EQ(record->runningScores, (std::vector<int>{5, 25}));
    EXPECT_EQ(record->flagReason, std::optional<std::string>("first"));
    EXPECT_EQ(record->finalScore, std::optional<int>(25));
    EXPECT_EQ(record->inputLog, std::optional<std::string>("log"));
    EXPECT_TRUE(faults::SetAside(place_.file).empty());
}

TEST_P(MatchWriteFaultTest, WhileTheFaultLastsRetriesFailQuietlyAndKeepEverything) {
    const auto& [fault, moment] = GetParam();
    fault.apply(place_);
    const int64_t first = store_->BeginMatch(2, "{}", "t0");
    ASSERT_GT(first, 0);
    EXPECT_FALSE(store_->FinishMatch(first, 20, "t1"));
    LogCapture log;
    const int64_t second = store_->BeginMatch(3, "{}", "t2");  // retried at the match start: still refused
    ASSERT_GT(second, first);
    EXPECT_FALSE(store_->FinishMatch(second, 30, "t3"));
    EXPECT_FALSE(store_->RetrySaving());
    EXPECT_EQ(ErrorLines(log), 0);
    EXPECT_EQ(Scores(*store_), (std::vector<int>{30, 20, 10}));

    fault.heal(place_);
    moment.after(store_, second);
    store_.reset();
    auto next = MatchRecordStore::Open(place_.file);
    std::vector<int> expected{30, 20, 10};
    if (moment.addsMatch) expected.insert(expected.begin(), 30);
    EXPECT_EQ(Scores(*next), expected);
}

INSTANTIATE_TEST_SUITE_P(Faults, MatchWriteFaultTest,
                         testing::Combine(testing::ValuesIn(faults::MidRun()), testing::ValuesIn(Moments())),
                         [](const testing::TestParamInfo<Param>& info) {
                             return std::string(std::get<0>(info.param).name) + "_" + std::get<1>(info.param).name;
                         });

class Idle : public MatchDelegate {
public:
    void OnMatchWillBegin(const MatchInfo&) override {}
    void OnSkillzWillExit() override {}
};

std::vector<int> TracedSubmissions() {
    std::vector<int> scores;
    for (const auto& line : Trace::Captured()) {
        const auto event = nlohmann::json::parse(line);
        if (event.value("type", "") == "submitStored") scores.push_back(event.value("score", -1));
    }
    return scores;
}

struct PendingCase {
    const char* name;
    bool closing;  // the file is writable again only as the game closes
};

class PendingSubmissionTest : public testing::TestWithParam<std::tuple<StorageFault, PendingCase>> {
protected:
    void SetUp() override {
        Clock::SetNowForTests(Clock::FromUtc(2024, 5, 1, 12, 0, 0));
        Trace::ResetProcessState();
        Trace::Capture(true);
    }
    void TearDown() override {
        std::get<0>(GetParam()).heal(place_);
        Trace::ResetProcessState();
        Clock::ResetProcessState();
    }

    FaultyRecordsFolder data_;
    FaultPlace& place_ = data_.place;
};

TEST_P(PendingSubmissionTest, AScoreIsReportedAsSubmittedOnlyOnceItIsStored) {
    const auto& [fault, when] = GetParam();
    LocalTournamentOptions options;
    options.dataFolder = data_.folder.Path();
    options.seed = 5;
    auto platform = std::make_unique<LocalTournamentPlatform>(options);
    platform->OpenTournamentLobby(std::make_unique<Idle>());
    platform->EnterMatch();
    platform->ReportRunningScore(10);
    platform->SubmitFinalScore(10);
    EXPECT_TRUE(platform->SubmissionStored());

    platform->PlayAgain();
    fault.apply(place_);  // in the middle of the match, whose start is recorded
    platform->ReportRunningScore(20);
    platform->SubmitFinalScore(20);
    EXPECT_FALSE(platform->SubmissionStored());
    // Still refused. Behind another copy's lock the next match is played and merged later; a file that
    // takes no write starts none (the lobby says why) until it does.
    platform->PlayAgain();
    const bool started = platform->MatchInProgress();
    EXPECT_EQ(started, std::string(fault.name) == "WriteLocked");
    EXPECT_TRUE(TracedSubmissions().empty()) << "nothing is stored yet";

    fault.heal(place_);
    if (!started) platform->EnterMatch();
    platform->ReportRunningScore(30);
    if (when.closing) {
        platform.reset();
    } else {
        platform->SubmitFinalScore(30);
        EXPECT_TRUE(platform->SubmissionStored());
    }
    // The waiting score is reported by the platform once it reached the file (the one stored with it, if
    // any, is the game's to report).
    EXPECT_EQ(TracedSubmissions(), std::vector<int>{20});
    platform.reset();

    auto records = MatchRecordStore::Open(place_.file);
    // Closing mid-match ends the last one as abandoned, with its last running score.
    EXPECT_EQ(Scores(*records), (std::vector<int>{30, 20, 10}));
    const auto last = records->Load(3);
    ASSERT_TRUE(last);
    EXPECT_EQ(last->abandoned.has_value(), when.closing);
}

INSTANTIATE_TEST_SUITE_P(Faults, PendingSubmissionTest,
                         testing::Combine(testing::ValuesIn(faults::MidRun()),
                                          testing::Values(PendingCase{"NextSubmission", false},
                                                          PendingCase{"Closing", true})),
                         [](const testing::TestParamInfo<std::tuple<StorageFault, PendingCase>>& info) {
                             return std::string(std::get<0>(info.param).name) + "_" + std::get<1>(info.param).name;
                         });

// A later match of a run stores only what its log adds to the one before, but only when that one's log
// is in the records: after a match whose write was lost it stores its whole log, so it still replays.
TEST(MatchLogChainTest, AMatchAfterOneWhoseWriteFailedStillHasItsWholeLog) {
    struct Case {
        StorageFault fault;
        bool lost;  // the second match's write is lost (else it waits in memory and reaches the file later)
    };
    for (const Case& c : {Case{faults::FailingDisk(), true}, Case{faults::FullDisk(), false}}) {
        SCOPED_TRACE(c.fault.name);
        Clock::SetNowForTests(Clock::FromUtc(2024, 5, 1, 12, 0, 0));
        Trace::ResetProcessState();
        Trace::Capture(true);
        FaultyRecordsFolder data;
        FaultPlace& place = data.place;
        std::string log = "header\nfirst\n";
        LocalTournamentOptions options;
        options.dataFolder = data.folder.Path();
        options.seed = 5;
        options.matchLog = [&] { return log + "end\n"; };
        auto platform = std::make_unique<LocalTournamentPlatform>(options);
        platform->OpenTournamentLobby(std::make_unique<Idle>());
        platform->EnterMatch();
        platform->ReportRunningScore(10);
        platform->SubmitFinalScore(10);
        log += "second\n";
        platform->PlayAgain();
        platform->ReportRunningScore(20);
        c.fault.apply(place);
        platform->SubmitFinalScore(20);
        EXPECT_FALSE(platform->SubmissionStored());
        c.fault.heal(place);
        log += "third\n";
        platform->PlayAgain();
        platform->ReportRunningScore(30);
        platform->SubmitFinalScore(30);
        EXPECT_TRUE(platform->SubmissionStored());
        // A lost score is never reported as stored; one that waited is, once it reached the file.
        EXPECT_EQ(TracedSubmissions(), c.lost ? std::vector<int>{} : std::vector<int>{20});
        platform.reset();

        auto records = MatchRecordStore::Open(place.file);
        EXPECT_EQ(records->InputLog(1), std::optional<std::string>("header\nfirst\nend\n"));
        EXPECT_EQ(records->InputLog(2), c.lost ? std::nullopt
                                               : std::optional<std::string>("header\nfirst\nsecond\nend\n"));
        EXPECT_EQ(records->InputLog(3), std::optional<std::string>("header\nfirst\nsecond\nthird\nend\n"));
        Trace::ResetProcessState();
        Clock::ResetProcessState();
    }
}

// The platform's side of a match that moved to another id when the records reached the file: its results
// and its number are those the file gives it, and the next match's log chains to it there.
TEST(MatchRenumberedTest, AMatchRecordedWhileTheFileWasLockedKeepsTheNumberTheFileGaveIt) {
    Clock::SetNowForTests(Clock::FromUtc(2024, 5, 1, 12, 0, 0));
    FaultyRecordsFolder data;
    {
        auto store = MatchRecordStore::Open(data.place.file);
        const int64_t id = store->BeginMatch(1, "{}", "t0");
        store->FinishMatch(id, 10, "t1");
    }
    std::string log = "header\nfirst\n";
    LocalTournamentOptions options;
    options.dataFolder = data.folder.Path();
    options.seed = 5;
    options.matchLog = [&] { return log + "end\n"; };
    faults::Locked().apply(data.place);
    auto platform = std::make_unique<LocalTournamentPlatform>(options);
    platform->OpenTournamentLobby(std::make_unique<Idle>());
    platform->EnterMatch();
    EXPECT_EQ(platform->MatchId(), 2);
    faults::CloseOther(data.place);
    {
        auto other = MatchRecordStore::Open(data.place.file);  // another copy of the game plays one
        const int64_t id = other->BeginMatch(9, "{}", "t2");
        other->FinishMatch(id, 90, "t3");
    }
    platform->ReportRunningScore(20);  // reaches the file, after the other copy's match
    platform->SubmitFinalScore(20);
    EXPECT_TRUE(platform->SubmissionStored());
    EXPECT_EQ(platform->MatchId(), 3);
    EXPECT_EQ(platform->LastResults()->matchName, "Local Tournament #3");
    log += "second\n";
    platform->PlayAgain();
    platform->ReportRunningScore(30);
    platform->SubmitFinalScore(30);
    platform.reset();

    auto records = MatchRecordStore::Open(data.place.file);
    EXPECT_EQ(Scores(*records), (std::vector<int>{30, 20, 90, 10}));
    EXPECT_EQ(records->Load(2)->seed, 9u);
    EXPECT_EQ(records->Load(3)->runningScores, std::vector<int>{20});
    EXPECT_EQ(records->InputLog(3), std::optional<std::string>("header\nfirst\nend\n"));
    EXPECT_EQ(records->InputLog(4), std::optional<std::string>("header\nfirst\nsecond\nend\n"));
    Clock::ResetProcessState();
}

}  // namespace
}  // namespace tess::test
