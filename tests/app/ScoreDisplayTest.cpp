#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "GameClient.h"
#include "match/Data.h"
#include "match/GameParam.h"
#include "platform/core/ServiceContext.h"
#include "platform/io/PreferencesStore.h"
#include "platform/ui/Text.h"
#include "score/HighScore.h"

namespace tess::test {
namespace {

int Number(const std::string& text) {
    std::string digits;
    for (char c : text)
        if (c >= '0' && c <= '9') digits.push_back(c);
    return digits.empty() ? -1 : std::stoi(digits);
}

// What the player reads at the top of the match screen, frame by frame, while placements score and their
// labels fly up to the score.
class ScoreDisplayTest : public ::testing::Test {
protected:
    void SetUp() override { ServiceContext::ResetStatics(); }
    TempDir dir;
};

TEST_F(ScoreDisplayTest, TheShownScoreNeverGoesDownAndTheBestNeverRunsAheadOfIt) {
    // A first install, and one whose best is above the first placements' points.
    for (int bestBefore : {0, 45}) {
        SCOPED_TRACE("best before the match " + std::to_string(bestBefore));
        ServiceContext::ResetStatics();
        std::filesystem::remove_all(dir.Path());
        std::filesystem::create_directories(dir.Path());
        GameClient c(dir.Path(), true);
        PreferencesStore::Current().SetInt(Data::HighScoreKey, bestBefore);
        c.Seconds(1.2);
        c.Click("play");
        c.Step(2);
        ASSERT_EQ(c.Scene(), "GamePlay");
        c.CloseTutorialAndWaitForTheTray();
        HighScore* best = c.game->GetEngine().FindObjectOfType<HighScore>();
        ASSERT_NE(best, nullptr);

        int last = 0, placements = 0;
        auto watch = [&](int frames) {
            for (int i = 0; i < frames; ++i) {
                c.Step(1);
                auto state = c.State();
                const int shown = state["scoreShown"];
                EXPECT_GE(shown, last) << "frame " << state["frame"];
                EXPECT_LE(shown, state["score"].get<int>());
                EXPECT_EQ(Number(best->textMesh->text), std::max(bestBefore, shown))
                    << "frame " << state["frame"];
                last = shown;
            }
        };
        // Two placements in quick succession, then one more after the labels have landed.
        for (int gap : {20, 120, 120}) {
            if (c.PlaceAnyPiece()) ++placements;
            watch(gap);
        }
        ASSERT_EQ(placements, 3);
        auto state = c.State();
        EXPECT_GT(state["score"].get<int>(), 0);
        EXPECT_EQ(state["scoreShown"], state["score"]);  // every label has landed
        EXPECT_EQ(Number(best->textMesh->text), std::max(bestBefore, state["score"].get<int>()));
    }
}

}  // namespace
}  // namespace tess::test
