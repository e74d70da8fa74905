#include "engine/base/NumberText.h"

#include <cctype>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

namespace engine {

namespace {

// The browser build's C++ library (libc++ before 14) has no floating-point std::to_chars: there the shortest
// %g precision that reads back to the same value stands in for it.
#if defined(_LIBCPP_VERSION) && _LIBCPP_VERSION < 14000
template <typename T>
std::string shortest(T value) {
    char buf[64];
    for (int precision = 1; precision <= std::numeric_limits<T>::max_digits10; ++precision) {
        std::snprintf(buf, sizeof buf, "%.*g", precision, static_cast<double>(value));
        if (static_cast<T>(std::strtod(buf, nullptr)) == value) {
            break;
        }
    }
    return buf;
}

template <typename T>
std::from_chars_result parse(const char* first, const char* last, T& out) {
    // strtod also takes what from_chars does not: leading blanks, a '+' and hexadecimal numbers (from_chars reads
    // the "0" of "0x1" and stops).
    const char* digits = first != last && *first == '-' ? first + 1 : first;
    if (first == last || std::isspace(static_cast<unsigned char>(*first)) || *first == '+' || digits == last ||
        *digits == '+' || *digits == '-') {
        return {first, std::errc::invalid_argument};
    }
    if (last - digits >= 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X')) {
        out = digits == first ? T(0) : -T(0);
        return {digits + 1, std::errc()};
    }
    const std::string copy(first, last);  // strtod needs the text to end
    char* end = nullptr;
    errno = 0;
    // Read in the type itself: a float read through a double would be rounded twice.
    T value;
    if constexpr (sizeof(T) == sizeof(float)) {
        value = std::strtof(copy.c_str(), &end);
    } else {
        value = std::strtod(copy.c_str(), &end);
    }
    if (end == copy.c_str()) {
        return {first, std::errc::invalid_argument};
    }
    const char* next = first + (end - copy.c_str());
    // ERANGE also comes with subnormal results, which from_chars reads: only overflow and underflow to zero count.
    if (errno == ERANGE && (value == 0 || std::isinf(value))) {
        return {next, std::errc::result_out_of_range};
    }
    out = value;
    return {next, std::errc()};
}
#else
template <typename T>
std::string shortest(T value) {
    char buf[64];
    const auto result = std::to_chars(buf, buf + sizeof buf, value);
    return std::string(buf, result.ptr);
}

template <typename T>
std::from_chars_result parse(const char* first, const char* last, T& out) {
    return std::from_chars(first, last, out);
}
#endif

}  // namespace

std::string shortestNumberText(double value) {
    return shortest(value);
}

std::string shortestNumberText(float value) {
    return shortest(value);
}

std::from_chars_result parseNumberText(const char* first, const char* last, float& out) {
    return parse(first, last, out);
}

std::from_chars_result parseNumberText(const char* first, const char* last, double& out) {
    return parse(first, last, out);
}

}  // namespace engine
