#pragma once

#include <cstdint>

namespace tess {

// What an input log (and so a live run, which must be replayable) may hold.
struct LogLimits {
    // The frame rates a run accepts, from the command line or a replay log.
    static constexpr double MinFps = 1.0;
    static constexpr double MaxFps = 1000.0;
    // The most frames a replay log or one control step may ask for.
    static constexpr int64_t MaxFrames = 10'000'000;
};

}  // namespace tess
