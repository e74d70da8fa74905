/*
 * Plain text, number, file-name, folder, clock and settings helpers that work without the scene
 * graph. The list and position parsers cut a string_view into pieces and pass each piece to
 * parseNumber, which turns malformed input into 0, so callers get a value and not an error.
 * File-name edits build on each other: addFileSuffix first runs removeFileSuffix, so an older
 * suffix is replaced and not doubled. Folder creation asks isSafeRelativePath before it touches
 * the disk. Between calls the code keeps the state of the process-wide random generator and the
 * table of accepted clicks in canClick.
 */
#include "framework/utils/KZUtils.h"

#include <sys/stat.h>
#include <sys/time.h>

#include <array>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <type_traits>
#include <unordered_map>

#include "engine/base/Log.h"
#include "engine/platform/FileUtils.h"
#include "engine/platform/SettingsStore.h"

namespace framework {

namespace {

// Reads a whole piece as a number; anything else (empty, trailing letters) is 0.
template <typename T>
T parseNumber(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) {
        text.remove_prefix(1);
    }
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) {
        text.remove_suffix(1);
    }
    // from_chars does not accept a leading "+", so it is dropped here for both branches.
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
    }
    T value{};
    if constexpr (std::is_floating_point_v<T>) {
        // from_chars for floats is missing from some C++ libraries we build with; strtod on a bounded copy.
        std::string copy(text);
        char* end = nullptr;
        // strtod sets errno on a range error but does not reset it on success, so an old ERANGE
        // would reject a good number.
        errno = 0;
        double parsed = copy.empty() ? 0.0 : std::strtod(copy.c_str(), &end);
        // The end pointer must reach the end of the copy, so "12px" gives 0 and not 12.
        if (copy.empty() || end != copy.c_str() + copy.size() || errno == ERANGE) {
            return T{};
        }
        value = static_cast<T>(parsed);
    } else {
        auto result = std::from_chars(text.data(), text.data() + text.size(), value);
        // An integer that does not fit T also lands here and reads as 0; it is not clamped.
        if (result.ec != std::errc() || result.ptr != text.data() + text.size()) {
            return T{};
        }
    }
    return value;
}

}  // namespace

std::int64_t KZUtils::millisecond() {
    timeval now{};
    gettimeofday(&now, nullptr);
    // Both parts are widened before the arithmetic, so the multiplication by 1000 runs in 64 bits
    // even where tv_sec is narrower.
    return static_cast<std::int64_t>(now.tv_sec) * 1000 + static_cast<std::int64_t>(now.tv_usec) / 1000;
}

void KZUtils::randomize() {
    srand48(static_cast<long>(std::time(nullptr)));
}

int KZUtils::randomInt(int n) {
    // Covers negative n as well as 0, and keeps the modulo below from dividing by zero. lrand48 is
    // never negative, so the result stays in 0 .. n - 1.
    if (n <= 0) {
        return 0;
    }
    return static_cast<int>(lrand48() % n);
}

bool KZUtils::replace(std::string& text, std::string_view from, std::string_view to) {
    // find would report an empty pattern at position 0, and `to` would be inserted in front of the
    // text.
    if (from.empty()) {
        return false;
    }
    size_t at = text.find(from);
    if (at == std::string::npos) {
        return false;
    }
    text.replace(at, from.size(), to);
    return true;
}

std::string KZUtils::replace(const std::string& text, std::string_view from, std::string_view to) {
    std::string out = text;
    replace(out, from, to);
    return out;
}

void KZUtils::replaceAll(std::string& text, std::string_view from, std::string_view to) {
    if (from.empty()) {
        return;
    }
    if (to.find(from) != std::string_view::npos) {
        // Replacing again from the start would never end; one pass over the text instead.
        size_t at = 0;
        // The search resumes behind the inserted text, so that text is never searched again: "aba"
        // with "a" -> "aa" becomes "aaba", then "aabaa", and ends there.
        while ((at = text.find(from, at)) != std::string::npos) {
            text.replace(at, from.size(), to);
            at += to.size();
        }
        return;
    }
    // Replacements can make new occurrences across their edges, which the next round picks up; the bound only
    // guards against patterns that keep doing so.
    size_t rounds = text.size() * 4 + 64;
    // Each round searches from the start. "aaab" with "ab" -> "b" goes to "aab", "ab" and "b" in
    // three rounds; a four-character text is allowed 4 * 4 + 64 = 80.
    while (rounds-- > 0 && replace(text, from, to)) {
    }
}

std::string KZUtils::stringAddInt(std::string_view text, int n, int width) {
    char digits[32];
    // The width is held to 0 .. 20, which fits the 32-byte buffer. A negative width would mean
    // left alignment to printf. The sign counts as a digit place: -3 with width 3 gives "-03".
    std::snprintf(digits, sizeof digits, "%0*d", width < 0 ? 0 : (width > 20 ? 20 : width), n);
    std::string out(text);
    out += digits;
    return out;
}

