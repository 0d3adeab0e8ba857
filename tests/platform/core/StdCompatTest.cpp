#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <limits>
#include <string>

#include "platform/core/StdCompat.h"

namespace tess {
namespace {

// The stand-ins used where the standard library lacks floating-point charconv are checked here
// against the real thing, which this library has.

TEST(StdCompatTest, DecimalParsingAgreesWithFromChars) {
    const char* cases[] = {"0",     "1",      "-2.5",  "0.2",   ".5",    "5.",   "1e3",    "1E-3", "-0",
                           "12abc", "3.14.15", "1e",    "-",     "",      "+1",   " 1",     "inf",  "nan",
                           "0x10",  "1e-50",   "1e50",  "1e400", "7e-46", "2e-40", "--1",   "1-2",  "1e+2",
                           "-inf",  "infinity", "NaN",  "-x",    "in",    "1e-39"};
    for (const char* text : cases) {
        SCOPED_TRACE(text);
        const char* end = text + std::char_traits<char>::length(text);
        float expected = -99, actual = -99;
        auto want = std::from_chars(text, end, expected);
        auto got = detail::ParseDecimal(text, end, actual, [](const char* s, char** e) { return std::strtof(s, e); });
        if (want.ec == std::errc::invalid_argument) {
            EXPECT_EQ(got.ec, std::errc::invalid_argument);
            EXPECT_EQ(got.ptr, text);
            EXPECT_EQ(actual, -99);
            continue;
        }
        EXPECT_EQ(got.ptr - text, want.ptr - text);
        if (want.ec == std::errc()) {
            EXPECT_EQ(got.ec, std::errc());
            if (std::isnan(expected)) EXPECT_TRUE(std::isnan(actual));
            else EXPECT_EQ(actual, expected);
        } else {
            // Out of range: both refuse the value (the C library may also call tiny values out of range).
            EXPECT_NE(got.ec, std::errc());
        }
    }
}

TEST(StdCompatTest, ShortestFloatTextMatchesToCharsAndReadsBack) {
    const float cases[] = {0.0f, 1.0f, -1.0f, 0.2f, 0.1f, 1.0f / 3.0f, 100.0f, 12345.678f, 1e-7f, 3.4e38f,
                           std::numeric_limits<float>::min(), std::numeric_limits<float>::denorm_min(), 16777217.0f,
                           0.3f, 2.5f, -0.0f};
    for (float value : cases) {
        SCOPED_TRACE(value);
        char want[64], got[64];
        auto w = std::to_chars(want, want + sizeof want, value);
        auto g = detail::ShortestFloat(got, got + sizeof got, value);
        ASSERT_EQ(g.ec, std::errc());
        const std::string text(got, g.ptr);
        // Same value back, with as few significant digits as the standard's shortest form.
        EXPECT_EQ(std::strtof(text.c_str(), nullptr), value) << text;
        double exact = 0, fromStd = 0;
        std::from_chars(got, g.ptr, exact);
        std::from_chars(want, w.ptr, fromStd);
        EXPECT_EQ(exact, fromStd) << text << " vs " << std::string(want, w.ptr);
    }
    char tiny[3];
    EXPECT_EQ(detail::ShortestFloat(tiny, tiny + sizeof tiny, 0.125f).ec, std::errc::value_too_large);
}

}  // namespace
}  // namespace tess
