/*
 * Checks how the score and best-score texts follow the match score, and how a score view counts up
 * to a new value. A view has two sources: announcements from Data, which it shows at once if it
 * may update, and its own localScore, which AddScore raises over time. Most tests separate the two
 * by switching the updates off; one lets them meet on purpose. Count-ups advance with stepped
 * frames, so durations turn into frame counts at 60 per second.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ScoreFixture.h"
#include "score/HighScore.h"
#include "score/ScoreView.h"

namespace tess::test {
namespace {

class ScoreViewTest : public ScoreFixture {
protected:
    // A view showing `start` in both the match score and its own count, without following changes.
    ScoreView* CountingView(int start) {
        // The match score is raised before the view exists, and localScore is set by hand because
        // score changes do not move it. Both then start from the same number.
        Data::AddScore(start);
        ScoreView* view = MakeView<ScoreView>("Score", {540, 1800}, false);
        view->localScore = start;
        return view;
    }
    static int Shown(const ScoreView* view) {
        std::string digits;
        // The separators have to go first: std::stoi stops at the first character that is not a
        // digit and would read "1,250" as 1.
        for (char c : view->textMesh->text)
            if (c != ',') digits.push_back(c);
        return std::stoi(digits);
    }
};

TEST_F(ScoreViewTest, ViewsShowTheMatchScoreAndBestWithSeparators) {
    // Stored before the views are built, since the best score is expected on screen without a
    // frame or an announcement.
    PreferencesStore::Current().SetInt(Data::HighScoreKey, 2500);
    ScoreView* score = MakeView<ScoreView>("Score");
    HighScore* best = MakeView<HighScore>("Best");
    EXPECT_EQ(score->textMesh->text, "0");
    EXPECT_EQ(best->textMesh->text, "2,500");

    struct Case {
        int add;
        const char* score;
        const char* best;
    };
    // The amounts add up: 1234, then 2500, which only equals the best and leaves it alone, then
    // 2500 + 1234567 = 1237067, which beats it and moves both texts.
    const Case cases[] = {
        {1234, "1,234", "2,500"}, {1266, "2,500", "2,500"}, {1234567, "1,237,067", "1,237,067"}};
    for (const Case& c : cases) {
        Data::AddScore(c.add);
        // Refreshed by the announcement itself, without a frame; the new best shows at once.
        EXPECT_EQ(score->textMesh->text, c.score);
        EXPECT_EQ(best->textMesh->text, c.best);
    }
    EXPECT_EQ(score->localScore, 0);  // only count-ups move it
}

TEST_F(ScoreViewTest, ViewWithoutUpdatesIgnoresScoreChangesButShowsTheScoreWhenEnabled) {
    ScoreView* view = MakeView<ScoreView>("Score", {540, 1800}, false);
    Data::AddScore(300);
    EXPECT_EQ(view->textMesh->text, "0");
    // Switching the view off and on makes it read the match score afresh, even though it ignores
    // announcements.
    view->SetEnabled(false);
    view->SetEnabled(true);
    EXPECT_EQ(view->textMesh->text, "300");
}

TEST_F(ScoreViewTest, CountUpStartsAtTheOldValueAndEndsExactlyOnTheSum) {
    ScoreView* view = CountingView(1000);
    view->AddScore(450, 0.2f);
    EXPECT_EQ(view->textMesh->text, "1,000");  // the first frame adds nothing
    std::vector<int> shown;
    // The limit of 20 keeps a count-up that never finishes from hanging the test; a normal one
    // leaves the loop after 12 steps.
    for (int i = 0; i < 20 && view->RunningRoutineCount() > 0; ++i) {
        Step();
        shown.push_back(Shown(view));
    }
    EXPECT_EQ(view->RunningRoutineCount(), 0u);
    EXPECT_EQ(shown.size(), 12u);  // 0.2 s at 60 frames per second
    // Guards the reads of shown[1] and of the last but one entry below, where size() - 2 would
    // wrap around on a shorter list.
    ASSERT_GE(shown.size(), 3u);
    EXPECT_GT(shown[1], 1000);
    for (size_t i = 1; i < shown.size(); ++i) EXPECT_GE(shown[i], shown[i - 1]);
    // The frame before the last is still short of the sum, so the count neither arrives early nor
    // overshoots and comes back.
    EXPECT_LT(shown[shown.size() - 2], 1450);
    EXPECT_EQ(view->textMesh->text, "1,450");
    EXPECT_EQ(view->localScore, 1450);
}

TEST_F(ScoreViewTest, OverlappingCountUpsAddUp) {
    ScoreView* view = CountingView(1000);
    view->AddScore(100, 0.2f);
    Step();
    view->AddScore(200, 0.3f);
    Step(5);
    // By now the first count-up has run six frames and the second five, so three additions share
    // one localScore. The end value must be 1000 + 100 + 200 + 7 = 1307, whatever order they
    // finish in.
    view->AddScore(7, 0.0f);  // no duration: lands on its first frame
    EXPECT_EQ(view->localScore, Shown(view));
    Step(30);
    EXPECT_EQ(view->localScore, 1307);
    EXPECT_EQ(view->textMesh->text, "1,307");
}

TEST_F(ScoreViewTest, ZeroDurationJumpsAtOnce) {
    ScoreView* view = CountingView(40);
    view->AddScore(960, 0.0f);
    EXPECT_EQ(view->textMesh->text, "1,000");
    // No frame has been stepped, so the whole addition took place inside the call and left no
    // routine behind.
    EXPECT_EQ(view->RunningRoutineCount(), 0u);
}

TEST_F(ScoreViewTest, ScoreChangeDuringACountUpShowsTheTotalForOneFrame) {
    Data::AddScore(1000);
    ScoreView* view = MakeView<ScoreView>("Score");
    view->localScore = 1000;
    view->AddScore(450, 0.2f);
    Step(3);
    const int counting = Shown(view);
    EXPECT_GT(counting, 1000);
    // The announcement writes the match total over the running count. The count-up is not
    // cancelled: on the next frame it writes its own lower value again, and it reaches the same
    // 1,450 at its end.
    Data::AddScore(450);
    EXPECT_EQ(view->textMesh->text, "1,450");
    Step();
    EXPECT_GT(Shown(view), counting);
    EXPECT_LT(Shown(view), 1450);
    Step(20);
    EXPECT_EQ(view->textMesh->text, "1,450");
}

TEST_F(ScoreViewTest, DestroyedViewIsSkippedByLaterAnnouncements) {
    ScoreView* view = MakeView<ScoreView>("Score");
    engine.Destroy(&view->gameObject());
    // Destruction takes effect with the frame, so this step is needed before the view counts as
    // gone. Its subscription must go with it, which the zero count below confirms.
    Step();
    Data::AddScore(10);  // must not touch the freed view
    EXPECT_EQ(Data::OnScoreUpdated().Count(), 0u);
}

}  // namespace
}  // namespace tess::test
