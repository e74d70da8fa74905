#include "framework/utils/KZUtils.h"

#include <sys/stat.h>
#include <sys/time.h>

#include <array>
#include <cerrno>
#include <cstring>

#include "engine/base/Log.h"
#include "engine/platform/FileUtils.h"

namespace framework {

std::int64_t KZUtils::millisecond() {
    timeval now{};
    gettimeofday(&now, nullptr);
    return static_cast<std::int64_t>(now.tv_sec) * 1000 + static_cast<std::int64_t>(now.tv_usec) / 1000;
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
    while (start <= path.size()) {
        size_t slash = path.find('/', start);
        std::string_view piece =
            path.substr(start, slash == std::string_view::npos ? std::string_view::npos : slash - start);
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
