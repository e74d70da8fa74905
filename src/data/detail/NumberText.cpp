/*
 * Reads a number from the start of a text and narrows it with explicit range checks, because an
 * out-of-range floating-point conversion is undefined in C++. leadingInt() scans the digits
 * itself, while leadingFloat() builds on leadingDouble() and the C library.
 */
#include "data/detail/NumberText.h"

#include <locale.h>

#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdlib>

namespace data::detail {
namespace {

bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// Created once on first use and kept for the life of the process. It is null if newlocale() fails,
// and leadingDouble() then falls back to the process locale.
locale_t cLocale() {
    // Tables and settings always use "." as the decimal point, whatever locale the process runs in.
    static locale_t locale = newlocale(LC_ALL_MASK, "C", nullptr);
    return locale;
}

}  // namespace

int leadingInt(const std::string& text) {
    size_t i = 0;
    while (i < text.size() && isBlank(text[i])) {
        ++i;
    }
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    long long value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        // Further digits are skipped once the value passes 2147483648, so it peaks at 21474836489
        // and cannot overflow however long the text is. The extra 1 leaves room for the magnitude
        // of INT_MIN.
        if (value <= static_cast<long long>(INT_MAX) + 1) {
            value = value * 10 + (text[i] - '0');
        }
    }
    if (negative) {
        value = -value;
    }
    if (value > INT_MAX) {
        return INT_MAX;
    }
    if (value < INT_MIN) {
        return INT_MIN;
    }
    return static_cast<int>(value);
}

double leadingDouble(const std::string& text) {
    locale_t locale = cLocale();
    if (locale == nullptr) {
        return std::strtod(text.c_str(), nullptr);
    }
    return strtod_l(text.c_str(), nullptr, locale);
}

float leadingFloat(const std::string& text) {
    double value = leadingDouble(text);
    if (std::isnan(value)) {
        return NAN;
    }
    // Catches infinity as well as finite values such as 1e39.
    if (value > FLT_MAX) {
        return INFINITY;
    }
    if (value < -FLT_MAX) {
        return -INFINITY;
    }
    return static_cast<float>(value);
}

long long saturatingInt64(double value) {
    if (std::isnan(value)) {
        return 0;
    }
    // 2^63 is exactly representable; anything at or above it does not fit.
    if (value >= 9223372036854775808.0) {
        return LLONG_MAX;
    }
    // Strict, unlike the upper test, because -2^63 itself fits.
    if (value < -9223372036854775808.0) {
        return LLONG_MIN;
    }
    return static_cast<long long>(value);
}

}  // namespace data::detail
