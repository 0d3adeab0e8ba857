#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "GameClient.h"
#include "app/Audit.h"
#include "match/Data.h"
#include "match/GameParam.h"
#include "platform/core/ServiceContext.h"
#include "platform/sdk/LocalTournamentPlatform.h"
#include "platform/sdk/MatchRecordStore.h"

namespace tess::test {
namespace {

namespace fs = std::filesystem;

// A player quick enough to tap Submit and, in the same frame, where the next match's Play comes up: the
// first match is honest and must stay so, whatever else its submitting frame began.
TEST(SubmitFrameTest, AMatchWhoseSubmittingFrameBeginsTheNextOneIsJudgedAsItself) {
    ServiceContext::ResetStatics();
    TempDir dir;
    std::ofstream(dir / "rules.json") << R"({"time": 5})";
    int64_t firstId = 0;
    std::optional<int> finalScore;
    {
        Options o = GameClient::MakeOptions(dir.Path(), false, 42, (dir / "rules.json").string());
        o.verifierBinary = TESS_BINARY;
        GameClient c(o);
        c.Seconds(2.2);
        c.Click("play");
        c.Click("lobby_play");
        c.Step(1);
        ASSERT_EQ(c.Scene(), "GamePlay");
        c.CloseTutorialAndWaitForTheTray();
        ASSERT_TRUE(c.PlaceAnyPiece());
        c.Seconds(5 + 3);
        ASSERT_EQ(c.Scene(), "GameOver");

        const nlohmann::json submit = c.FindButton("submit");
        ASSERT_FALSE(submit.is_null());
        auto tap = [&](const nlohmann::json& x, const nlohmann::json& y) {
            c.Send({{"cmd", "pointer"}, {"action", "down"}, {"x", x}, {"y", y}});
            c.Send({{"cmd", "pointer"}, {"action", "up"}, {"x", x}, {"y", y}});
        };
        c.Send({{"cmd", "pointer"}, {"action", "down"}, {"x", submit["x"]}, {"y", submit["y"]}});
        c.Step(1);
        c.Send({{"cmd", "pointer"}, {"action", "up"}, {"x", submit["x"]}, {"y", submit["y"]}});
        tap(540, 430);  // the results screen's Play again, up within the same frame
        c.Step(1);
        auto* local = dynamic_cast<LocalTournamentPlatform*>(&TournamentPlatform::Current());
        ASSERT_NE(local, nullptr);
        ASSERT_EQ(local->MatchesStarted(), 2)
            << "the tap did not begin the next match: the case is not set up";
        ASSERT_TRUE(local->MatchInProgress());
        auto records = local->Records().MatchIds();
        ASSERT_EQ(records.size(), 2u);
        firstId = records.front();
        auto first = local->Records().Load(firstId);
        ASSERT_TRUE(first && first->finalScore);
        finalScore = first->finalScore;

        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(120);
        while (local->VerificationsPending() > 0 && std::chrono::steady_clock::now() < giveUp) c.Step(1);
        ASSERT_EQ(local->VerificationsPending(), 0u);
        auto verified = local->Records().Load(firstId);
        ASSERT_TRUE(verified);
        EXPECT_EQ(verified->replayedScore, finalScore);
        EXPECT_FALSE(verified->flagged) << verified->flagReason.value_or("");
    }

    // The audit replays the stored log to the same verdict.
    Options audit;
    audit.dataDir = dir.Path().string();
    audit.rules = (dir / "rules.json").string();  // the tournament it was played in
    std::ostringstream out;
    Audit::Main(audit, out);
    std::istringstream lines(out.str());
    std::string line;
    ASSERT_TRUE(std::getline(lines, line));
    const auto j = nlohmann::json::parse(line);
    EXPECT_EQ(j["match"], firstId);
    EXPECT_EQ(j["replayedScore"], *finalScore);
    EXPECT_TRUE(j["ok"].get<bool>()) << line;
}

}  // namespace
}  // namespace tess::test
