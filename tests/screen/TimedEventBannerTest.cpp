/*
 * Runs a three-second match with a timed event at 3, 2 and 1 seconds left and checks, as each text
 * appears, that the banner took that event's colour and pulse while the clock kept its own colour.
 */
#include <gtest/gtest.h>

#include <vector>

#include "ScreenFixture.h"
#include "screen/ScalePingPong.h"
#include "screen/TimerView.h"

namespace tess::test {
namespace {

class TimedEventBannerTest : public ScreenFixture {};

// Each event hands its own colour and pulse to the banner, whatever the banner showed before.
TEST_F(TimedEventBannerTest, EventsSetTheBannersColourAndPulse) {
    const Color gold = Color::Hex(0xF0E442);
    const Color teal = Color::Hex(0x2A9D8F);
    struct Event {
        int time;
        Color color;
        bool pulse;
    };
    // The middle event differs in both colour and pulse, so it has to clear what the first one
    // set, and the last has to turn the pulse on again.
    const std::vector<Event> events = {{3, gold, true}, {2, teal, false}, {1, gold, true}};
    StartMatch(3);
    MessageBox* banner = MakeBanner();
    TimerView* timer = nullptr;
    Text* clock = nullptr;
    {
        Engine::BuildScope scope(engine);
        GameObject* go = MakeRect("Timer", nullptr, {1, 1}, {240, 100}, {-60, -80});
        clock = go->AddComponent<Text>();
        timer = go->AddComponent<TimerView>();
        timer->label = clock;
        timer->messageBox = banner;
        for (const Event& e : events) {
            TimedEvent t;
            t.time = e.time;
            t.name = "event " + std::to_string(e.time);
            // Half the one-second gap between events.
            t.duration = 0.5f;
            t.timerColor = Color::White();  // the clock's colour, kept apart from the banner's
            t.color = e.color;
            t.shouldPulse = e.pulse;
            timer->timedEvents.push_back(std::move(t));
        }
        overlay->SetState(false);
    }
    Text* bannerText = banner->gameObject().GetComponent<Text>();
    ScalePingPong* pulse = banner->gameObject().GetComponent<ScalePingPong>();
    Data::SetGameStarted(true);
    for (const Event& e : events) {
        SCOPED_TRACE("event at " + std::to_string(e.time));
        // Stops in the frame the event's text appears. The bound of 240 frames, four seconds,
        // makes a missing event fail in the assertion below instead of looping forever.
        for (int i = 0; i < 4 * 60 && banner->LabelText() != "event " + std::to_string(e.time); ++i) Step();
        ASSERT_EQ(banner->LabelText(), "event " + std::to_string(e.time));
        EXPECT_EQ(bannerText->color, e.color);
        EXPECT_EQ(pulse->Enabled(), e.pulse);
        EXPECT_EQ(clock->color, Color::White());
    }
}

}  // namespace
}  // namespace tess::test