bool KZUtils::startWith(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() && text.substr(0, prefix.size()) == prefix;
}

bool KZUtils::endWith(std::string_view text, std::string_view suffix) {
    // The size test must come first, because the subtraction is unsigned and would wrap for a
    // suffix longer than the text.
    return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

std::string KZUtils::getFilePath(std::string_view path) {
    size_t slash = path.rfind('/');
    return slash == std::string_view::npos ? std::string() : std::string(path.substr(0, slash + 1));
}

std::string KZUtils::removeFileSuffix(const std::string& path, std::string_view suffix) {
    if (suffix.empty()) {
        return path;
    }
    size_t slash = path.rfind('/');
    size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    size_t dot = path.rfind('.');
    // A dot before the file name belongs to a folder, as in "v1.2/btn", and does not count as an
    // extension.
    if (dot == std::string::npos || dot < nameStart) {
        return path;
    }
    // In "ui/btn_sel2.png" the dot is at 11 and "_sel" at 6, so characters 6 to 10 are cut and
    // "ui/btn.png" remains. What stands between suffix and dot goes too, which lets addFileSuffix
    // replace an earlier suffix together with its extra.
    size_t at = path.rfind(suffix, dot);
    if (at == std::string::npos || at < nameStart || at + suffix.size() > dot) {
        return path;
    }
    return path.substr(0, at) + path.substr(dot);
}

std::string KZUtils::addFileSuffix(const std::string& path, std::string_view suffix, std::string_view extra) {
    std::string base = removeFileSuffix(path, suffix);
    size_t slash = base.rfind('/');
    size_t dot = base.rfind('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) {
        return base;
    }
    // "btn_sel2.png" with "_sel" and 3 has become "btn.png" by now and leaves as "btn_sel3.png".
    return base.substr(0, dot) + std::string(suffix) + std::string(extra) + base.substr(dot);
}

std::string KZUtils::addFileSuffix(const std::string& path, std::string_view suffix, int extra) {
    return addFileSuffix(path, suffix, std::to_string(extra));
}

bool KZUtils::fileExists(const std::string& path) {
    return !path.empty() && engine::FileUtils::getInstance()->isFileExist(path);
}

bool KZUtils::copyFile(const std::string& from, const std::string& to) {
    std::string bytes;
    if (!engine::FileUtils::getInstance()->getContents(from, bytes)) {
        return false;
    }
    return engine::FileUtils::writeFileAtomically(to, bytes);
}

std::string KZUtils::getWritableFolderPath(const std::string& sub) {
    std::string path = engine::FileUtils::getInstance()->getWritablePath();
    if (sub.empty()) {
        return path;
    }
    if (!isSafeRelativePath(sub)) {
        engine::logError("KZUtils", "%s: refused folder \"%s\" outside the writable folder", "getWritableFolderPath",
                         sub.c_str());
        return path;
    }
    size_t start = 0;
    while (start < sub.size()) {
        size_t slash = sub.find('/', start);
        size_t end = slash == std::string::npos ? sub.size() : slash;
        // Doubled slashes would create nothing; skip the empty component.
        if (end > start) {
            path.append(sub, start, end - start);
            path.push_back('/');
            struct stat st {};
            // mkdir creates one level only, so the loop goes from the outermost folder inwards.
            // EEXIST is accepted because someone else may create the folder between the two calls.
            // Other failures are only logged, so a returned path is no proof that the folder
            // exists.
            if (::stat(path.c_str(), &st) != 0 && ::mkdir(path.c_str(), 0755) != 0 && errno != EEXIST) {
                engine::logDebug("KZUtils", "%s: %s", "getWritableFolderPath", std::strerror(errno));
            }
        }
        start = end + 1;
    }
    return path;
}

bool KZUtils::isSafeRelativePath(std::string_view path) {
    if (path.empty() || path.front() == '/' || path.find('\\') != std::string_view::npos ||
        path.find('\0') != std::string_view::npos) {
        return false;
    }
    size_t start = 0;
    // The bound includes path.size() so that "a/" ends with an empty last piece. Empty pieces
    // pass, and getWritableFolderPath skips them.
    while (start <= path.size()) {
        size_t slash = path.find('/', start);
        std::string_view piece =
            path.substr(start, slash == std::string_view::npos ? std::string_view::npos : slash - start);
        // Only whole pieces are compared, so names such as "..a" or "a.b" are accepted.
        if (piece == "." || piece == "..") {
            return false;
        }
        if (slash == std::string_view::npos) {
            break;
        }
        start = slash + 1;
    }
    return true;
}

void KZUtils::parsePositionCString(std::string_view text, float& x, float& y) {
    size_t comma = text.find(',');
    if (comma == std::string_view::npos || text.size() < 2) {
        return;
    }
    // For "{12,34}" the comma is at 3 and the last character at 6: x reads two characters from 1,
    // y two characters from 4.
    x = parseNumber<float>(text.substr(1, comma - 1));
    size_t yEnd = text.size() - 1;
    // When the comma is the last character the count would wrap below zero, so y is set to 0
    // instead.
    y = yEnd > comma ? parseNumber<float>(text.substr(comma + 1, yEnd - comma - 1)) : 0.0f;
}

void KZUtils::parseIntString(std::string_view text, std::vector<int>& out) {
    if (text.empty()) {
        return;
    }
    size_t start = 0;
    while (true) {
        size_t comma = text.find(',', start);
        std::string_view piece = text.substr(start, comma == std::string_view::npos ? text.npos : comma - start);
        // An empty piece still adds an entry, so positions are kept: "3,,5" appends 3, 0 and 5,
        // and "3," appends 3 and 0.
        out.push_back(parseNumber<int>(piece));
        if (comma == std::string_view::npos) {
            return;
        }
        start = comma + 1;
    }
}

std::int64_t KZUtils::parseInt64(std::string_view text) {
    return parseNumber<std::int64_t>(text);
}

std::string KZUtils::answerPart(std::string_view text, size_t index) {
    size_t start = 0;
    // Each round moves start behind one more bar. For "320|50" and index 1 the bar is at 3, start
    // becomes 4 and "50" is returned. A missing piece and an empty piece look the same to the
    // caller.
    for (size_t i = 0; i < index; ++i) {
        size_t bar = text.find('|', start);
        if (bar == std::string_view::npos) {
            return std::string();
        }
        start = bar + 1;
    }
    size_t end = text.find('|', start);
    return std::string(text.substr(start, end == std::string_view::npos ? text.npos : end - start));
}

bool KZUtils::canClick(const std::string& name, std::int64_t ms) {
    static std::unordered_map<std::string, std::int64_t> lastAccepted;
    const std::int64_t now = millisecond();
    auto found = lastAccepted.find(name);
    if (found == lastAccepted.end()) {
        lastAccepted.emplace(name, now);
        return true;
    }
    // Strictly more than ms must have passed: with 500 ms and a click accepted at 1000, 1500 is
    // refused and 1501 accepted. A refused call leaves the stored time alone, so rapid tapping
    // does not extend the wait.
    if (now - found->second > ms) {
        found->second = now;
        return true;
    }
    return false;
}

bool KZUtils::isFirstRunAfterInstall() {
    // Only reads the key. The answer stays true until false is stored under it.
    return engine::SettingsStore::getInstance()->getBoolForKey("isFirstRunAfterInstall", true);
}

bool KZUtils::isInstallRun() {
    return engine::SettingsStore::getInstance()->getBoolForKey("isFirstRunAfterInstall2", true);
}

void KZUtils::onAppResume(bool /*longStay*/) {}

std::vector<std::string> KZUtils::split(std::string_view text, char separator) {
    std::vector<std::string> out;
    split(text, separator, out);
    return out;
}

void KZUtils::split(std::string_view text, char separator, std::vector<std::string>& out) {
    size_t start = 0;
    while (true) {
        size_t found = text.find(separator, start);
        if (found == std::string_view::npos) {
            // The rest after the last separator is added even when empty, so a call appends one
            // piece more than there are separators.
            out.emplace_back(text.substr(start));
            return;
        }
        out.emplace_back(text.substr(start, found - start));
        start = found + 1;
    }
}

std::string KZUtils::getFullPackageName(const std::string& package, const std::string& channel) {
    struct ChannelSuffix {
        const char* channel;
        const char* suffix;
    };
    static constexpr std::array<ChannelSuffix, 8> kSuffixes{{
        {"HUAWEI", ".huawei"},
        {"HIAPP", ".huawei.hiapp"},
        {"M4399", ".m4399"},
        {"XIAOMI", ".mi"},
        {"ALI", ".uc"},
        {"WANDOUJIA", ".wdj"},
        {"OPPO", ".nearme.gamecenter"},
        {"VIVO", ".vivo"},
    }};
    for (const auto& entry : kSuffixes) {
        // Compares the characters, case-sensitively, and the first matching row decides.
        if (channel == entry.channel) {
            std::string_view suffix = entry.suffix;
            bool hasSuffix = package.size() >= suffix.size() &&
                             std::string_view(package).substr(package.size() - suffix.size()) == suffix;
            return hasSuffix ? package : package + entry.suffix;
        }
    }
    return package;
}

}  // namespace framework
