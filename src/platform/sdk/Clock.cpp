/*
 * Serves the current time from a pinned instant when one is set and from the system clock
 * otherwise, and converts between instants and UTC calendar text or parts. The pin lives in the
 * current ServiceContext, so setting, advancing and resetting it all act on that context's one
 * value.
 */
#include "platform/sdk/Clock.h"

#include <cstdio>
#include <optional>

#include "platform/core/ServiceContext.h"

namespace tess {

namespace {
struct PinnedTime {
    std::optional<Clock::TimePoint> at;
};
std::optional<Clock::TimePoint>& Pinned() { return ServiceContext::Current().Get<PinnedTime>().at; }
}  // namespace

Clock::TimePoint Clock::Now() {
    return Pinned() ? *Pinned() : std::chrono::system_clock::now();
}

void Clock::SetNowForTests(TimePoint now) {
    Pinned() = now;
}

void Clock::AdvanceForTests(std::chrono::system_clock::duration by) {
    // Unpinned, this starts from the system time and pins the result, so the clock stands still
    // afterwards.
    Pinned() = Now() + by;
}

void Clock::ResetProcessState() {
    Pinned().reset();
}

std::string Clock::IsoUtc(TimePoint time) {
    using namespace std::chrono;
    // Rounding down, not towards zero, keeps the time of day non-negative before 1970: -1 ms gives
    // 1969-12-31T23:59:59.999Z.
    const auto ms = floor<milliseconds>(time);
    const sys_days day = floor<days>(ms);
    const year_month_day date(day);
    const hh_mm_ss<milliseconds> clock(ms - day);
    char text[40];
    std::snprintf(text, sizeof text, "%04d-%02u-%02uT%02d:%02d:%02d.%03dZ", static_cast<int>(date.year()),
                  static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
                  static_cast<int>(clock.hours().count()), static_cast<int>(clock.minutes().count()),
                  static_cast<int>(clock.seconds().count()), static_cast<int>(clock.subseconds().count()));
    return text;
}

Clock::TimePoint Clock::FromUtc(int year, int month, int day, int hour, int minute, int second) {
    using namespace std::chrono;
    const sys_days date = std::chrono::year(year) / std::chrono::month(static_cast<unsigned>(month)) /
                          std::chrono::day(static_cast<unsigned>(day));
    // Plain addition, so hour 25 lands at 01:00 the next day instead of being rejected.
    return TimePoint(date) + hours(hour) + minutes(minute) + seconds(second);
}

namespace {
// Put back with every other process-wide state (ServiceContext::ResetStatics).
[[maybe_unused]] const bool resets = ServiceContext::OnReset(&Clock::ResetProcessState);
}  // namespace

}  // namespace tess
