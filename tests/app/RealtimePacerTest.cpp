// --realtime's pacing on a clock the test gives: frames a period apart, and time lost never made up.
#include <gtest/gtest.h>

#include "app/RealtimePacer.h"

namespace tess::test {
namespace {

using Clock = RealtimePacer::Clock;
using std::chrono::milliseconds;

TEST(RealtimePacerTest, NoStretchOfFramesRunsAheadOfTheWallClock) {
    RealtimePacer pacer(50);  // 20 ms a frame
    const Clock::time_point t0{};
    // On time: each frame a period after the last.
    EXPECT_EQ(pacer.NextFrameAt(t0), t0 + milliseconds(20));
    EXPECT_EQ(pacer.NextFrameAt(t0 + milliseconds(21)), t0 + milliseconds(41));
    // A frame that ended early still waits for its slot.
    EXPECT_EQ(pacer.NextFrameAt(t0 + milliseconds(30)), t0 + milliseconds(61));
    // A stall of a second: the frames after it are paced from its end, not run back to back to catch
    // up (50 frames of game time in an instant would be a match faster than real time).
    const Clock::time_point stalled = t0 + milliseconds(1061);
    EXPECT_EQ(pacer.NextFrameAt(stalled), stalled + milliseconds(20));
    EXPECT_EQ(pacer.NextFrameAt(stalled + milliseconds(20)), stalled + milliseconds(40));
}

}  // namespace
}  // namespace tess::test
