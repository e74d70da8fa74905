/*
 * Decides whether a request may be sent, testing address, type and header lines in that order and
 * giving the first reason found, and trims header text.
 */
#include "engine/network/detail/RequestCheck.h"

namespace engine::detail {

namespace {

bool hasWebScheme(const std::string& url) {
    auto startsWith = [&url](const char* prefix) {
        size_t n = std::char_traits<char>::length(prefix);
        if (url.size() <= n) {
            return false;
        }
        for (size_t i = 0; i < n; ++i) {
            char c = url[i];
            if (c >= 'A' && c <= 'Z') {
                c = static_cast<char>(c - 'A' + 'a');
            }
            if (c != prefix[i]) {
                return false;
            }
        }
        return true;
    };
    return startsWith("http://") || startsWith("https://");
}

}  // namespace

const char* refusalFor(const HttpRequest& request) {
    if (!hasWebScheme(request.getUrl())) {
        return "only http:// and https:// addresses are supported";
    }
    if (request.getRequestType() == HttpRequest::Type::UNKNOWN) {
        return "unknown request type";
    }
    // Header lines are sent as given: a line break inside one would start header lines of its own.
    for (const std::string& line : request.getHeaders()) {
        // The explicit length 3 is needed: without it the view would end at the NUL and not search
        // for one.
        if (line.find_first_of(std::string_view("\r\n\0", 3)) != std::string::npos) {
            return "a header line holds a line break or a NUL";
        }
    }
    return nullptr;
}

// For example, " text/html\r\n" becomes "text/html"; text of blanks alone gives "", because begin
// stops at end.
std::string trimHeaderText(std::string_view text) {
    size_t begin = 0;
    size_t end = text.size();
    while (begin < end && (text[begin] == ' ' || text[begin] == '\t')) {
        ++begin;
    }
    while (end > begin &&
           (text[end - 1] == ' ' || text[end - 1] == '\t' || text[end - 1] == '\r' || text[end - 1] == '\n')) {
        --end;
    }
    return std::string(text.substr(begin, end - begin));
}

}  // namespace engine::detail
