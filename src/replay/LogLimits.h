#pragma once

#include <cstddef>
#include <cstdint>

namespace tess {

// What an input log (and so a live run, which must be replayable) may hold.
struct LogLimits {
    // The frame rates a run accepts, from the command line or a replay log.
    static constexpr double MinFps = 1.0;
    static constexpr double MaxFps = 1000.0;
    // The most frames a replay log or one control step may ask for.
    static constexpr int64_t MaxFrames = 10'000'000;
    // The most input events one frame may hold: above what SDL queues between two frames (65,535), so a
    // window run always replays, and small enough that a frame's input is a few megabytes at most.
    static constexpr size_t MaxEventsPerFrame = 65'536;
    // The longest line of a log: a frame of that many events of the longest kind fits, with room.
    static constexpr size_t MaxLineBytes = size_t(8) << 20;
};

}  // namespace tess
