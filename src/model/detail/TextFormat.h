#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>

// Bounded text scanning and number formatting for the picture files. Every reader works on a string_view and
// never looks past its end; every writer appends to a caller-reserved string.
namespace model::detail {

/// A read cursor over a piece of text.
class Scanner {
public:
    explicit Scanner(std::string_view text) : p_(text.data()), end_(text.data() + text.size()) {}

    bool atEnd() const { return p_ >= end_; }

    /// Consumes the character when it is next (no whitespace skipping, like a literal in a scanf format).
    bool literal(char c) {
        if (p_ < end_ && *p_ == c) {
            ++p_;
            return true;
        }
        return false;
    }

    /// Reads a decimal number the way "%d" does: optional leading whitespace, an optional sign, then at least one
    /// digit. Values beyond 32 bits wrap as a 32-bit int would. On failure the cursor is left where it was.
    [[gnu::always_inline]] bool integer(int32_t& out) {
        const char* p = p_;
        if (p < end_ && isDigit(*p)) {  // the usual case: a plain number
            uint32_t value = 0;
            p_ = digits(p, value);
            out = static_cast<int32_t>(value);
            return true;
        }
        while (p < end_ && isSpace(*p)) {
            ++p;
        }
        bool negative = false;
        if (p < end_ && (*p == '-' || *p == '+')) {
            negative = *p == '-';
            ++p;
        }
        if (p >= end_ || !isDigit(*p)) {
            return false;
        }
        uint32_t value = 0;
        p_ = digits(p, value);
        out = static_cast<int32_t>(negative ? 0u - value : value);
        return true;
    }

private:
    static bool isSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
    static bool isDigit(char c) { return static_cast<unsigned char>(c - '0') < 10u; }
    /// Accumulates the run of digits starting at p (at least one) into value, wrapping at 32 bits; returns its end.
    [[gnu::always_inline]] const char* digits(const char* p, uint32_t& value) const {
        do {
            value = value * 10u + static_cast<uint32_t>(*p - '0');
            ++p;
        } while (p < end_ && isDigit(*p));
        return p;
    }

    const char* p_;
    const char* end_;
};

/// The leading number of a text, 0 when it does not start with one (trailing characters are ignored).
inline int32_t leadingInt(std::string_view text) {
    int32_t value = 0;
    Scanner(text).integer(value);
    return value;
}

/// One step of scanFormat: a literal character, or a "%d" conversion for '%'.
template <char C, size_t N>
[[gnu::always_inline]] inline bool scanStep(Scanner& s, int32_t (&values)[N], size_t& count) {
    if constexpr (C == '%') {
        if (!s.integer(values[count])) {
            return false;
        }
        ++count;
        return true;
    } else {
        return s.literal(C);
    }
}

/// Scans the text the way sscanf does with a format of literal characters and "%d" conversions, each '%' of the
/// pattern standing for one "%d": a literal must match exactly, a conversion skips leading whitespace. Returns the
/// number of values read; as with sscanf, a missing closing bracket after the last number does not matter.
/// The pattern is a template argument so the whole scan unrolls into straight code.
template <char... Pattern, size_t N>
inline size_t scanFormat(std::string_view text, int32_t (&values)[N]) {
    static_assert(((Pattern == '%' ? 1 : 0) + ...) == N, "one value per conversion");
    Scanner s(text);
    size_t count = 0;
    (void)(scanStep<Pattern>(s, values, count) && ...);
    return count;
}

/// Longest decimal text of an int32_t.
inline constexpr size_t kMaxIntChars = 11;

/// Writes the decimal text of v at p and returns the end. Serialisers format each line into a small stack buffer
/// with this and append the line in one go: stores into a local buffer cannot alias the string being built.
inline char* writeInt(char* p, int32_t v) {
    uint32_t u = static_cast<uint32_t>(v);
    if (v < 0) {
        *p++ = '-';
        u = 0u - u;
    }
    // Cell coordinates, colour bytes and palette numbers are nearly always below 1000.
    if (u < 10u) {
        *p++ = static_cast<char>('0' + u);
        return p;
    }
    if (u < 100u) {
        *p++ = static_cast<char>('0' + u / 10u);
        *p++ = static_cast<char>('0' + u % 10u);
        return p;
    }
    if (u < 1000u) {
        *p++ = static_cast<char>('0' + u / 100u);
        *p++ = static_cast<char>('0' + u / 10u % 10u);
        *p++ = static_cast<char>('0' + u % 10u);
        return p;
    }
    size_t digits = 1;
    for (uint32_t t = u; t >= 10u; t /= 10u) {
        ++digits;
    }
    char* end = p + digits;
    do {
        *--end = static_cast<char>('0' + u % 10u);
        u /= 10u;
    } while (u != 0);
    return p + digits;
}

/// Copies a literal (without its NUL) to p and returns the end.
template <size_t M>
inline char* writeText(char* p, const char (&text)[M]) {
    for (size_t i = 0; i + 1 < M; ++i) {
        *p++ = text[i];
    }
    return p;
}

/// Appends the decimal text of v.
inline void appendInt(std::string& out, int32_t v) {
    char buf[kMaxIntChars];
    out.append(buf, static_cast<size_t>(writeInt(buf, v) - buf));
}

/// Calls fn for every piece of text between separators; the piece after the last separator is included, so a
/// text of k separators gives k + 1 pieces.
template <typename Fn>
void forEachPiece(std::string_view text, char separator, Fn&& fn) {
    size_t start = 0;
    while (true) {
        const size_t end = text.find(separator, start);
        if (end == std::string_view::npos) {
            fn(text.substr(start));
            return;
        }
        fn(text.substr(start, end - start));
        start = end + 1;
    }
}

/// forEachPiece for texts of short pieces (the positions of a colour line), where a plain loop beats a library
/// search call per piece.
template <typename Fn>
void forEachShortPiece(std::string_view text, char separator, Fn&& fn) {
    const char* p = text.data();
    const char* const end = p + text.size();
    while (true) {
        const char* q = p;
        while (q < end && *q != separator) {
            ++q;
        }
        fn(std::string_view(p, static_cast<size_t>(q - p)));
        if (q == end) {
            return;
        }
        p = q + 1;
    }
}

/// Whether forEachPiece would give at least n pieces (looks no further than it needs to).
inline bool hasPieces(std::string_view text, char separator, size_t n) {
    size_t pieces = 1;
    for (size_t at = text.find(separator); pieces < n && at != std::string_view::npos;
         at = text.find(separator, at + 1)) {
        ++pieces;
    }
    return pieces >= n;
}

/// The text up to its first NUL byte (files are read whole; a NUL ends the text as it would for a C string).
inline std::string_view untilNul(std::string_view bytes) {
    const size_t nul = bytes.find('\0');
    return nul == std::string_view::npos ? bytes : bytes.substr(0, nul);
}

}  // namespace model::detail
