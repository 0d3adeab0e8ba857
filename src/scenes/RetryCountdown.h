#pragma once

#include <string>

#include "platform/core/Behaviour.h"
#include "platform/core/Object.h"

namespace tess {

class Text;

// The seconds left until the platform tries again by itself, counted down on a label every frame.
class RetryCountdown : public Behaviour {
public:
    Handle<Text> label;

    // Counts down from `seconds` (game time) from now; none empties the label.
    void Begin(double seconds);
    void Stop();
    // "Trying again in 5 s", "Trying again now", or "" when nothing is due.
    static std::string TextFor(double secondsLeft);

    void Update() override;

private:
    bool running_ = false;
    double dueAt_ = 0;
};

}  // namespace tess
