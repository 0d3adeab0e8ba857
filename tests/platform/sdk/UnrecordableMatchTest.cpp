/*
 * Runs the local tournament platform over a data folder that refuses writes, and checks what the
 * lobby shows and what is kept. The parameterized test applies a fault before the platform is
 * built, expects EnterMatch to begin nothing, then heals the folder and expects the same platform
 * to begin a match. The other test fills the disk in mid-match, destroys the platform, and looks
 * for the score in a second platform built over the same folder. Both run at a fixed clock time,
 * which is reset afterwards.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/sdk/Clock.h"
#include "platform/sdk/LocalTournamentPlatform.h"
#include "platform/sdk/MatchRecordStore.h"
#include "support/FaultyRecords.h"

// A data folder that takes no record: no tournament match may be played into nothing, and a score
// that could not be stored by the end of the run is not lost.
namespace tess::test {
namespace {

// The platform takes ownership of the delegate, so the count lives outside it and must outlive the
// platform.
class CountingDelegate : public MatchDelegate {
public:
    explicit CountingDelegate(int& begun) : begun_(begun) {}
    void OnMatchWillBegin(const MatchInfo&) override { ++begun_; }
    void OnSkillzWillExit() override {}

private:
    int& begun_;
};

// Copies the latest lobby model out to the test, whether it was shown or updated. Once the
// platform leaves the lobby the copy simply stays as it was.
class LobbyScreens : public LocalPlatformScreens {
public:
    explicit LobbyScreens(LobbyModel& lobby) : lobby_(lobby) {}
    void ShowLobby(const LobbyModel& model) override { lobby_ = model; }
    void UpdateLobby(const LobbyModel& model) override { lobby_ = model; }
    void ShowResults(const ResultsModel&) override {}
    void UpdateResults(const ResultsModel&) override {}
    void Hide() override {}

private:
    LobbyModel& lobby_;
};

class UnrecordableMatchTest : public testing::TestWithParam<StorageFault> {
protected:
    void SetUp() override { Clock::SetNowForTests(Clock::FromUtc(2024, 5, 1, 12, 0, 0)); }
    void TearDown() override {
        // Runs before data_ is destroyed, so the fault is gone by then even if an assertion ended
        // the test early. After a test that healed the folder itself, this is a second heal.
        GetParam().heal(data_.place);
        Clock::ResetProcessState();
    }
    std::unique_ptr<LocalTournamentPlatform> Make() {
        LocalTournamentOptions options;
        options.dataFolder = data_.folder.Path();
        options.seed = 5;
        auto platform = std::make_unique<LocalTournamentPlatform>(options);
        // Set before the lobby opens, so that the first model already reaches lobby_.
        platform->SetScreens(std::make_unique<LobbyScreens>(lobby_));
        platform->OpenTournamentLobby(std::make_unique<CountingDelegate>(begun_));
        return platform;
    }
    void RecordOneMatch() {
        // The store is local and closed on return, before the test applies its fault.
        auto store = MatchRecordStore::Open(data_.place.file);
        store->FinishMatch(store->BeginMatch(1, "{}", "t0"), 10, "t1");
    }

    FaultyRecordsFolder data_;
    LobbyModel lobby_;
    int begun_ = 0;
};

TEST_P(UnrecordableMatchTest, NoMatchStartsWhileItsRecordCannotBeWrittenAndTheLobbySaysWhy) {
    // Must come before the fault: this is the one result the lobby is later expected to list.
    RecordOneMatch();
    GetParam().apply(data_.place);
    auto platform = Make();
    EXPECT_TRUE(lobby_.notice.empty()) << "nothing was refused yet";
    platform->EnterMatch();
    EXPECT_EQ(begun_, 0);
    EXPECT_FALSE(platform->MatchInProgress());
    EXPECT_EQ(platform->CurrentScreen(), LocalTournamentPlatform::ScreenState::Lobby);
    EXPECT_NE(lobby_.notice.find("cannot be recorded"), std::string::npos) << lobby_.notice;
    EXPECT_EQ(lobby_.recentResults.size(), 1u) << "the history is still shown";

    GetParam().heal(data_.place);
    platform->EnterMatch();
    EXPECT_EQ(begun_, 1);
    EXPECT_TRUE(platform->MatchInProgress());
    // If the match has taken over the screen, lobby_ may still hold the old notice, so an empty
    // one is required only while the lobby is current.
    EXPECT_TRUE(lobby_.notice.empty() ||
                platform->CurrentScreen() != LocalTournamentPlatform::ScreenState::Lobby);
}

INSTANTIATE_TEST_SUITE_P(Faults, UnrecordableMatchTest,
                         testing::Values(faults::FullDisk(), faults::ReadOnlyFile(),
                                         faults::ReadOnlyFolder()),
                         [](const testing::TestParamInfo<StorageFault>& info) { return info.param.name; });

// The disk fills up during the match and stays full until the game closes.
TEST(KeptScoreTest, AScoreThatCouldNotBeStoredBeforeClosingIsStoredAtTheNextStart) {
    Clock::SetNowForTests(Clock::FromUtc(2024, 5, 1, 12, 0, 0));
    FaultyRecordsFolder data;
    LocalTournamentOptions options;
    options.dataFolder = data.folder.Path();
    options.seed = 5;
    int begun = 0;
    int64_t match = 0;
    {
        auto platform = std::make_unique<LocalTournamentPlatform>(options);
        platform->OpenTournamentLobby(std::make_unique<CountingDelegate>(begun));
        platform->EnterMatch();
        ASSERT_EQ(begun, 1);
        match = platform->MatchId();
        // 40 is reported while the disk still takes writes, 70 after it is full; the record must
        // end up with both, in that order.
        platform->ReportRunningScore(40);
        faults::FullDisk().apply(data.place);
        platform->ReportRunningScore(70);
        platform->SubmitFinalScore(70);
        EXPECT_FALSE(platform->SubmissionStored());
    }  // closed with the disk still full
    // Healed before the next platform is built, since building it is what stores the kept score.
    faults::FullDisk().heal(data.place);
    auto next = std::make_unique<LocalTournamentPlatform>(options);  // the next start
    const auto record = next->Records().Load(match);
    ASSERT_TRUE(record);
    EXPECT_EQ(record->finalScore, std::optional<int>(70));
    EXPECT_EQ(record->runningScores, (std::vector<int>{40, 70}));
    EXPECT_FALSE(record->abandoned);
    // Closed before the folder is listed, so that a file left behind on closing would be seen too.
    next.reset();
    // Kept once: a later start finds nothing left to store.
    for (const auto& entry : std::filesystem::directory_iterator(data.folder.Path()))
        EXPECT_EQ(entry.path().filename().string().find("kept"), std::string::npos) << entry.path();
    Clock::ResetProcessState();
}

}  // namespace
}  // namespace tess::test
