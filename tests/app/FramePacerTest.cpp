#include <gtest/gtest.h>

#include <vector>

#include "app/FramePacer.h"

namespace tess::test {
namespace {

using namespace std::chrono_literals;
using Clock = FramePacer::Clock;

TEST(FramePacerTest, FramesFollowTheTargetRateAndGameTimeKeepsLevelWithTheClock) {
    struct Case {
        int target;
        double fps;
        std::vector<int> steps;  // per frame, for the first frames
    } cases[] = {
        {60, 60, {1, 1, 1, 1, 1, 1}},
        {30, 60, {2, 2, 2, 2}},
        // A scene's target is written for the default 60 steps a second; another --fps scales it, so a
        // match at --fps 30 draws 30 frames a second of one step each, and one at 120 draws 120.
        {60, 30, {1, 1, 1, 1, 1, 1}},
        {60, 120, {1, 1, 1, 1}},
        {30, 120, {2, 2, 2}},
        {60, 1, {1, 1}},
        {120, 60, {0, 1, 0, 1}},
        {0, 60, {1, 1, 1}},                               // no target: the step's own rate
        {144, 60, {0, 0, 1, 0, 1, 0, 0, 1, 0, 1, 0, 1}},  // 2.4 frames a step
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.target) + " frames a second, steps of 1/" + std::to_string(c.fps));
        FramePacer pacer(Clock::time_point{}, c.fps);
        std::vector<int> got;
        for (size_t i = 0; i < c.steps.size(); ++i) got.push_back(pacer.Steps(c.target));
        EXPECT_EQ(got, c.steps);
        // Over a long run game time stays within one step of the clock.
        int total = 0;
        const int frames = 6000;
        for (int i = 0; i < frames; ++i) total += pacer.Steps(c.target);
        const double rate = c.target >= 1 ? c.target * c.fps / 60 : c.fps;  // frames a second
        const double clock = double(frames + c.steps.size()) / rate;
        int before = 0;
        for (int s : c.steps) before += s;
        EXPECT_NEAR((total + before) / c.fps, clock, 1.0 / c.fps + 1e-9);
    }
}

TEST(FramePacerTest, NextFrameIsOneIntervalOnAtTheTargetRate) {
    const Clock::time_point t0{};
    FramePacer pacer(t0, 60);
    EXPECT_EQ(pacer.Interval(30), std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / 30)));
    // On time: every frame one interval after the last, whatever the frame took.
    Clock::time_point due = pacer.Next(t0 + 2ms, 60);
    EXPECT_EQ(due, t0 + pacer.Interval(60));
    due = pacer.Next(t0 + pacer.Interval(60) + 10ms, 60);
    EXPECT_EQ(due, t0 + 2 * pacer.Interval(60));
    // The scene asks for 30: the next frame waits a 30th of a second, not a 60th.
    due = pacer.Next(due, 30);
    EXPECT_EQ(due - (t0 + 2 * pacer.Interval(60)), pacer.Interval(30));
    // At --fps 30 a scene's 60 is 30 frames a second.
    EXPECT_EQ(FramePacer(t0, 30).Interval(60), pacer.Interval(30));
    EXPECT_EQ(FramePacer(t0, 120).Interval(60), pacer.Interval(120));
    // A stall of a second: the next frame is due at once, not a burst to catch up.
    const Clock::time_point late = due + 1s;
    EXPECT_EQ(pacer.Next(late, 30), late);
    // The rate going up never makes a frame wait longer than one new interval.
    const Clock::time_point now = late + 1ms;
    EXPECT_LE(pacer.Next(now, 120) - now, pacer.Interval(120));
}

}  // namespace
}  // namespace tess::test
