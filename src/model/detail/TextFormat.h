#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// Bounded text scanning and number formatting for the picture files. Every reader works on a string_view and
// never looks past its end; every writer appends to a caller-reserved string.
namespace model::detail {

/// A read cursor over a piece of text.
class Scanner {
public:
    explicit Scanner(std::string_view text) : text_(text) {}

    bool atEnd() const { return pos_ >= text_.size(); }
    std::string_view rest() const { return text_.substr(pos_); }

    /// Consumes the character when it is next (no whitespace skipping, like a literal in a scanf format).
    bool literal(char c) {
        if (pos_ < text_.size() && text_[pos_] == c) {
            ++pos_;
            return true;
        }
        return false;
    }

    /// Reads a decimal number the way "%d" does: optional leading whitespace, an optional sign, then at least one
    /// digit. Values beyond 32 bits wrap as a 32-bit int would. On failure the cursor is left where it was.
    bool integer(int32_t& out) {
        size_t p = pos_;
        while (p < text_.size() && isSpace(text_[p])) {
            ++p;
        }
        bool negative = false;
        if (p < text_.size() && (text_[p] == '-' || text_[p] == '+')) {
            negative = text_[p] == '-';
            ++p;
        }
        const size_t digitsStart = p;
        uint32_t value = 0;
        while (p < text_.size() && text_[p] >= '0' && text_[p] <= '9') {
            value = value * 10u + static_cast<uint32_t>(text_[p] - '0');
            ++p;
        }
        if (p == digitsStart) {
            return false;
        }
        pos_ = p;
        out = static_cast<int32_t>(negative ? 0u - value : value);
        return true;
    }

private:
    static bool isSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

    std::string_view text_;
    size_t pos_ = 0;
};

/// The leading number of a text, 0 when it does not start with one (trailing characters are ignored).
inline int32_t leadingInt(std::string_view text) {
    int32_t value = 0;
    Scanner(text).integer(value);
    return value;
}

/// Scans the text against a pattern of literal characters and "%d" conversions the way sscanf does (a literal
/// must match exactly; a conversion skips leading whitespace) and returns the number of values read. Only the
/// conversions count, so a missing closing bracket after the last number does not matter.
template <size_t N>
size_t scanInts(std::string_view text, std::string_view pattern, int32_t (&values)[N]) {
    Scanner s(text);
    size_t count = 0;
    for (size_t i = 0; i < pattern.size(); ++i) {
        if (pattern[i] == '%' && i + 1 < pattern.size() && pattern[i + 1] == 'd') {
            if (count == N || !s.integer(values[count])) {
                return count;
            }
            ++count;
            ++i;
        } else if (!s.literal(pattern[i])) {
            return count;
        }
    }
    return count;
}

/// Appends the decimal text of v (no allocation beyond the string's own growth).
inline void appendInt(std::string& out, int32_t v) {
    char buf[12];
    char* end = buf + sizeof buf;
    char* p = end;
    uint32_t u = v < 0 ? 0u - static_cast<uint32_t>(v) : static_cast<uint32_t>(v);
    do {
        *--p = static_cast<char>('0' + u % 10u);
        u /= 10u;
    } while (u != 0);
    if (v < 0) {
        *--p = '-';
    }
    out.append(p, static_cast<size_t>(end - p));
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

/// Number of pieces forEachPiece would give.
inline size_t countPieces(std::string_view text, char separator) {
    size_t n = 1;
    for (char c : text) {
        n += c == separator ? 1 : 0;
    }
    return n;
}

/// The text up to its first NUL byte (files are read whole; a NUL ends the text as it would for a C string).
inline std::string_view untilNul(std::string_view bytes) {
    const size_t nul = bytes.find('\0');
    return nul == std::string_view::npos ? bytes : bytes.substr(0, nul);
}

}  // namespace model::detail
