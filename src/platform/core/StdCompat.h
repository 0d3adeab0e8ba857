#pragma once

// The C++20 library pieces the game uses that not every standard library it is built with has yet,
// gathered in one place. The WebAssembly toolchain's libc++ (clang 14 era) still keeps coroutines in
// <experimental/coroutine> and has no floating-point std::from_chars or std::to_chars; GCC's
// libstdc++ has them all.

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <system_error>

#if __has_include(<coroutine>)
#include <coroutine>
#define TESS_STD_COROUTINE 1
#else
#include <experimental/coroutine>
// The names the game spells are made visible where the standard puts them, so no other file needs
// to know. The compiler finds std::experimental::coroutine_traits itself and warns that its next
// version will not: this toolchain is that older version, so the warning is off for it.
#if defined(__clang__)
#pragma clang diagnostic ignored "-Wdeprecated-experimental-coroutine"
#endif
namespace std {
using std::experimental::coroutine_handle;
using std::experimental::noop_coroutine;
using std::experimental::suspend_always;
using std::experimental::suspend_never;
}  // namespace std
#define TESS_STD_COROUTINE 0
#endif

namespace tess {

#if defined(_LIBCPP_VERSION) && _LIBCPP_VERSION < 170000
#define TESS_STD_FLOAT_CHARCONV 0
#else
#define TESS_STD_FLOAT_CHARCONV 1
#endif

namespace detail {
// The C format's characters only, so the C library's parser cannot take more than from_chars would
// (hexadecimal, leading blanks or '+'); "inf" and "nan" are left to it, as from_chars reads them too.
inline const char* DecimalEnd(const char* first, const char* last) {
    const char* word = first != last && *first == '-' ? first + 1 : first;
    if (word != last && (*word == 'i' || *word == 'I' || *word == 'n' || *word == 'N')) return last;
    const char* end = first;
    while (end != last && ((*end >= '0' && *end <= '9') || *end == '.' || *end == 'e' || *end == 'E' ||
                           ((*end == '-' || *end == '+') && (end == first ? *end == '-' : (end[-1] == 'e' || end[-1] == 'E')))))
        ++end;
    return end;
}

template <typename T, typename Parse>
std::from_chars_result ParseDecimal(const char* first, const char* last, T& value, Parse parse) {
    std::from_chars_result result{first, std::errc::invalid_argument};
    const std::string text(first, DecimalEnd(first, last));
    if (text.empty()) return result;
    char* stop = nullptr;
    errno = 0;
    const T parsed = parse(text.c_str(), &stop);
    if (stop == text.c_str()) return result;
    result.ptr = first + (stop - text.c_str());
    // The C library also reports tiny (subnormal) results as out of range; from_chars keeps them.
    if (errno == ERANGE && (parsed == 0 || std::isinf(parsed))) {
        result.ec = std::errc::result_out_of_range;
        return result;
    }
    result.ec = std::errc();
    value = parsed;
    return result;
}
}  // namespace detail

// std::from_chars for float and double: the "C" format, no leading whitespace or '+'.
inline std::from_chars_result FromChars(const char* first, const char* last, float& value) {
#if TESS_STD_FLOAT_CHARCONV
    return std::from_chars(first, last, value);
#else
    return detail::ParseDecimal(first, last, value, [](const char* s, char** e) { return std::strtof(s, e); });
#endif
}

inline std::from_chars_result FromChars(const char* first, const char* last, double& value) {
#if TESS_STD_FLOAT_CHARCONV
    return std::from_chars(first, last, value);
#else
    return detail::ParseDecimal(first, last, value, [](const char* s, char** e) { return std::strtod(s, e); });
#endif
}

namespace detail {
// The shortest decimal text that reads back as the same float, through the C library.
inline std::to_chars_result ShortestFloat(char* first, char* last, float value) {
    char text[32];
    int length = 0;
    for (int digits = 1; digits <= 9; ++digits) {
        length = std::snprintf(text, sizeof text, "%.*g", digits, static_cast<double>(value));
        if (std::strtof(text, nullptr) == value) break;
    }
    if (length < 0 || length > last - first) return {last, std::errc::value_too_large};
    for (int i = 0; i < length; ++i) first[i] = text[i];
    return {first + length, std::errc()};
}
}  // namespace detail

// std::to_chars for float in its shortest form: the fewest significant digits that read back as the
// same float.
inline std::to_chars_result ToChars(char* first, char* last, float value) {
#if TESS_STD_FLOAT_CHARCONV
    return std::to_chars(first, last, value);
#else
    return detail::ShortestFloat(first, last, value);
#endif
}

}  // namespace tess
