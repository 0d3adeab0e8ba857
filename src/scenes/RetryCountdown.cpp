/*
 * Keeps the due moment as an absolute game time and derives the label from what remains each
 * frame, so the countdown itself accumulates no error.
 */
#include "scenes/RetryCountdown.h"

#include <cmath>

#include "platform/core/Engine.h"
#include "platform/ui/Text.h"

namespace tess {

std::string RetryCountdown::TextFor(double secondsLeft) {
    if (secondsLeft <= 0) return "Trying again now";
    const long s = std::lround(std::ceil(secondsLeft - 1e-6));  // frame times add up a hair off
    if (s < 60) return "Trying again in " + std::to_string(s) + " s";
    // Rounds up to whole minutes: 60 s gives 1 min, 61 s gives 2.
    return "Trying again in " + std::to_string((s + 59) / 60) + " min";
}

void RetryCountdown::Begin(double seconds) {
    running_ = true;
    dueAt_ = engine().Time() + seconds;
    // Shows the text at once instead of a frame later.
    Update();
}

void RetryCountdown::Stop() {
    running_ = false;
    if (Text* t = label.Get()) t->text.clear();
}

void RetryCountdown::Update() {
    Text* t = label.Get();
    if (!t || !running_) return;
    const std::string wanted = TextFor(dueAt_ - engine().Time());
    if (t->text != wanted) t->text = wanted;
}

}  // namespace tess
