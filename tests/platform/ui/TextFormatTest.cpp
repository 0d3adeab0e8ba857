/*
 * Checks the number and clock strings shown in the UI against fixed expectations, including the
 * limits of the integer range and negative input.
 */
#include <gtest/gtest.h>

#include <climits>

#include "platform/ui/NumberFormat.h"

namespace tess {
namespace {

TEST(NumberFormatTest, N0GroupsThousands) {
    // LLONG_MIN has no positive counterpart in long long, so a formatter that simply negates its
    // input would overflow on the last row.
    const std::pair<long long, const char*> cases[] = {
        {0, "0"},
        {7, "7"},
        {999, "999"},
        {1000, "1,000"},
        {1234, "1,234"},
        {100000, "100,000"},
        {1234567, "1,234,567"},
        {-1, "-1"},
        {-999, "-999"},
        {-1234, "-1,234"},
        {-1000000, "-1,000,000"},
        {LLONG_MAX, "9,223,372,036,854,775,807"},
        {LLONG_MIN, "-9,223,372,036,854,775,808"},
    };
    for (const auto& [value, text] : cases) EXPECT_EQ(NumberFormat::N0(value), text) << value;
}

TEST(NumberFormatTest, TimeShowsMinutesAndTwoDigitSeconds) {
    // Minutes are not carried into hours, and a minus sign comes on top of the two digits: -5
    // gives -05.
    struct Case {
        int minutes, seconds;
        const char* text;
    } cases[] = {
        {0, 59, "0:59"}, {10, 5, "10:05"},   {1, 0, "1:00"},
        {0, 0, "0:00"},  {123, 9, "123:09"}, {0, -5, "0:-05"},
    };
    for (const Case& c : cases) EXPECT_EQ(NumberFormat::Time(c.minutes, c.seconds), c.text);
}

}  // namespace
}  // namespace tess
