#include "app/FramePacer.h"

namespace tess {

FramePacer::Clock::duration FramePacer::Interval(int targetFrameRate) const {
    return std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / Rate(targetFrameRate)));
}

int FramePacer::Steps(int targetFrameRate) {
    const double step = 1.0 / fps_;
    owed_ += 1.0 / Rate(targetFrameRate);
    int steps = 0;
    // The tolerance keeps equal rates at exactly one step a frame.
    while (owed_ >= step - 1e-9) {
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
