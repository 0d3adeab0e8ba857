#pragma once

#include <chrono>

namespace tess {

// Paces a headless run at real time (--realtime): no stretch of frames plays more game time than the
// wall clock ran, counted from any frame, not only from the start. A run that fell behind (a slow start,
// a stalled frame) does not catch up by running frames back to back: a server compares a match's game
// time with its own clock between the ticket and the submission.
class RealtimePacer {
public:
    using Clock = std::chrono::steady_clock;

    explicit RealtimePacer(double fps)
        : period_(std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / fps))) {}

    // A frame ended at `now`: when the next may start.
    Clock::time_point NextFrameAt(Clock::time_point now);

private:
    Clock::duration period_;
    Clock::time_point next_{};
};

}  // namespace tess
