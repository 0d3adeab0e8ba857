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
        {0, 60, {1, 1, 1}},  // no target: the step's own rate
        // 2.4 frames a step; the seventh frame is within a tenth of a step of one and takes it early.
        {144, 60, {0, 0, 1, 0, 1, 0, 1, 0, 0, 1, 0, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.target) + " frames a second, steps of 1/" + std::to_string(c.fps));
        // Frames come on time, one interval of the target rate apart.
        FramePacer pacer(Clock::time_point{}, c.fps);
        const double interval = 1.0 / (c.target >= 1 ? c.target * c.fps / 60 : c.fps);
        int frame = 0;
        auto at = [&](int i) {
            return Clock::time_point{} +
                   std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(i * interval));
        };
        std::vector<int> got;
        for (size_t i = 0; i < c.steps.size(); ++i) got.push_back(pacer.Steps(at(++frame)));
        EXPECT_EQ(got, c.steps);
        // Over a long run game time stays within one step of the clock.
        int total = 0;
        const int frames = 6000;
        for (int i = 0; i < frames; ++i) total += pacer.Steps(at(++frame));
        const double rate = c.target >= 1 ? c.target * c.fps / 60 : c.fps;  // frames a second
        const double clock = double(frames + c.steps.size()) / rate;
        int before = 0;
        for (int s : c.steps) before += s;
        EXPECT_NEAR((total + before) / c.fps, clock, 1.0 / c.fps + 1e-9);
    }
}

// Steps by the clock, frame by frame: the clock times of a host's frames in, the steps of each out.
std::vector<int> StepsAt(double fps, const std::vector<double>& frameSeconds) {
    FramePacer pacer(Clock::time_point{}, fps);
    std::vector<int> steps;
    double now = 0;
    for (double seconds : frameSeconds) {
        now += seconds;
        steps.push_back(pacer.Steps(Clock::time_point{} + std::chrono::duration_cast<Clock::duration>(
                                                              std::chrono::duration<double>(now))));
    }
    return steps;
}

int Sum(const std::vector<int>& v) {
    int n = 0;
    for (int x : v) n += x;
    return n;
}

TEST(FramePacerTest, DrawingThatFallsBehindRunsTheStepsRealTimeAsksFor) {
    struct Case {
        const char* what;
        std::vector<double> frames;  // clock seconds each host frame took
        std::vector<int> steps;
    } cases[] = {
        {"12 frames a second", {1.0 / 12, 1.0 / 12, 1.0 / 12}, {5, 5, 5}},
        {"15 frames a second", {1.0 / 15, 1.0 / 15}, {4, 4}},
        {"a slow frame among fast ones", {1.0 / 60, 0.1, 1.0 / 60}, {1, 6, 1}},
        {"a frame a hair early, the next a hair late", {0.0160, 0.0173, 1.0 / 60}, {1, 1, 1}},
        {"a frame far too early takes no step", {0.005, 0.005, 0.005, 0.005}, {0, 0, 1, 0}},
        // A stall of a second makes up a quarter of a second (15 steps), and drops the rest.
        {"a stall", {1.0 / 60, 1.0, 1.0 / 60}, {1, 15, 1}},
        {"120 Hz", {1.0 / 120, 1.0 / 120, 1.0 / 120, 1.0 / 120}, {0, 1, 0, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(StepsAt(60, c.frames), c.steps);
    }
}

TEST(FramePacerTest, AMatchOfTwoMinutesLastsTwoMinutesAtTwelveFramesASecond) {
    // 1440 frames of a 12th of a second each, with the frames' lengths jittering by up to 4 ms.
    std::vector<double> frames;
    for (int i = 0; i < 1440; ++i) frames.push_back(1.0 / 12 + ((i * 7919) % 9 - 4) * 0.001);
    double clock = 0;
    for (double f : frames) clock += f;
    const std::vector<int> steps = StepsAt(60, frames);
    // Game time is within a step of the clock, and never ahead of it by more than the tolerance.
    EXPECT_NEAR(Sum(steps) / 60.0, clock, 1.0 / 60);
    EXPECT_LE(Sum(steps) / 60.0, clock + 0.1 / 60 + 1e-9);
    // Each frame runs four to six steps, not the five-at-most of a capped burst.
    for (int s : steps) {
        EXPECT_GE(s, 4);
        EXPECT_LE(s, 6);
    }
}

TEST(FramePacerTest, AClockThatGoesBackTakesNoStepsAndGivesNoCredit) {
    FramePacer pacer(Clock::time_point{} + 1s, 60);
    EXPECT_EQ(pacer.Steps(Clock::time_point{} + 500ms), 0);
    // Counting goes on from the latest time seen, not from the one that went back.
    EXPECT_EQ(pacer.Steps(Clock::time_point{} + 1s + std::chrono::microseconds(16667)), 1);
}

TEST(FramePacerTest, NextFrameIsOneIntervalOnAtTheTargetRate) {
    const Clock::time_point t0{};
    FramePacer pacer(t0, 60);
    EXPECT_EQ(pacer.Interval(30),
              std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / 30)));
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
