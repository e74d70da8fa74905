// The browser build's stand-in for floating-point to_chars/from_chars (engine/base/NumberText.cpp), compiled with
// emcc and run under Node by scripts/web-test.sh: the desktop build never compiles that branch.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <system_error>

#include "engine/base/NumberText.h"

namespace {

int failures = 0;
int checks = 0;

// Prints failures only; the number of passes is worked out at the end as checks minus failures.
void expect(bool ok, const char* what, const char* detail) {
    ++checks;
    if (!ok) {
        ++failures;
        std::printf("FAIL %s: %s\n", what, detail);
    }
}

// Writes the value as text, reads it back in the same type T and asks for the same value. T
// matters: a float needs fewer digits than a double to be exact.
template <typename T>
void roundTrip(T value) {
    const std::string text = engine::shortestNumberText(value);
    T back = 0;
    const auto result = engine::parseNumberText(text.data(), text.data() + text.size(), back);
    // No error is not enough: the parser must also have used the whole text, or a number cut short
    // could pass.
    expect(result.ec == std::errc() && result.ptr == text.data() + text.size() && back == value,
           "shortest text reads back to the same value", text.c_str());
    // Never longer than the digits that the type needs to be exact.
    int digits = 0;
    // Counts the digits before the exponent; sign, point and exponent don't count. max_digits10 is
    // 17 for double and 9 for float, and the one extra allows for a leading zero as in "0.1", so
    // the limits are 18 and 10.
    for (char c : text) {
        digits += (c >= '0' && c <= '9') ? 1 : 0;
        if (c == 'e') {
            break;
        }
    }
    expect(digits <= std::numeric_limits<T>::max_digits10 + 1, "shortest text is short", text.c_str());
}

}  // namespace

int main() {
    // The list includes both ends of double's range: 5e-324 is the smallest positive value and
    // 1.7976931348623157e308 the largest.
    for (double v : {0.0, -0.0, 0.1, 1.0 / 3.0, 123456.0, 1e20, 1e-7, 5e-324, 1.7976931348623157e308, -2.5}) {
        roundTrip(v);
    }
    for (float v : {0.0f, 0.1f, 1.0f / 3.0f, 16777216.0f, 3.4028235e38f, 1e-45f, -7.25f}) {
        roundTrip(v);
    }
    expect(engine::shortestNumberText(0.1) == "0.1", "0.1 is written 0.1", engine::shortestNumberText(0.1).c_str());
    // Must be worked out as a float: widened to double, 0.1f is 0.10000000149011612 and would need
    // all those digits.
    expect(engine::shortestNumberText(0.1f) == "0.1", "0.1f is written 0.1", engine::shortestNumberText(0.1f).c_str());

    // What from_chars reads, and where it stops or refuses.
    struct Case {
        const char* text;
        bool ok;
        // Characters read from the start of the text, which may be fewer than it has.
        size_t used;
        double value;
    };
    // Reading stops at the first character that can't continue the number: "1e" has no exponent
    // digits, so only "1" is used, and "0x10" gives 0 and stops at the x. Leading spaces and a
    // plus sign are refused, as from_chars does.
    const Case cases[] = {
        {"1.5", true, 3, 1.5},      {"-2e3", true, 4, -2000.0}, {"7 rest", true, 1, 7.0}, {"1e", true, 1, 1.0},
        {"inf", true, 3, INFINITY}, {" 1", false, 0, 0},        {"+1", false, 0, 0},      {"0x10", true, 1, 0.0},
        {"-+1", false, 0, 0},       {"", false, 0, 0},          {"abc", false, 0, 0},     {"-", false, 0, 0},
    };
    for (const Case& c : cases) {
        double v = 0;
        const char* end = c.text + std::strlen(c.text);
        const auto r = engine::parseNumberText(c.text, end, v);
        const bool ok = r.ec == std::errc();
        // The length and value are compared only for texts that should parse; for a refusal they
        // mean nothing.
        expect(ok == c.ok && (!ok || (static_cast<size_t>(r.ptr - c.text) == c.used && v == c.value)),
               "parses like from_chars", c.text);
        if (!ok) {
            expect(r.ptr == c.text, "a refusal reads nothing", c.text);
        }
    }
    float f = 0;
    const char* big = "1e39";
    // Float's largest value is about 3.4e38, so 1e39 is well formed but doesn't fit. The error
    // must be the range one, not that of a text which is no number.
    expect(engine::parseNumberText(big, big + 4, f).ec == std::errc::result_out_of_range,
           "a value past float's range is out of range", big);
    // The text need not end where the range does.
    const char digits[] = {'4', '2', '9'};
    double d = 0;
    // The array has no terminating zero and a third digit follows the range, so a parser that read
    // past the end would give 429 instead of 42.
    expect(engine::parseNumberText(digits, digits + 2, d).ec == std::errc() && d == 42.0, "the range bounds the text",
           "42|9");

    std::printf("%d passed, %d failed\n", checks - failures, failures);
    // The exit status tells the calling script whether any check failed.
    return failures == 0 ? 0 : 1;
}
