/*
 * Exercises the match state behind the static Data functions: score, limited helpers, first-launch
 * flag, grid and random numbers. A test first arranges the GameParam table, the preferences or the
 * scripted platform, then calls Data and reads back its getters, its event counters and the calls
 * the platform recorded. Init copies the GameParam values into Data, so InitWith has to come
 * before it. The platform's inProgress flag decides whether scores are reported and whether random
 * numbers come from the platform or from the engine's own generator.
 */
#include <gtest/gtest.h>

#include <optional>

#include <string>
#include <vector>

#include "MatchStateFixture.h"
#include "platform/core/Random.h"

namespace tess::test {
namespace {

class DataTest : public MatchStateFixture {
protected:
    // Counts raises of an event, through a listener bound to a live scene object.
    void Listen(Event& event, int& counter) {
        // One Host is spawned on first use and shared by the later subscriptions of the test. The
        // lambda keeps a reference to the counter, so the counter has to outlive the raises it
        // counts.
        if (!listener) listener = Spawn<Host>("listener");
        event.Subscribe(listener, [&counter] { ++counter; });
    }
    Host* listener = nullptr;
};

// Adding nothing still runs the whole path: the best score is stored, the event raised and the
// total sent to the platform.
TEST_F(DataTest, AddScoreOfZeroStillWritesRaisesAndReports) {
    platform->inProgress = true;
    int raised = 0;
    Listen(Data::OnScoreUpdated(), raised);
    // The key has to be absent first, otherwise finding it afterwards would not show that AddScore
    // wrote it.
    ASSERT_FALSE(Prefs().HasKey("HighScore"));

    Data::AddScore(0);

    EXPECT_TRUE(Prefs().HasKey("HighScore"));
    EXPECT_EQ(Prefs().GetInt("HighScore", -1), 0);
    EXPECT_EQ(raised, 1);
    EXPECT_EQ(platform->reportedScores, std::vector<int>{0});
}

// The platform receives running totals, not increments: 100, then 100 + 450 = 550. The stored best
// of 500 survives the first call because 100 is lower, and gives way to 550 on the second.
TEST_F(DataTest, AddScoreKeepsTheHigherScoreAndReportsRunningTotals) {
    Prefs().SetInt("HighScore", 500);
    platform->inProgress = true;
    Data::AddScore(100);
    EXPECT_EQ(Data::HighScore(), 500);
    Data::AddScore(450);
    EXPECT_EQ(Data::Score(), 550);
    EXPECT_EQ(Data::HighScore(), 550);
    EXPECT_EQ(platform->reportedScores, (std::vector<int>{100, 550}));
}

// The score and its event do not depend on a running match; only the report to the platform does.
TEST_F(DataTest, AddScoreOutsideAMatchReportsNothing) {
    int raised = 0;
    Listen(Data::OnScoreUpdated(), raised);
    Data::AddScore(30);
    EXPECT_EQ(Data::Score(), 30);
    EXPECT_EQ(raised, 1);
    EXPECT_TRUE(platform->reportedScores.empty());
}

// One helper as function pointers: how to spend it, how to read what is left, and which event it
// raises.
struct UseCase {
    const char* name;
    void (*use)();
    int (*left)();
    Event& (*event)();
    // The GameParam key that sets the starting count.
    const char* rule;
};

const UseCase UseCases[] = {
    {"trash", &Data::UseTrash, &Data::TrashesLeft, &Data::OnTrashUsed, "trashes"},
    {"shuffle", &Data::UseShuffle, &Data::ShufflesLeft, &Data::OnShuffleUsed, "shuffles"},
    {"bomb", &Data::UseBomb, &Data::BombsLeft, &Data::OnBombUsed, "bombs"},
};

// Starting from 1, the first use leaves 0 and the second stays at 0 instead of reaching -1, while
// the event count goes on to 2.
TEST_F(DataTest, UsesCountDownToZeroAndRaiseEveryTime) {
    for (const UseCase& c : UseCases) {
        SCOPED_TRACE(c.name);
        Data::ResetProcessState();
        // Only the helper under test is named in the table. Init then copies the 1 into Data,
        // which the ASSERT below confirms before anything is spent.
        GameParam::InitWith({{c.rule, "1"}});
        Data::Init();
        int raised = 0;
        Listen(c.event(), raised);
        ASSERT_EQ(c.left(), 1);

        c.use();
        EXPECT_EQ(c.left(), 0);
        EXPECT_EQ(raised, 1);
        // Refused at 0, but the event still goes out.
        c.use();
        EXPECT_EQ(c.left(), 0);
        EXPECT_EQ(raised, 2);
    }
}

// An absent flag counts as set and an absent best score as zero, so an empty store is a first
// launch. A flag of 0 or a stored best of 250 is each enough to rule it out.
TEST_F(DataTest, FirstLaunchNeedsTheFlagAndNoHighScore) {
    struct Case {
        const char* name;
        int storedFlag;       // -1: absent
        int storedHighScore;  // -1: absent
        bool firstLaunch;
    };
    const Case cases[] = {
        {"nothing stored", -1, -1, true},
        {"flag 1, no score", 1, 0, true},
        {"flag 1, high score 250", 1, 250, false},
        {"flag 0", 0, -1, false},
        {"no flag, high score 250", -1, 250, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Prefs().DeleteAll();
        // A value of -1 leaves the key unwritten, which keeps an absent key apart from a stored 0.
        if (c.storedFlag >= 0) Prefs().SetInt("IsFirstLaunch", c.storedFlag);
        if (c.storedHighScore >= 0) Prefs().SetInt("HighScore", c.storedHighScore);
        EXPECT_EQ(Data::IsFirstLaunch(), c.firstLaunch);
    }
}

TEST_F(DataTest, ClearingFirstLaunchIsPersisted) {
    Data::SetIsFirstLaunch(false);
    // Reading the store itself with -1 as fallback tells a written 0 from a key that was never
    // written.
    EXPECT_EQ(Prefs().GetInt("IsFirstLaunch", -1), 0);
    EXPECT_FALSE(Data::IsFirstLaunch());
    Data::SetIsFirstLaunch(true);
    EXPECT_EQ(Prefs().GetInt("IsFirstLaunch", -1), 1);
}

TEST_F(DataTest, InitCopiesTheParametersAndClearsTheMatchFlags) {
    // The state below is made different from what Init should leave, so that each cleared flag and
    // the untouched score of 70 can be seen.
    GameParam::InitWith({{"time", "90"}, {"trashes", "3"}, {"shuffles", "4"}, {"bombs", "1"}});
    Data::AddScore(70);
    Data::SetGamePaused(true);
    Data::SetGameStarted(true);
    Data::SetCollectionStreak(5);

    Data::Init();

    EXPECT_EQ(Data::TimeLeft(), 90);
    EXPECT_EQ(Data::TrashesLeft(), 3);
    EXPECT_EQ(Data::ShufflesLeft(), 4);
    EXPECT_EQ(Data::BombsLeft(), 1);
    EXPECT_FALSE(Data::GamePaused());
    EXPECT_FALSE(Data::GameStarted());
    EXPECT_EQ(Data::CollectionStreak(), 0);
    EXPECT_EQ(Data::Score(), 70) << "Init leaves the score alone";
}

TEST_F(DataTest, InitFillsTheGridColumnByColumnFromThePlatformsSequence) {
    platform->inProgress = true;
    // One number for each cell of the 7 by 7 grid, repeating 0 to 4, so that the dot at index k
    // should get type k % 5.
    for (int i = 0; i < 49; ++i) platform->numbers.push_back(i % 5);

    Data::Init();

    const DotList& dots = Data::Dots();
    ASSERT_EQ(dots.size(), 49u);
    ASSERT_EQ(platform->rangeCalls.size(), 49u);
    // The row runs fastest: k / 7 is the column and k % 7 the row. Dot 10 is at column 1, row 3,
    // and has type 10 % 5 = 0.
    for (size_t k = 0; k < dots.size(); ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(platform->rangeCalls[k].min, 0);
        EXPECT_EQ(platform->rangeCalls[k].max, 5);
        EXPECT_EQ(dots[k]->type, static_cast<int>(k % 5));
        EXPECT_EQ(dots[k]->position, Vec2(static_cast<float>(k / 7), static_cast<float>(k % 7)));
    }
}

TEST_F(DataTest, InitWithAnEmptyGridDrawsNothing) {
    platform->inProgress = true;
    // A zero in either dimension is enough to leave no cells.
    for (auto [columns, rows] : {std::pair{0, 7}, std::pair{7, 0}}) {
        Data::SetGridSize(columns, rows);
        Data::Init();
        EXPECT_TRUE(Data::Dots().empty());
    }
    // Checked after both sizes: neither Init nor reading the empty list took a number from the
    // platform.
    EXPECT_TRUE(platform->rangeCalls.empty());
}

// Reset zeroes the score and the three helper counts and drops the listeners; time, pause, start
// and streak keep their values.
TEST_F(DataTest, ResetClearsTheMatchAndRemovesEveryListener) {
    GameParam::InitWith({{"time", "75"}, {"trashes", "3"}, {"shuffles", "3"}, {"bombs", "3"}});
    Data::Init();
    Data::AddScore(40);
    Data::SetGamePaused(true);
    Data::SetGameStarted(true);
    Data::SetCollectionStreak(2);
    int score = 0, trash = 0, shuffle = 0, bomb = 0;
    Listen(Data::OnScoreUpdated(), score);
    Listen(Data::OnTrashUsed(), trash);
    Listen(Data::OnShuffleUsed(), shuffle);
    Listen(Data::OnBombUsed(), bomb);

    Data::Reset();

    EXPECT_EQ(Data::Score(), 0);
    EXPECT_EQ(Data::TrashesLeft(), 0);
    EXPECT_EQ(Data::ShufflesLeft(), 0);
    EXPECT_EQ(Data::BombsLeft(), 0);
    // Left for the next Init.
    EXPECT_EQ(Data::TimeLeft(), 75);
    EXPECT_TRUE(Data::GamePaused());
    EXPECT_TRUE(Data::GameStarted());
    EXPECT_EQ(Data::CollectionStreak(), 2);

    // These calls would raise all four events again if a listener were still attached.
    Data::AddScore(1);
    Data::UseTrash();
    Data::UseShuffle();
    Data::UseBomb();
    // The counters only go up, so a sum of 0 means that each of them is 0.
    EXPECT_EQ(score + trash + shuffle + bomb, 0);
    EXPECT_EQ(Data::OnScoreUpdated().Count() + Data::OnTrashUsed().Count() + Data::OnShuffleUsed().Count() +
                  Data::OnBombUsed().Count(),
              0u);
}

// The second listener is already subscribed when the raise begins, so the event has to notice
// during its own dispatch that Reset has removed it.
TEST_F(DataTest, ResetFromInsideAListenerStopsTheRest) {
    int later = 0;
    Host* owner = Spawn<Host>();
    Data::OnScoreUpdated().Subscribe(owner, [] { Data::Reset(); });
    Data::OnScoreUpdated().Subscribe(owner, [&later] { ++later; });
    Data::AddScore(5);
    EXPECT_EQ(later, 0);
    EXPECT_EQ(Data::OnScoreUpdated().Count(), 0u);
}

// Reading Dots after a Reset runs Init by itself, and Init takes the parameters as they are then:
// 4 trashes and 60 seconds, not the earlier 5.
TEST_F(DataTest, DotsAfterResetRunInitAgain) {
    GameParam::InitWith({{"trashes", "5"}});
    Data::Init();
    Data::UseTrash();
    // Reset leaves the time alone, so without a new Init this 3 would still be there at the end.
    Data::SetTimeLeft(3);
    Data::Reset();
    GameParam::InitWith({{"time", "60"}, {"trashes", "4"}});
    platform->inProgress = true;

    const DotList& dots = Data::Dots();

    EXPECT_EQ(dots.size(), 49u);
    EXPECT_EQ(platform->rangeCalls.size(), 49u);
    EXPECT_EQ(Data::TrashesLeft(), 4);
    EXPECT_EQ(Data::TimeLeft(), 60);
    // A second read is the same grid, not another fill.
    EXPECT_EQ(&Data::Dots(), &dots);
    EXPECT_EQ(platform->rangeCalls.size(), 49u);
}

TEST_F(DataTest, RandomNumbersComeFromThePlatformOnlyDuringAMatch) {
    // A second generator with the same seed predicts the results. It has to make the same draws in
    // the same order, 0 to 1000 first and then 0 to 5, or the two sequences drift apart.
    Random expected(1234);  // the fixture engine's seed
    EXPECT_EQ(Data::GetRandomNumber(0, 1000), expected.Range(0, 1000));
    EXPECT_EQ(Data::GetRandomType(), expected.Range(0, 5));
    EXPECT_TRUE(platform->rangeCalls.empty());

    platform->inProgress = true;
    // The scripted numbers are handed out in order: 3 to the type, 7 to the plain number.
    platform->numbers = {3, 7};
    EXPECT_EQ(Data::GetRandomType(), 3);
    EXPECT_EQ(Data::GetRandomNumber(), 7);
    ASSERT_EQ(platform->rangeCalls.size(), 2u);
    // Without arguments the request spans 0 to the largest int.
    EXPECT_EQ(platform->rangeCalls[1].min, 0);
    EXPECT_EQ(platform->rangeCalls[1].max, 2147483647);
}

TEST_F(DataTest, ResetProcessStateRestoresTheStartState) {
    Data::SetGridSize(3, 3);
    Data::Init();
    Data::AddScore(9);
    Data::SetTimeLeft(11);
    Data::SetGamePaused(true);
    Data::ResetProcessState();
    EXPECT_EQ(Data::Score(), 0);
    EXPECT_EQ(Data::TimeLeft(), 0);
    EXPECT_FALSE(Data::GamePaused());
    EXPECT_EQ(Data::Rows(), 7);
    EXPECT_EQ(Data::Columns(), 7);
    // The grid is 7 x 7 = 49 dots again; the 3 x 3 size set above would have given 9.
    EXPECT_EQ(Data::Dots().size(), 49u);
}

// A tournament shows its best ranked score, never the practice best in the preferences; practice keeps
// that one, and the tournament's points never reach it.
TEST_F(DataTest, ATournamentShowsItsBestRankedScoreAndPracticeKeepsItsOwn) {
    struct Case {
        const char* name;
        bool tournament;
        std::optional<int> ranked;  // the platform's best ranked score
        int before;                 // shown before the match scores
        int after;                  // shown once it scored 200
        int practiceAfter;          // the preferences' best then
    };
    // A match score of 200 loses to a ranked best of 300 and beats one of 180. With no ranked best
    // the display starts at 0 and then follows the match.
    const Case cases[] = {
        {"practice", false, std::nullopt, 500, 500, 500},
        {"tournament below its ranked best", true, 300, 300, 300, 500},
        {"tournament beating its ranked best", true, 180, 180, 200, 500},
        {"first tournament match", true, std::nullopt, 0, 200, 500},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Data::ResetProcessState();
        // 500 is above every other score in the table, so a practice best leaking into a
        // tournament would show at once, and a tournament score overwriting it would too.
        Prefs().SetInt("HighScore", 500);
        platform->ranksMatches = c.tournament;
        platform->bestRankedScore = c.ranked;
        platform->inProgress = c.tournament;
        Data::Init();
        EXPECT_EQ(Data::HighScore(), c.before);
        Data::AddScore(200);
        EXPECT_EQ(Data::HighScore(), c.after);
        EXPECT_EQ(Prefs().GetInt("HighScore", -1), c.practiceAfter);
        platform->inProgress = false;  // submitted: the platform's best is the best again
        platform->bestRankedScore = c.tournament ? std::optional<int>(c.after) : std::nullopt;
        // With the match over, a tournament's value comes from the ranked best set above, and
        // practice still reads its 500.
        EXPECT_EQ(Data::HighScore(), c.tournament ? c.after : c.practiceAfter);
    }
}

}  // namespace
}  // namespace tess::test
