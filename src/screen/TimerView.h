#pragma once

#include <string>
#include <vector>

#include "platform/core/Behaviour.h"
#include "platform/core/Routine.h"
#include "screen/TimedEvent.h"

namespace tess {

class MessageBox;
class Text;

// The countdown of a match. Shows the full time until the first placement, then counts Data::TimeLeft down
// once a second while the match is not paused, fires the scene's timed events at their moments, and at
// zero shows "No Time Left", blocks input and loads GameOver 3 s later. The only code that lowers TimeLeft.
class TimerView : public Behaviour {
public:
    static constexpr const char* NoTimeLeft = "No Time Left";
    static constexpr const char* MinutesTag = "{minutes}";

    Text* label = nullptr;                // set in the scene
    MessageBox* messageBox = nullptr;     // set in the scene
    std::vector<TimedEvent> timedEvents;  // set in the scene; an event leaves the list when it fires

    void Start() override;

    // Shows the seconds and, if asked, fires the first timed event for that moment.
    void Display(int seconds, bool processTimedEvent = true, float additionalDuration = 0);

    // "{0:D1}:{1:D2}": 125 -> "2:05", 9 -> "0:09".
    static std::string Format(int seconds);
    // The event's text for a moment: every "{minutes}" replaced by the whole minutes left.
    static std::string Message(const std::string& name, int seconds);
    // The same, written into `out` (its room reused).
    static void BuildMessage(const std::string& name, int seconds, std::string& out);

private:
    static constexpr size_t MessageRoom = 64;
    std::string message_;  // the message being shown, built in place
    void Init(int seconds);
    Routine Countdown();
};

}  // namespace tess
