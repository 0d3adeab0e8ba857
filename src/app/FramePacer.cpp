#include "app/FramePacer.h"

#include <algorithm>

namespace tess {

FramePacer::Clock::duration FramePacer::Interval(int targetFrameRate) const {
    return std::chrono::duration_cast<Clock::duration>(
        std::chrono::duration<double>(1.0 / Rate(targetFrameRate)));
}

int FramePacer::Steps(Clock::time_point now) {
    const double step = 1.0 / fps_;
    const double elapsed = std::chrono::duration<double>(now - last_).count();
    last_ = std::max(last_, now);
    owed_ += std::clamp(elapsed, 0.0, std::max(MaxCatchUp, step));  // a step longer than that still comes
    int steps = 0;
    // The tolerance takes a step for a frame that came a hair early; owed_ goes a little below zero
    // then, so game time never gains on the clock.
    while (owed_ >= step * 0.9 - 1e-9) {
        owed_ -= step;
        ++steps;
    }
    return steps;
}

FramePacer::Clock::time_point FramePacer::Next(Clock::time_point now, int targetFrameRate) {
    const Clock::duration interval = Interval(targetFrameRate);
    next_ += interval;
    if (next_ < now - interval * 5) next_ = now;         // fell far behind (a stall): do not rush to catch up
    if (next_ > now + interval) next_ = now + interval;  // the rate went up: never wait longer than a frame
    return next_;
}

}  // namespace tess
