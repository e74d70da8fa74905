#include "engine/platform/FileUtils.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <random>

#include "engine/base/Log.h"
#include "engine/platform/PersistentStorage.h"

namespace engine {
namespace fs = std::filesystem;

namespace {

std::unique_ptr<FileUtils>& instanceSlot() {
    static std::unique_ptr<FileUtils> slot;
    return slot;
}

std::string withSlash(std::string path) {
    if (!path.empty() && path.back() != '/') {
        path.push_back('/');
    }
    return path;
}

bool statPath(const std::string& path, struct stat& st) {
    return ::stat(path.c_str(), &st) == 0;
}

bool isRegular(const std::string& path) {
    struct stat st {};
    return statPath(path, st) && S_ISREG(st.st_mode);
}

bool existsAny(const std::string& path) {
    struct stat st {};
    return statPath(path, st);
}

bool isDir(const std::string& path) {
    struct stat st {};
    return statPath(path, st) && S_ISDIR(st.st_mode);
}

}  // namespace

FileUtils* FileUtils::getInstance() {
    auto& slot = instanceSlot();
    if (!slot) {
        slot = std::make_unique<FileUtils>();
    }
    return slot.get();
}

void FileUtils::setInstance(std::unique_ptr<FileUtils> instance) {
    auto& slot = instanceSlot();
    if (!instance) {
        instance = std::make_unique<FileUtils>();
    }
    if (slot) {
        instance->searchPaths_ = slot->searchPaths_;
        instance->resourceRoot_ = slot->resourceRoot_;
        instance->writablePath_ = slot->writablePath_;
        instance->applicationName_ = slot->applicationName_;
    }
    slot = std::move(instance);
}

FileUtils::FileUtils() = default;

FileUtils::~FileUtils() = default;

void FileUtils::setResourceRoot(const std::string& root) {
    resourceRoot_ = withSlash(root);
}

std::string FileUtils::resolveSearchEntry(const std::string& path) const {
    if (isAbsolutePath(path) || resourceRoot_.empty()) {
        return withSlash(path);
    }
    return withSlash(resourceRoot_ + path);
}

void FileUtils::setSearchPaths(const std::vector<std::string>& paths) {
    searchPaths_.clear();
    for (const auto& p : paths) {
        addSearchPath(p, false);
    }
}

void FileUtils::addSearchPath(const std::string& path, bool front) {
    std::string full = resolveSearchEntry(path);
    auto existing = std::find(searchPaths_.begin(), searchPaths_.end(), full);
    if (existing != searchPaths_.end()) {
        // Asked to win: an entry already further back moves to the front; otherwise nothing changes.
        if (front) {
            std::rotate(searchPaths_.begin(), existing, existing + 1);
        }
        return;
    }
    if (front) {
        searchPaths_.insert(searchPaths_.begin(), full);
    } else {
        searchPaths_.push_back(full);
    }
}

std::string FileUtils::fullPathForFilename(const std::string& name) const {
    if (name.empty()) {
        return {};
    }
    if (isAbsolutePath(name)) {
        return existsAny(name) ? name : std::string();
    }
    for (const auto& base : searchPaths_) {
        std::string candidate = base + name;
        if (existsAny(candidate)) {
            return candidate;
        }
    }
    if (!resourceRoot_.empty()) {
        std::string candidate = resourceRoot_ + name;
        if (existsAny(candidate)) {
            return candidate;
        }
    }
    return existsAny(name) ? name : std::string();
}

std::string FileUtils::getWritablePath() {
    if (writablePath_.empty()) {
        // A relative XDG_DATA_HOME is invalid and ignored: it would put the player's data wherever the game was
        // started from.
        if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && isAbsolutePath(xdg)) {
            writablePath_ = withSlash(xdg) + applicationName_ + "/";
        } else if (const char* home = std::getenv("HOME"); home && *home) {
            writablePath_ = withSlash(home) + ".local/share/" + applicationName_ + "/";
        } else {
            writablePath_ = "/tmp/" + applicationName_ + "/";
        }
    }
    if (!isDir(writablePath_)) {
        createDirectory(writablePath_);
    }
    return writablePath_;
}

void FileUtils::setWritablePath(const std::string& path) {
    writablePath_ = withSlash(path);
}

