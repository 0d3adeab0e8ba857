#pragma once

#include <chrono>

namespace tess {

// The window's (and the browser page's) frame loop timing. Frames are drawn at the application's target
// frame rate, read anew every frame (a scene may change it); game time advances in fixed steps of
// 1 / fps (what recordings and replays count), as many per frame as the clock ran since the last frame,
// so game time keeps real time when drawing falls behind: a frame that took a 12th of a second runs five
// steps of a 60th and draws once. Catch-up is bounded (MaxCatchUp of clock time per frame): a longer stall
// (a debugger, a suspended laptop) is dropped, not made up for by a burst of steps. A scene's target is
// written for the game's own 60 steps a second: a run at another --fps scales it, so that a match at
// --fps 30 draws 30 frames a second (not 60, every other one with nothing new) and one at 120 draws 120.
class FramePacer {
public:
    using Clock = std::chrono::steady_clock;
    // The most clock time one frame's steps make up for.
    static constexpr double MaxCatchUp = 0.25;

    FramePacer(Clock::time_point start, double fps) : next_(start), last_(start), fps_(fps) {}

    // The interval of one frame at a scene's target rate, scaled to the run's steps (below 1: the fixed
    // step's rate).
    Clock::duration Interval(int targetFrameRate) const;
    // Fixed steps to take in the frame that starts at `now`: the clock time since the last frame, in
    // steps. A frame a little early (display timing jitter, up to a tenth of a step) takes its step,
    // and the next frame gives the time back.
    int Steps(Clock::time_point now);
    // After a frame finished at `now`: when the next one is due (never more than one interval ahead, and
    // a long stall is not made up for by a burst of frames).
    Clock::time_point Next(Clock::time_point now, int targetFrameRate);

private:
    // The step rate the scenes' targets are written for.
    static constexpr double ScenesFps = 60;
    double Rate(int targetFrameRate) const {
        return targetFrameRate >= 1 ? targetFrameRate * fps_ / ScenesFps : fps_;
    }

    Clock::time_point next_;
    Clock::time_point last_;  // when the last frame's steps were counted
    double fps_;
    double owed_ = 0;  // game time the clock is ahead by, in seconds (down to a tenth of a step behind)
};

}  // namespace tess
