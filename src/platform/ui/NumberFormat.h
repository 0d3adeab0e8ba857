#pragma once

#include <string>

namespace tess {

// The two number formats the screens use.
class NumberFormat {
public:
    // Whole number with a comma every three digits: 1234567 -> "1,234,567", -1234 -> "-1,234".
    static std::string N0(long long value);
    // Minutes with at least one digit, seconds with at least two: (0, 59) -> "0:59", (10, 5) -> "10:05".
    static std::string Time(int minutes, int seconds);
    // At least `digits` digits, zero padded after the sign: (5, 2) -> "05", (-5, 2) -> "-05".
    static std::string Digits(long long value, int digits);
};

}  // namespace tess
