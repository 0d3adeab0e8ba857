/*
 * Builds decimal text from an unsigned magnitude and keeps the sign apart from the digits, so
 * grouping and padding count digits only.
 */
#include "platform/ui/NumberFormat.h"

#include <algorithm>

namespace tess {

namespace {

// Magnitude as unsigned so the most negative value formats too.
unsigned long long Magnitude(long long value) {
    return value < 0 ? 0ull - static_cast<unsigned long long>(value) : static_cast<unsigned long long>(value);
}

std::string DecimalDigits(unsigned long long m) {
    std::string s;
    // The body runs at least once, so zero gives "0" rather than an empty string.
    do {
        s.push_back(char('0' + m % 10));
        m /= 10;
    } while (m);
    std::reverse(s.begin(), s.end());
    return s;
}

}  // namespace

std::string NumberFormat::N0(long long value) {
    const std::string digits = DecimalDigits(Magnitude(value));
    std::string out = value < 0 ? "-" : "";
    for (size_t i = 0; i < digits.size(); ++i) {
        // Counts the digits still to come: for 1234567 commas fall before i = 1 (6 left) and i = 4
        // (3 left).
        if (i > 0 && (digits.size() - i) % 3 == 0) out.push_back(',');
        out.push_back(digits[i]);
    }
    return out;
}

std::string NumberFormat::Digits(long long value, int digits) {
    std::string d = DecimalDigits(Magnitude(value));
    if (int(d.size()) < digits) d.insert(0, size_t(digits) - d.size(), '0');
    return value < 0 ? "-" + d : d;
}

std::string NumberFormat::Time(int minutes, int seconds) {
    return Digits(minutes, 1) + ":" + Digits(seconds, 2);
}

}  // namespace tess
