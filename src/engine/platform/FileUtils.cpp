/*
 * Resolves resource names to paths and reads, writes and removes files through one shared,
 * replaceable instance. A lookup copies the search paths and root under pathsMutex_ and probes
 * them in order; a read then passes through OnDemandFiles before the file is opened. Writes go to
 * hidden temporaries beside their targets and are renamed into place, so a reader of a target sees
 * old or new content, not half of one. Successful changes to the disk are reported through
 * PersistentStorage::changed().
 */
#include "engine/platform/FileUtils.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <random>

#include "engine/base/Log.h"
#include "engine/platform/OnDemandFiles.h"
#include "engine/platform/PersistentStorage.h"

namespace engine {
namespace fs = std::filesystem;

namespace {

// A function-local static is built on first use, so code that runs during static initialisation
// can already ask for the instance.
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

// stat follows symbolic links, so the helpers below judge a link by its target, and a dangling
// link counts as missing.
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
    // Null asks for a plain FileUtils again, so a swap does not leave the slot empty.
    if (!instance) {
        instance = std::make_unique<FileUtils>();
    }
    // Paths and application name are carried over before the move below destroys the old instance.
    // Pointers that getInstance gave out earlier must not be used after that.
    if (slot) {
        instance->searchPaths_ = slot->getSearchPaths();
        instance->resourceRoot_ = slot->getResourceRoot();
        instance->writablePath_ = slot->writablePath_;
        instance->applicationName_ = slot->applicationName_;
    }
    slot = std::move(instance);
}

FileUtils::FileUtils() = default;

FileUtils::~FileUtils() = default;

void FileUtils::setResourceRoot(const std::string& root) {
    std::lock_guard<std::mutex> lock(pathsMutex_);
    resourceRoot_ = withSlash(root);
}

std::string FileUtils::getResourceRoot() const {
    std::lock_guard<std::mutex> lock(pathsMutex_);
    return resourceRoot_;
}

std::vector<std::string> FileUtils::getSearchPaths() const {
    std::lock_guard<std::mutex> lock(pathsMutex_);
    return searchPaths_;
}

// Called with pathsMutex_ held.
std::string FileUtils::resolveSearchEntry(const std::string& path) const {
    // Entries are resolved when added: with root "/game/", "res" becomes "/game/res/", and a later
    // setResourceRoot leaves it so. With no root the entry stays relative to the working folder.
    if (isAbsolutePath(path) || resourceRoot_.empty()) {
        return withSlash(path);
    }
    return withSlash(resourceRoot_ + path);
}

void FileUtils::setSearchPaths(const std::vector<std::string>& paths) {
    {
        // The lock must end before the loop, because addSearchPath takes the same mutex and
        // std::mutex is not recursive.
        std::lock_guard<std::mutex> lock(pathsMutex_);
        searchPaths_.clear();
    }
    for (const auto& p : paths) {
        addSearchPath(p, false);
    }
}

void FileUtils::addSearchPath(const std::string& path, bool front) {
    std::lock_guard<std::mutex> lock(pathsMutex_);
    std::string full = resolveSearchEntry(path);
    auto existing = std::find(searchPaths_.begin(), searchPaths_.end(), full);
    if (existing != searchPaths_.end()) {
        // Asked to win: an entry already further back moves to the front; otherwise nothing changes.
        if (front) {
            // With [a, b, c] and c found, this gives [c, a, b]: the others keep their relative
            // order.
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

// Search paths win over the resource root, and that over the working folder, where the name comes
// back as given. Folders match too, so callers that need a regular file or a folder test the
// result themselves. An empty string means nothing was found.
std::string FileUtils::fullPathForFilename(const std::string& name) const {
    if (name.empty()) {
        return {};
    }
    if (isAbsolutePath(name)) {
        return existsAny(name) ? name : std::string();
    }
    // Probe a snapshot, so no lock is held while the file system answers.
    std::vector<std::string> paths;
    std::string root;
    {
        std::lock_guard<std::mutex> lock(pathsMutex_);
        paths = searchPaths_;
        root = resourceRoot_;
    }
    for (const auto& base : paths) {
        std::string candidate = base + name;
        if (existsAny(candidate)) {
            return candidate;
        }
    }
    if (!root.empty()) {
        std::string candidate = root + name;
        if (existsAny(candidate)) {
            return candidate;
        }
    }
    return existsAny(name) ? name : std::string();
}

std::string FileUtils::getWritablePath() {
    // The path is worked out once and then kept, so later changes to the environment have no
    // effect. With XDG_DATA_HOME "/data" and application name "game" it is "/data/game/"; with
    // only HOME "/home/u" it is "/home/u/.local/share/game/".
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
    // Checked on each call, so a folder deleted during the run is made again.
    if (!isDir(writablePath_)) {
        createDirectory(writablePath_);
    }
    return writablePath_;
}

void FileUtils::setWritablePath(const std::string& path) {
    writablePath_ = withSlash(path);
}

// Reads the size known at opening into one buffer, then goes on until the end of the file; true
// means that end was reached. A failure before the buffer is sized leaves out untouched, a later
// one empties it.
bool FileUtils::readFile(const std::string& fullPath, std::string& out) {
    // A file left out of the start-up download arrives now (see OnDemandFiles).
    if (!OnDemandFiles::ensure(fullPath)) {
        return false;
    }
    int fd = ::open(fullPath.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    struct stat st {};
    // Asking the open descriptor instead of the path ties type and size to the very file being
    // read. A folder opens read-only without error and is turned away here.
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
    // Straight into the string: the size is known, so there is no buffer to copy from.
    out.assign(static_cast<size_t>(st.st_size), '\0');
    size_t done = 0;
    while (done < out.size()) {
        const ssize_t n = ::read(fd, &out[done], out.size() - done);
        // A signal can interrupt the call before any byte arrives; that is tried again and not
        // taken as a failure.
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            ::close(fd);
            out.clear();
            return false;
        }
        if (n == 0) {
            break;  // it shrank meanwhile
        }
        done += static_cast<size_t>(n);
    }
    // Drops the zero filling left when the file shrank: with 100 bytes expected and 60 read, 60
    // remain.
    out.resize(done);
    // A file that grows while it is read is read on, up to the limit.
    char more[4096];
    for (;;) {
        // This loop also serves files that report size 0 yet have content, as many under /proc do.
        const ssize_t n = ::read(fd, more, sizeof more);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            const bool ok = n == 0;
            ::close(fd);
            if (!ok) {
                out.clear();
            }
            return ok;
        }
        // Tested before appending, so out does not grow past kMaxReadBytes.
        if (out.size() + static_cast<size_t>(n) > kMaxReadBytes) {
            logError("FileUtils", "%s grew too large while being read", fullPath.c_str());
            ::close(fd);
            out.clear();
            return false;
        }
        out.append(more, static_cast<size_t>(n));
    }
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

namespace {

// Temporaries and backups of a write are hidden files beside their target: "." NAME "." PID "-" 16 hex digits, then
// ".tmp" (new content) or ".old" (a hard link to the old file while the renames run). The process id tells a later
// write whether the writer still runs, so only what a dead process left behind is removed.
constexpr const char* kTempSuffix = ".tmp";
constexpr const char* kBackupSuffix = ".old";

uint64_t randomSalt() {
    // One generator serves the whole process and changes with each draw, so threads that write at
    // the same time must take turns.
    static std::mutex mutex;
    static std::mt19937_64 rng{std::random_device{}()};
    std::lock_guard<std::mutex> lock(mutex);
    return rng();
}

struct SplitPath {
    std::string dir;   // "" for the current folder
    std::string base;  // the file name
};

// The slash stays with the folder, so dir + base is the path again: "saves/a.json" splits into
// "saves/" and "a.json". "saves/" leaves an empty base, which writeFilesTogether refuses.
SplitPath splitPath(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) {
        return {"", path};
    }
    return {path.substr(0, slash + 1), path.substr(slash + 1)};
}

std::string hiddenName(const SplitPath& p, const char* suffix) {
    // Large enough for the longest case: a dot, 20 characters of a 64-bit long, a dash, 16 digits
    // and the closing NUL make 39.
    char middle[48];
    std::snprintf(middle, sizeof middle, ".%ld-%016llx", static_cast<long>(::getpid()),
                  static_cast<unsigned long long>(randomSalt()));
    return p.dir + "." + p.base + middle + suffix;
}

// Whether name is a temporary or backup of base made by a process that no longer runs.
bool isStaleOf(const std::string& name, const std::string& base) {
    // For base "a.json", the name ".a.json.1234-0123456789abcdef.tmp" qualifies once process 1234
    // is gone. A file of another target such as "a.json.b" fails below, where a digit must follow
    // the prefix.
    const std::string prefix = "." + base + ".";
    if (name.size() <= prefix.size() || name.compare(0, prefix.size(), prefix) != 0) {
        return false;
    }
    size_t i = prefix.size();
    long pid = 0;
    const size_t digits = i;
    // The limit of ten digits bounds pid; an eleventh digit then fails the test for the dash.
    while (i < name.size() && name[i] >= '0' && name[i] <= '9' && i - digits < 10) {
        pid = pid * 10 + (name[i] - '0');
        ++i;
    }
    if (i == digits || i >= name.size() || name[i] != '-') {
        return false;
    }
    ++i;
    for (size_t k = 0; k < 16; ++k, ++i) {
        if (i >= name.size() || !std::isxdigit(static_cast<unsigned char>(name[i]))) {
            return false;
        }
    }
    const std::string rest = name.substr(i);
    if (rest != kTempSuffix && rest != kBackupSuffix) {
        return false;
    }
    // Signal 0 only probes. ESRCH alone means there is no such process; EPERM means it runs under
    // another user, so its file stays. The pid must be positive because kill takes 0 as the
    // caller's own process group.
    return pid > 0 && ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH;
}

void removeStale(const std::vector<SplitPath>& targets) {
    std::vector<std::string> dirs;
    for (const SplitPath& t : targets) {
        if (std::find(dirs.begin(), dirs.end(), t.dir) == dirs.end()) {
            dirs.push_back(t.dir);
        }
    }
    for (const std::string& dir : dirs) {
        DIR* d = ::opendir(dir.empty() ? "." : dir.c_str());
        // A folder that cannot be opened is passed over; if it is missing, creating the temporary
        // there reports the error.
        if (!d) {
            continue;
        }
        while (const dirent* e = ::readdir(d)) {
            if (e->d_name[0] != '.') {
                continue;
            }
            const std::string name = e->d_name;
            for (const SplitPath& t : targets) {
                if (t.dir == dir && isStaleOf(name, t.base)) {
                    ::unlinkat(::dirfd(d), name.c_str(), 0);
                    break;
                }
            }
        }
        ::closedir(d);
    }
}

// Writes data to a new file that did not exist before (never through a link); false with the reason.
bool writeNewFile(const SplitPath& target, std::string_view data, bool sync, std::string& temp, std::string& why) {
    int fd = -1;
    for (int attempt = 0; attempt < 8 && fd < 0; ++attempt) {
        temp = hiddenName(target, kTempSuffix);
        fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
        // Only a name clash is worth another try, with fresh random digits; other errors end the
        // loop and are reported.
        if (fd < 0 && errno != EEXIST) {
            break;
        }
    }
    if (fd < 0) {
        why = std::strerror(errno);
        temp.clear();
        return false;
    }
    size_t written = 0;
    int failure = 0;
    while (written < data.size()) {
        const ssize_t n = ::write(fd, data.data() + written, data.size() - written);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            // A write that returns 0 sets no errno, so it is given the reason of a full disk, and
            // the loop ends instead of spinning.
            failure = n < 0 ? errno : ENOSPC;
            break;
        }
        written += static_cast<size_t>(n);
    }
    if (failure == 0 && sync && ::fsync(fd) != 0) {
        failure = errno;
    }
    // A full disk may only show when the data is flushed at close.
    if (::close(fd) != 0 && failure == 0) {
        failure = errno;
    }
    if (failure != 0) {
        why = std::strerror(failure);
        ::unlink(temp.c_str());
        temp.clear();
        return false;
    }
    return true;
}

// A folder must be opened to be synced. Errors are ignored, since by then the files are in place
// and the write counts as done.
void syncFolder(const std::string& dir) {
    const int dfd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
        ::fsync(dfd);
        ::close(dfd);
    }
}

}  // namespace

// Works in stages, so that most failures come before a target is touched: check the names, clear
// leftovers, write all temporaries, link backups, then rename. Only the rename stage needs
// undoing. Each rename is atomic but the set is not: another process may briefly see some files
// new and others old. The target folders must exist already, as none is created here.
bool FileUtils::writeFilesTogether(const std::vector<FileToWrite>& files, std::string* error,
                                   const WriteOptions& options) {
    std::vector<SplitPath> targets;
    targets.reserve(files.size());
    for (const FileToWrite& f : files) {
        targets.push_back(splitPath(f.path));
    }
    std::vector<std::string> temps(files.size());
    std::vector<std::string> backups(files.size());
    std::vector<char> existed(files.size(), 0);
    // An empty entry in temps or backups means there is nothing to delete, which is why entries
    // are cleared once renamed away. It returns false so that callers can pass the result straight
    // on.
    auto fail = [&](const std::string& path, const std::string& why) {
        for (const std::string& t : temps) {
            if (!t.empty()) {
                ::unlink(t.c_str());
            }
        }
        for (const std::string& b : backups) {
            if (!b.empty()) {
                ::unlink(b.c_str());
            }
        }
        const std::string message = "cannot write " + path + ": " + why;
        if (options.logFailure) {
            logError("FileUtils", "%s", message.c_str());
        }
        if (error) {
            *error = message;
        }
        return false;
    };
    for (size_t i = 0; i < files.size(); ++i) {
        if (targets[i].base.empty() || targets[i].base == "." || targets[i].base == "..") {
            return fail(files[i].path, "not a file name");
        }
        struct stat st {};
        // lstat looks at the name itself: a symbolic link to a folder is let through, and the
        // rename later replaces the link, not what it points to.
        if (::lstat(files[i].path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
            return fail(files[i].path, "a folder of that name is in the way");
        }
    }
    removeStale(targets);
    for (size_t i = 0; i < files.size(); ++i) {
        std::string why;
        if (!writeNewFile(targets[i], files[i].data, options.sync, temps[i], why)) {
            return fail(files[i].path, why);
        }
    }
    // With more than one file the old ones are kept as hard links until every rename is done, so that a failed
    // rename can put them back. Where links are not possible the write goes on without that safety net.
    if (files.size() > 1) {
        for (size_t i = 0; i < files.size(); ++i) {
            struct stat st {};
            // Taken as no old file: existed stays 0, so undoing deletes the new file instead of
            // restoring one.
            if (::lstat(files[i].path.c_str(), &st) != 0) {
                continue;
            }
            existed[i] = 1;
            std::string backup = hiddenName(targets[i], kBackupSuffix);
            if (::link(files[i].path.c_str(), backup.c_str()) == 0) {
                backups[i] = std::move(backup);
            }
        }
    }
    for (size_t i = 0; i < files.size(); ++i) {
        if (::rename(temps[i].c_str(), files[i].path.c_str()) == 0) {
            temps[i].clear();
            continue;
        }
        const std::string why = std::strerror(errno);
        // Undoes the finished renames, latest first. If the third file fails (i = 2), j takes 1
        // and then 0: a backup is renamed over the new file, and a file that did not exist before
        // is deleted. File i needs nothing, as its failed rename left the old content there. An
        // old file that could not be linked keeps its new content.
        for (size_t j = i; j-- > 0;) {
            if (!backups[j].empty()) {
                if (::rename(backups[j].c_str(), files[j].path.c_str()) == 0) {
                    backups[j].clear();
                }
            } else if (!existed[j]) {
                ::unlink(files[j].path.c_str());
            }
        }
        return fail(files[i].path, why);
    }
    for (std::string& b : backups) {
        if (!b.empty()) {
            ::unlink(b.c_str());
        }
    }
    if (options.sync) {
        // The renames themselves are durable only once the folder entries are synced.
        std::vector<std::string> synced;
        // Targets sharing a folder need only one sync of it.
        for (const SplitPath& t : targets) {
            if (std::find(synced.begin(), synced.end(), t.dir) == synced.end()) {
                syncFolder(t.dir);
                synced.push_back(t.dir);
            }
        }
    }
    PersistentStorage::changed();
    return true;
}

bool FileUtils::writeFileAtomically(const std::string& path, std::string_view data, std::string* error) {
    // A single file needs no backup, because its rename happens whole or not at all.
    return writeFilesTogether({{path, data}}, error);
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
    // create_directories answers true only when it made something. An existing folder gives false,
    // so the result comes from isDir instead.
    if (fs::create_directories(path, ec)) {
        PersistentStorage::changed();
    }
    return isDir(path);
}

bool FileUtils::removeDirectory(const std::string& path) {
    std::error_code ec;
    // On an error remove_all returns the largest unsigned value, which is also above 0, so a
    // removal that stopped halfway is reported as a change too. A path that was already missing
    // gives 0 without an error and counts as success.
    if (fs::remove_all(path, ec) > 0) {
        PersistentStorage::changed();
    }
    return !ec && !existsAny(path);
}

bool FileUtils::renameFile(const std::string& from, const std::string& to) {
    // An existing target file is replaced in one step. Nothing is copied, so a move between file
    // systems fails.
    if (::rename(from.c_str(), to.c_str()) != 0) {
        return false;
    }
    PersistentStorage::changed();
    return true;
}

bool FileUtils::removeFile(const std::string& path) {
    // unlink removes a symbolic link and not its target, and it refuses folders on Linux.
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
    // A size of 0 or more from pendingSize wins over the one on disk; it is asked only once a
    // regular file is known to be there.
    if (const long long listed = OnDemandFiles::pendingSize(full); listed >= 0) {
        return listed;
    }
    return static_cast<long long>(st.st_size);
}

}  // namespace engine
