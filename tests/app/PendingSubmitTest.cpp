#include <gtest/gtest.h>

#include <memory>

#include "GameClient.h"
#include "match/Data.h"
#include "match/GameParam.h"
#include "platform/core/ServiceContext.h"
#include "platform/sdk/LocalTournamentPlatform.h"
#include "platform/sdk/TournamentPlatform.h"
#include "support/FaultyRecords.h"

namespace tess::test {
namespace {

class Idle : public MatchDelegate {
public:
    void OnMatchWillBegin(const MatchInfo&) override {}
    void OnSkillzWillExit() override {}
};

// The game's submit button with a local tournament whose record file refuses writes for now: the score
// is pending, and it is traced as submitted only when a later write gets it into the file.
TEST(PendingSubmitTest, AScoreThatCannotBeStoredYetIsTracedAsPendingAndAsSubmittedOnceStored) {
    for (const StorageFault& fault : faults::MidRun()) {
        SCOPED_TRACE(fault.name);
        ServiceContext::ResetStatics();
        FaultyRecordsFolder data;
        FaultPlace& place = data.place;
        TempDir dir;
        GameClient c(dir.Path(), true);
        ASSERT_NO_FATAL_FAILURE(c.PlayADevMatchToGameOver());

        LocalTournamentOptions options;
        options.dataFolder = data.folder.Path();
        options.seed = 3;
        auto owned = std::make_unique<LocalTournamentPlatform>(options);
        LocalTournamentPlatform* platform = owned.get();
        TournamentPlatform::Install(std::move(owned));
        platform->OpenTournamentLobby(std::make_unique<Idle>());
        platform->EnterMatch();
        ASSERT_TRUE(platform->MatchInProgress());

        fault.apply(place);
        c.Seconds(1.6);
        c.Click("submit");
        EXPECT_FALSE(platform->SubmissionStored());
        EXPECT_EQ(c.TraceCount("submit"), 0);
        EXPECT_EQ(c.TraceCount("submitPending"), 1);

        fault.heal(place);
        platform->PlayAgain();  // the next match's record reaches the file, and the waiting score with it
        EXPECT_EQ(c.TraceCount("submit"), 0);
        EXPECT_EQ(c.TraceCount("submitStored"), 1);
        TournamentPlatform::Install(nullptr);  // the match just begun ends as abandoned
        auto records = MatchRecordStore::Open(place.file);
        const auto results = records->RecentResults(10);
        ASSERT_EQ(results.size(), 2u);
        EXPECT_GT(results[1].finalScore, 0) << "the submitted score is in the file";
    }
}

}  // namespace
}  // namespace tess::test
