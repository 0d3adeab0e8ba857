#pragma once

#include <chrono>
#include <string>

namespace tess {

// Wall-clock date and time for the few things that need the calendar (launch days, match records, event
// log stamps). Game logic runs on engine time, never on this. Tests pin it with SetNowForTests.
class Clock {
public:
    using TimePoint = std::chrono::system_clock::time_point;

    static TimePoint Now();
    // From now on Now() returns this instant until changed, advanced or reset.
    static void SetNowForTests(TimePoint now);
    static void AdvanceForTests(std::chrono::system_clock::duration by);
    // Back to the system clock.
    static void ResetProcessState();

    // "2024-05-01T12:34:56.789Z"
    static std::string IsoUtc(TimePoint time);
    // A UTC instant from its calendar parts (tests, fixtures).
    static TimePoint FromUtc(int year, int month, int day, int hour = 0, int minute = 0, int second = 0);
};

}  // namespace tess