bool FileUtils::readFile(const std::string& fullPath, std::string& out) {
    int fd = ::open(fullPath.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return false;
    }
    // Whole-file reads hold everything in memory: a file this large is refused rather than thrown at the allocator.
    if (static_cast<unsigned long long>(st.st_size) > kMaxReadBytes) {
        logError("FileUtils", "%s is too large to read whole (%lld bytes)", fullPath.c_str(),
                 static_cast<long long>(st.st_size));
        ::close(fd);
        return false;
    }
    out.clear();
    out.reserve(static_cast<size_t>(st.st_size));
    char buffer[65536];
    for (;;) {
        if (out.size() > kMaxReadBytes) {
            logError("FileUtils", "%s grew too large while being read", fullPath.c_str());
            ::close(fd);
            out.clear();
            return false;
        }
        ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            ::close(fd);
            return false;
        }
        if (n == 0) {
            break;
        }
        out.append(buffer, static_cast<size_t>(n));
    }
    ::close(fd);
    return true;
}

bool FileUtils::getContents(const std::string& name, std::string& out) {
    std::string full = fullPathForFilename(name);
    if (full.empty() || !isRegular(full)) {
        return false;
    }
    return readFile(full, out);
}

std::string FileUtils::getStringFromFile(const std::string& name) {
    std::string out;
    if (!getContents(name, out)) {
        out.clear();
    }
    return out;
}

bool FileUtils::writeFileAtomically(const std::string& path, std::string_view data) {
    static std::mutex seedMutex;
    static std::mt19937_64 rng{std::random_device{}()};
    uint64_t salt;
    {
        std::lock_guard<std::mutex> lock(seedMutex);
        salt = rng();
    }
    char suffix[40];
    std::snprintf(suffix, sizeof suffix, ".tmp%016llx", static_cast<unsigned long long>(salt));
    std::string temp = path + suffix;

    int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) {
        logError("FileUtils", "cannot write %s: %s", path.c_str(), std::strerror(errno));
        return false;
    }
    size_t written = 0;
    while (written < data.size()) {
        ssize_t n = ::write(fd, data.data() + written, data.size() - written);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            logError("FileUtils", "write to %s failed: %s", temp.c_str(), std::strerror(errno));
            ::close(fd);
            ::unlink(temp.c_str());
            return false;
        }
        written += static_cast<size_t>(n);
    }
    // The descriptor is closed whether or not the sync worked.
    int syncError = ::fsync(fd) != 0 ? errno : 0;
    if (::close(fd) != 0 && syncError == 0) {
        syncError = errno;
    }
    if (syncError != 0) {
        logError("FileUtils", "sync of %s failed: %s", temp.c_str(), std::strerror(syncError));
        ::unlink(temp.c_str());
        return false;
    }
    if (::rename(temp.c_str(), path.c_str()) != 0) {
        logError("FileUtils", "rename to %s failed: %s", path.c_str(), std::strerror(errno));
        ::unlink(temp.c_str());
        return false;
    }
    // The rename itself is durable only once the folder entry is synced.
    std::string dir = fs::path(path).parent_path().string();
    int dfd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
        ::fsync(dfd);
        ::close(dfd);
    }
    PersistentStorage::changed();
    return true;
}

bool FileUtils::isFileExist(const std::string& name) const {
    std::string full = fullPathForFilename(name);
    return !full.empty() && isRegular(full);
}

bool FileUtils::isDirectoryExist(const std::string& name) const {
    std::string full = fullPathForFilename(name);
    return !full.empty() && isDir(full);
}

bool FileUtils::createDirectory(const std::string& path) {
    std::error_code ec;
    if (fs::create_directories(path, ec)) {
        PersistentStorage::changed();
    }
    return isDir(path);
}

bool FileUtils::removeDirectory(const std::string& path) {
    std::error_code ec;
    if (fs::remove_all(path, ec) > 0) {
        PersistentStorage::changed();
    }
    return !ec && !existsAny(path);
}

bool FileUtils::renameFile(const std::string& from, const std::string& to) {
    if (::rename(from.c_str(), to.c_str()) != 0) {
        return false;
    }
    PersistentStorage::changed();
    return true;
}

bool FileUtils::removeFile(const std::string& path) {
    if (::unlink(path.c_str()) != 0) {
        return false;
    }
    PersistentStorage::changed();
    return true;
}

long long FileUtils::getFileSize(const std::string& name) const {
    std::string full = fullPathForFilename(name);
    struct stat st {};
    if (full.empty() || !statPath(full, st) || !S_ISREG(st.st_mode)) {
        return -1;
    }
    return static_cast<long long>(st.st_size);
}

}  // namespace engine
