/*
 * Scans the text once from front to back and starts copying only when a start tag repeats a name.
 * From then on result collects the stretches between repeats, and copiedUpTo marks where the next
 * stretch begins. Comments, CDATA, processing instructions and closing tags are jumped over, so
 * tag-like text inside them is left alone. The scan stops at the first markup it cannot follow,
 * but repeats found before that point are still removed.
 */
#include "data/detail/XmlAttributeFilter.h"

#include <algorithm>
#include <vector>

namespace data::detail {
namespace {

// The parser's idea of white space between attributes, which includes form feed and vertical tab.
bool isSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

size_t skipSpaces(std::string_view text, size_t i) {
    while (i < text.size() && isSpace(text[i])) {
        ++i;
    }
    return i;
}

// Where the markup that starts with opener at i ends (just past closer), or npos.
size_t skipPast(std::string_view text, size_t i, std::string_view opener, std::string_view closer) {
    // The search starts behind the opener, so the dashes that open a comment cannot also close it.
    size_t found = text.find(closer, i + opener.size());
    return found == std::string_view::npos ? found : found + closer.size();
}

}  // namespace

AttributeScan removeRepeatedAttributes(std::string_view text, std::string& out) {
    constexpr size_t npos = std::string_view::npos;
    std::string result;
    size_t copiedUpTo = 0;
    bool changed = false;
    unsigned long long work = 0;
    std::vector<std::string_view> seen;

    size_t i = 0;
    while (i < text.size()) {
        size_t open = text.find('<', i);
        if (open == npos) {
            break;
        }
        std::string_view rest = text.substr(open);
        size_t next = npos;
        // Comments and CDATA must be tested before the general declaration case, which would end
        // them at the first ">" in their content.
        if (rest.starts_with("<!--")) {
            next = skipPast(text, open, "<!--", "-->");
        } else if (rest.starts_with("<![CDATA[")) {
            next = skipPast(text, open, "<![CDATA[", "]]>");
        } else if (rest.starts_with("<?")) {
            next = skipPast(text, open, "<?", "?>");
        } else if (rest.starts_with("<!") || rest.starts_with("</")) {
            // Closing tags share this call because skipPast() uses only the opener's length, and
            // both openers have two characters.
            next = skipPast(text, open, "<!", ">");
        } else {
            // A start tag: its name, then name="value" pairs until ">" or "/>".
            size_t k = open + 1;
            while (k < text.size() && !isSpace(text[k]) && text[k] != '/' && text[k] != '>') {
                ++k;
            }
            seen.clear();
            while (true) {
                // Taken before the blanks, so a dropped pair takes its leading space along: a="1"
                // a="2" b="3" becomes a="1" b="3".
                size_t pairStart = k;
                k = skipSpaces(text, k);
                if (k >= text.size()) {
                    break;
                }
                // After a "/" the ">" is still ahead, which does no harm because the outer loop
                // searches for the next "<".
                if (text[k] == '>' || text[k] == '/') {
                    next = k + 1;
                    break;
                }
                size_t nameStart = k;
                while (k < text.size() && !isSpace(text[k]) && text[k] != '=' && text[k] != '>' && text[k] != '/') {
                    ++k;
                }
                std::string_view name = text.substr(nameStart, k - nameStart);
                k = skipSpaces(text, k);
                // Leaving the loop here keeps next at npos, which ends the outer scan too.
                if (name.empty() || k >= text.size() || text[k] != '=') {
                    break;
                }
                k = skipSpaces(text, k + 1);
                if (k >= text.size() || (text[k] != '"' && text[k] != '\'')) {
                    break;
                }
                // Jumping to the matching quote keeps a ">" or "/" inside a value from ending the
                // tag.
                size_t close = text.find(text[k], k + 1);
                if (close == npos) {
                    break;
                }
                k = close + 1;
                // Counts the comparisons before making them, summed over all tags of the text. One
                // tag with 8000 distinct names adds 0 + 1 + ... + 7999 = 31996000, just under the
                // limit of 33554432.
                work += seen.size();
                if (work > kMaxAttributeWork) {
                    return AttributeScan::TooMany;
                }
                if (std::find(seen.begin(), seen.end(), name) != seen.end()) {
                    result.append(text.substr(copiedUpTo, pairStart - copiedUpTo));
                    copiedUpTo = k;
                    changed = true;
                } else {
                    seen.push_back(name);
                }
            }
        }
        if (next == npos) {
            break;  // unterminated or unreadable markup: the parser reports it
        }
        i = next;
    }
    if (!changed) {
        return AttributeScan::Unchanged;
    }
    result.append(text.substr(copiedUpTo));
    out = std::move(result);
    return AttributeScan::Filtered;
}

}  // namespace data::detail
