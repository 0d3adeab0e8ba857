/*
 * Checks the match countdown: its text, its start at the first placement, pausing, timed events
 * and the end of the match. Tests call StartMatch, then MakeTimer, then Place, and step the engine
 * frame by frame at 60 frames to the second. Expected frame counts depend on when Place comes:
 * after more than a second of waiting the first tick follows 61 frames later, while an early
 * placement also has to sit through the opening second.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ScreenFixture.h"
#include "screen/TimerView.h"

namespace tess::test {
namespace {

// The pointers stay null until MakeTimer has run, so a test reads them after that call.
class TimerViewTest : public ScreenFixture {
protected:
    MessageBox* banner = nullptr;
    TimerView* timer = nullptr;
    Text* label = nullptr;
    std::vector<std::string> fired;  // names of events whose callback ran

    TimerView* MakeTimer(std::vector<TimedEvent> events = {}) {
        banner = MakeBanner();
        Engine::BuildScope scope(engine);
        GameObject* go = MakeRect("Timer", nullptr, {1, 1}, {240, 100}, {-60, -80});
        label = go->AddComponent<Text>();
        timer = go->AddComponent<TimerView>();
        timer->label = label;
        timer->messageBox = banner;
        timer->timedEvents = std::move(events);
        // Subscribes on the timer's own list, after the move. The name is copied into the callback
        // because a fired event is removed from that list.
        for (TimedEvent& e : timer->timedEvents)
            e.onEvent.SubscribeUnbound([this, name = e.name] { fired.push_back(name); });
        overlay->SetState(false);  // lowered by the intro before anyone plays
        return timer;
    }
    static TimedEvent At(int time, std::string name, float duration = 2, Color timerColor = Color::White()) {
        TimedEvent e;
        e.time = time;
        e.name = std::move(name);
        e.duration = duration;
        e.timerColor = timerColor;
        return e;
    }
    // The first placement, as the board reports it.
    void Place() { Data::SetGameStarted(true); }
    // Steps until the timer shows `text`; the frames it took, or -1.
    int StepUntilShown(const std::string& text, int limit) {
        // Looks after stepping and counts from 1, so a result of 61 means the text was there after
        // the 61st step.
        for (int i = 1; i <= limit; ++i) {
            Step();
            if (label->text == text) return i;
        }
        return -1;
    }
};

TEST_F(TimerViewTest, FormatsMinutesAndTwoDigitSeconds) {
    // Seconds are padded to two digits, minutes are not, and a negative time reads as zero.
    const std::pair<int, const char*> cases[] = {{125, "2:05"}, {9, "0:09"},  {600, "10:00"},
                                                 {0, "0:00"},   {59, "0:59"}, {-3, "0:00"}};
    for (auto [seconds, text] : cases) EXPECT_EQ(TimerView::Format(seconds), text) << seconds;
}

TEST_F(TimerViewTest, MinutesTagBecomesTheWholeMinutesLeft) {
    struct Case {
        const char* name;
        int seconds;
        const char* message;
    };
    // Minutes are rounded down: 59 s gives 0 and 185 s gives 3, put in for both tags. Text without
    // the exact tag, such as "{minute}", stays as it is.
    const Case cases[] = {{"{minutes} minutes left", 120, "2 minutes left"},
                          {"{minutes} minutes left", 59, "0 minutes left"},
                          {"{minutes}:{minutes}!", 185, "3:3!"},
                          {"Hurry", 10, "Hurry"},
                          {"{minute}", 120, "{minute}"}};
    for (const Case& c : cases) EXPECT_EQ(TimerView::Message(c.name, c.seconds), c.message) << c.name;
}

TEST_F(TimerViewTest, WithoutAPlacementTheFullTimeStays) {
    StartMatch(60);
    MakeTimer();
    Step(60 * 20);
    EXPECT_EQ(label->text, "1:00");
    EXPECT_EQ(Data::TimeLeft(), 60);
    EXPECT_EQ(banner->LabelText(), "");
}

TEST_F(TimerViewTest, SixtySecondMatchRunsOutAndLoadsGameOver) {
    StartMatch(60);
    MakeTimer();
    // Longer than the opening second, so the timer is already waiting for the placement.
    Step(100);
    Place();
    // The waiting routine sees the placement in the next frame, then a second passes.
    EXPECT_EQ(StepUntilShown("0:59", 100), 61);
    EXPECT_EQ(Data::TimeLeft(), 59);
    // 59 seconds of 60 frames make 3540 steps; the limit of 3660 leaves two seconds to spare.
    const int toZero = StepUntilShown("0:00", 61 * 60);
    EXPECT_EQ(toZero, 59 * 60);
    // Time over in the same frame as 0:00.
    EXPECT_EQ(banner->LabelText(), TimerView::NoTimeLeft);
    EXPECT_EQ(banner->label->color, MessageBox::RedOrange);
    EXPECT_TRUE(overlay->State());
    ASSERT_EQ(TraceOf("gameover").size(), 1u);
    EXPECT_NE(TraceOf("gameover")[0].find("\"reason\":\"No Time Left\""), std::string::npos);
    EXPECT_EQ(engine.ActiveSceneIndex(), GamePlay);
    Step(179);
    EXPECT_EQ(engine.ActiveSceneIndex(), GamePlay);
    Step();  // 3 s later, without the fading switch
    EXPECT_EQ(engine.ActiveSceneIndex(), GameOver);
    EXPECT_EQ(Data::TimeLeft(), 0);
}

TEST_F(TimerViewTest, PauseHoldsTheCountAndTheSecondResumesAfterIt) {
    StartMatch(60);
    MakeTimer();
    Step(70);
    Place();
    Step(61);
    ASSERT_EQ(Data::TimeLeft(), 59);
    Step(30);  // half way through the next second
    Data::SetGamePaused(true);
    Step(600);
    EXPECT_EQ(Data::TimeLeft(), 59);
    EXPECT_EQ(label->text, "0:59");
    Data::SetGamePaused(false);
    Step();  // the overdue second falls in the first frame after the pause
    EXPECT_EQ(Data::TimeLeft(), 58);
    // A full second is counted from the late tick: 59 frames still show 58 and the 60th brings 57.
    // The time lost to the pause is not caught up.
    Step(59);
    EXPECT_EQ(Data::TimeLeft(), 58);
    Step();
    EXPECT_EQ(Data::TimeLeft(), 57);
}

TEST_F(TimerViewTest, PausedMatchDoesNotStartTheCount) {
    StartMatch(60);
    Data::SetGamePaused(true);  // the tutorial is open at the start
    MakeTimer();
    Place();
    Step(300);
    EXPECT_EQ(Data::TimeLeft(), 60);
    Data::SetGamePaused(false);
    EXPECT_EQ(StepUntilShown("0:59", 200), 121);  // a frame, the first second, then a counted one
}

TEST_F(TimerViewTest, EventAtTheFullDurationFiresInTheFirstFrame) {
    StartMatch(120);
    const Color gold = Color::Hex(0xF0E442);
    MakeTimer({At(120, "{minutes} minutes to go", 2, gold)});
    EXPECT_EQ(label->text, "");  // nothing before the first frame
    Step();
    EXPECT_EQ(label->text, "2:00");
    EXPECT_EQ(banner->LabelText(), "2 minutes to go");
    EXPECT_EQ(label->color, gold);
    // The event keeps its raw name; the tag is replaced just in the banner text, 120 s giving 2.
    EXPECT_EQ(fired, std::vector<std::string>{"{minutes} minutes to go"});
    // A fired event leaves the list, so it cannot fire again.
    EXPECT_TRUE(timer->timedEvents.empty());
    Step();
    EXPECT_EQ(PlayedCount("timeleft"), 1);
    ASSERT_EQ(TraceOf("message").size(), 1u);
    EXPECT_NE(TraceOf("message")[0].find("2 minutes to go"), std::string::npos);
}

TEST_F(TimerViewTest, OnlyTheFirstOfTwoEventsWithTheSameTimeFires) {
    StartMatch(3);
    MakeTimer({At(2, "first"), At(2, "second"), At(1, "last second {minutes}")});
    Step();
    Place();
    // Placed after a single frame, the match spends its opening second first, so these 122 frames
    // hold one tick, from 3 to 2.
    Step(62 + 60);
    EXPECT_EQ(Data::TimeLeft(), 2);
    EXPECT_EQ(banner->LabelText(), "first");
    EXPECT_EQ(fired, std::vector<std::string>{"first"});
    Step(60);
    EXPECT_EQ(banner->LabelText(), "last second 0");
    Step(60 * 2);  // past the end, before GameOver loads
    EXPECT_EQ(fired, (std::vector<std::string>{"first", "last second {minutes}"}));
    // The duplicate was not fired late either: it stays in the list after its second has passed.
    ASSERT_EQ(timer->timedEvents.size(), 1u);
    EXPECT_EQ(timer->timedEvents[0].name, "second");
    EXPECT_EQ(PlayedCount("timeleft"), 2);
}

TEST_F(TimerViewTest, TimerKeepsTheLastEventsColourToTheEnd) {
    StartMatch(4);
    const Color amber = Color::Hex(0xE69F00), red = MessageBox::RedOrange;
    // Both events last half a second, so a colour still there at a later tick has outlived its
    // event's duration.
    MakeTimer({At(3, "a", 0.5f, amber), At(2, "b", 0.5f, red)});
    Step();
    Place();
    Step(121);
    EXPECT_EQ(label->text, "0:03");
    EXPECT_EQ(label->color, amber);
    Step(60);
    EXPECT_EQ(label->color, red);
    Step(60 * 2);
    EXPECT_EQ(label->text, "0:00");
    EXPECT_EQ(label->color, red);
}

TEST_F(TimerViewTest, NoTimeAtAllEndsAtTheFirstPlacement) {
    // The rules never give less than a second; a clock that has nothing left still ends at once.
    StartMatch(1);
    Data::SetTimeLeft(0);
    MakeTimer();
    // With zero seconds on the clock the end still waits for a placement: 200 frames bring no game
    // over.
    Step(200);
    EXPECT_TRUE(TraceOf("gameover").empty());
    Place();
    Step();
    EXPECT_EQ(label->text, "0:00");
    EXPECT_EQ(banner->LabelText(), TimerView::NoTimeLeft);
}

}  // namespace
}  // namespace tess::test
