/*
 * Counts the match time down once a second and ends the match at zero. Countdown owns the
 * sequence: it writes the time left to Data and passes each value to Display, which refreshes the
 * label and fires a timed event set for that value. At zero it records the end reason, blocks
 * input and loads GameOver.
 */
#include "screen/TimerView.h"

#include <algorithm>
#include <cstdio>
#include <string_view>

#include "audio/SoundManager.h"
#include "match/Data.h"
#include "match/GameOverManager.h"
#include "match/OverlayPanelView.h"
#include "match/Scenes.h"
#include "platform/core/Engine.h"
#include "platform/core/Trace.h"
#include "platform/ui/NumberFormat.h"
#include "platform/ui/Text.h"
#include "screen/MessageBox.h"

namespace tess {

std::string TimerView::Format(int seconds) {
    // A match set up with no time at all still reads 0:00, never a negative clock.
    seconds = std::max(seconds, 0);
    return NumberFormat::Time(seconds / 60, seconds % 60);
}

std::string TimerView::Message(const std::string& name, int seconds) {
    std::string out;
    BuildMessage(name, seconds, out);
    return out;
}

void TimerView::BuildMessage(const std::string& name, int seconds, std::string& out) {
    const std::string_view tag = MinutesTag;
    char minutes[16];
    const int digits = std::snprintf(minutes, sizeof minutes, "%d", seconds / 60);
    out.clear();
    size_t from = 0;
    // Copies the text before each tag, then the number, and continues behind the tag. With 125
    // seconds "{minutes} min left" becomes "2 min left". The name must not be the output string
    // itself, which is cleared first.
    for (size_t at = name.find(tag); at != std::string::npos; at = name.find(tag, from)) {
        out.append(name, from, at - from).append(minutes, size_t(digits));
        from = at + tag.size();
    }
    out.append(name, from, std::string::npos);
}

void TimerView::Start() {
    message_.reserve(MessageRoom);
    StartCoroutine(Countdown(), "Countdown");
}

void TimerView::Init(int seconds) {
    if (label) label->text = Format(seconds);
}

void TimerView::Display(int seconds, bool processTimedEvent, float additionalDuration) {
    Init(seconds);
    if (!processTimedEvent) return;
    // Matches by equality and takes one event per call: a value the clock skips fires nothing, and
    // a second event with the same time waits for another call with that value.
    auto it = std::find_if(timedEvents.begin(), timedEvents.end(),
                           [seconds](const TimedEvent& e) { return e.time == seconds; });
    if (it == timedEvents.end()) return;
    // Taken out of the list before its callback runs: a callback that edits the list cannot invalidate it.
    TimedEvent event = std::move(*it);
    timedEvents.erase(it);

    SoundManager::PlaySound(SoundEvent::TimeLeft);
    if (label) label->color = event.timerColor;
    if (messageBox) {
        messageBox->SetColor(event.color);
        messageBox->SetPulse(event.shouldPulse);
        BuildMessage(event.name, seconds, message_);  // in kept room: the frame it fires takes no heap call
        messageBox->ShowMessage(message_, event.duration + additionalDuration);
    }
    // Raised last, so a callback that shows its own message replaces this one.
    event.onEvent.Invoke();
}

Routine TimerView::Countdown() {
    Init(Data::TimeLeft());
    if (messageBox) messageBox->SetLabelText("");
    // Fires an event set for the full starting time, before the clock has moved.
    Display(Data::TimeLeft(), true, 0);
    co_await NextFrame();
    WaitWhile paused([] { return Data::GamePaused(); });
    co_await paused;
    co_await WaitForSeconds(1);
    WaitUntil started([] { return Data::GameStarted(); });
    co_await started;

    while (Data::TimeLeft() > 0) {
        co_await WaitForSeconds(1);
        // The pause is tested after the second has passed, so a held tick is taken as soon as play
        // resumes.
        co_await paused;
        Data::SetTimeLeft(Data::TimeLeft() - 1);
        Display(Data::TimeLeft(), true, 0);
    }

    Display(Data::TimeLeft(), true, 0);
    Data::SetClockRanOut(true);
    if (messageBox) {
        messageBox->SetRed();
        // The ten seconds outlast the three until the scene changes, so the banner does not slide
        // out first.
        messageBox->ShowMessage(NoTimeLeft, 10);
    }
    if (Trace::Enabled()) Trace::Emit("gameover", {{"reason", NoTimeLeft}});  // built only when traced
    GameOverManager::NoteEndReason(NoTimeLeft);
    if (OverlayPanelView* overlay = OverlayPanelView::Instance()) overlay->SetState(true);
    co_await WaitForSeconds(3);
    engine().LoadScene(static_cast<int>(Scenes::GameOver));
}

}  // namespace tess
