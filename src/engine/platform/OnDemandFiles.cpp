#include "engine/platform/OnDemandFiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <set>
#include <sstream>
#include <vector>

#include "engine/base/Log.h"
#include "engine/platform/MainThread.h"

namespace engine {

namespace {

constexpr const char* kTag = "OnDemandFiles";
constexpr const char* kListing = "ondemand.txt";

struct Listing {
    std::mutex mutex;
    std::condition_variable fetched;
    OnDemandFiles::Fetcher fetcher;
    OnDemandFiles::AsyncFetcher asyncFetcher;
    std::map<std::string, std::pair<std::string, long long>> pending;      // full path -> relative path, size
    std::set<std::string> inFlight;                                        // blocking fetches under way
    std::map<std::string, std::vector<std::function<void(bool)>>> asking;  // asynchronous ones, with who waits
};

Listing& listing() {
    static Listing instance;
    return instance;
}

// A relative path of plain names: no leading slash, no empty, "." or ".." part.
bool isSafeRelative(const std::string& path) {
    if (path.empty() || path.front() == '/' || path.back() == '/') {
        return false;
    }
    // getline yields an empty part for "a//b" but none after the slash of "a/", which is why the
    // trailing slash is tested separately above.
    std::stringstream parts(path);
    std::string part;
    while (std::getline(parts, part, '/')) {
        if (part.empty() || part == "." || part == "..") {
            return false;
        }
    }
    return true;
}

// Gives -1 for a missing path and also for anything that is not a regular file, such as a folder.
long long sizeOf(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) ? static_cast<long long>(st.st_size) : -1;
}

// Writes the bytes beside the file and renames them over it, so a reader never sees half of them.
bool writeInPlace(const std::string& path, const std::string& bytes, std::string& error) {
    const std::string temp = path + ".fetching";
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        error = "cannot write " + temp + ": " + std::strerror(errno);
        return false;
    }
    size_t done = 0;
    // write may take only part of the bytes, so the loop goes on from done; a call interrupted by
    // a signal is simply repeated.
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            error = "cannot write " + temp + ": " + std::strerror(errno);
            ::close(fd);
            ::unlink(temp.c_str());
            return false;
        }
        done += static_cast<size_t>(n);
    }
    // Closed before the rename because close can still report a failed write, and then the old
    // file must stay as it is.
    if (::close(fd) != 0 || ::rename(temp.c_str(), path.c_str()) != 0) {
        error = "cannot put " + path + " in place: " + std::strerror(errno);
        ::unlink(temp.c_str());
        return false;
    }
    return true;
}

// The answer of fetchAsync's request, on the main thread: put in place (unless a blocking read did so meanwhile, or
// is doing it now with the same bytes), then told to everyone who asked.
void takeAnswer(const std::string& fullPath, const std::string& relative, long long size, bool ok,
                const std::string& bytes, std::string why) {
    if (ok && static_cast<long long>(bytes.size()) != size) {
        ok = false;
        why = "the site sent " + std::to_string(bytes.size()) + " bytes, the listing says " + std::to_string(size);
    }
    Listing& l = listing();
    std::unique_lock<std::mutex> lock(l.mutex);
    // When a blocking read has already filled the file, its entry is gone and nothing is written.
    // Otherwise the inFlight mark makes ensure for this path wait while the write runs without the
    // lock.
    if (ok && l.pending.count(fullPath) != 0 && l.inFlight.count(fullPath) == 0) {
        l.inFlight.insert(fullPath);
        lock.unlock();
        ok = writeInPlace(fullPath, bytes, why);
        lock.lock();
        l.inFlight.erase(fullPath);
        if (ok) {
            l.pending.erase(fullPath);
        }
    }
    // Taken out and erased under the lock, so a fetchAsync that comes later starts a new request
    // instead of joining a list that has already been answered.
    std::vector<std::function<void(bool)>> waiting = std::move(l.asking[fullPath]);
    l.asking.erase(fullPath);
    lock.unlock();
    l.fetched.notify_all();
    if (!ok) {
        logError(kTag, "%s cannot be fetched: %s", relative.c_str(), why.c_str());
    }
    // Runs without the lock, since a callback may call back into this class and the mutex is not
    // recursive.
    for (const std::function<void(bool)>& done : waiting) {
        if (done) {
            done(ok);
        }
    }
}

}  // namespace

int OnDemandFiles::install(const std::string& root, Fetcher fetcher, AsyncFetcher asyncFetcher) {
    const std::string base = root.empty() || root.back() == '/' ? root : root + "/";
    std::ifstream in(base + kListing);
    if (!in) {
        return 0;
    }
    std::map<std::string, std::pair<std::string, long long>> pending;
    int listed = 0;
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        ++number;
        if (line.empty()) {
            continue;
        }
        // The last blank splits the line, so a path may hold blanks itself: "img/a b.png 120"
        // gives "img/a b.png" and 120.
        const size_t blank = line.rfind(' ');
        char* end = nullptr;
        const long long size = blank == std::string::npos ? -1 : std::strtoll(line.c_str() + blank + 1, &end, 10);
        const std::string relative = blank == std::string::npos ? line : line.substr(0, blank);
        // A line without a blank has size -1, and text after the digits leaves end short of the
        // terminator; both are skipped and not counted.
        if (size < 0 || end == nullptr || *end != '\0' || !isSafeRelative(relative)) {
            logError(kTag, "%s%s line %d is not \"<relative path> <size>\": skipped", base.c_str(), kListing, number);
            continue;
        }
        ++listed;
        const std::string full = base + relative;
        const long long present = sizeOf(full);
        if (present == size && size > 0) {
            continue;  // already there (a folder that holds the real files)
        }
        std::error_code ec;
        std::filesystem::create_directories(std::filesystem::path(full).parent_path(), ec);
        // A file present with another size is left untouched but still becomes pending; the fetch
        // replaces it later.
        if (present < 0) {
            const int fd = ::open(full.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
            if (fd < 0) {
                logError(kTag, "cannot make a stand-in for %s: %s", full.c_str(), std::strerror(errno));
                continue;
            }
            ::close(fd);
        }
        pending[full] = {relative, size};
    }
    // The table is built without the lock and published together with its fetchers, so other
    // threads see either the old listing or the whole new one.
    Listing& l = listing();
    std::lock_guard<std::mutex> lock(l.mutex);
    l.fetcher = std::move(fetcher);
    l.asyncFetcher = std::move(asyncFetcher);
    l.pending = std::move(pending);
    return listed;
}

void OnDemandFiles::uninstall() {
    Listing& l = listing();
    std::lock_guard<std::mutex> lock(l.mutex);
    l.pending.clear();
    l.fetcher = nullptr;
    l.asyncFetcher = nullptr;
}

long long OnDemandFiles::pendingSize(const std::string& fullPath) {
    Listing& l = listing();
    std::lock_guard<std::mutex> lock(l.mutex);
    const auto it = l.pending.find(fullPath);
    return it != l.pending.end() ? it->second.second : -1;
}

bool OnDemandFiles::ensure(const std::string& fullPath, std::string* error) {
    Listing& l = listing();
    std::unique_lock<std::mutex> lock(l.mutex);
    if (l.pending.empty()) {
        return true;
    }
    // Another thread fetching the same file: its result is this one's.
    l.fetched.wait(lock, [&] { return l.inFlight.count(fullPath) == 0; });
    // Looked up after the wait, because the other fetch may have erased the entry. If that fetch
    // failed, the entry is still there and this call tries for itself.
    const auto it = l.pending.find(fullPath);
    if (it == l.pending.end()) {
        return true;
    }
    // Copied before unlocking: uninstall or a new install may remove the entry while the fetch
    // runs.
    const std::string relative = it->second.first;
    const long long size = it->second.second;
    const Fetcher fetcher = l.fetcher;
    // Threads that want the same file now wait, while the released lock lets other files be
    // fetched at the same time.
    l.inFlight.insert(fullPath);
    lock.unlock();

    std::string bytes;
    std::string why;
    bool ok = fetcher ? fetcher(relative, bytes, why) : (why = "nothing to fetch it with", false);
    if (ok && static_cast<long long>(bytes.size()) != size) {
        ok = false;
        why = "the site sent " + std::to_string(bytes.size()) + " bytes, the listing says " + std::to_string(size);
    }
    ok = ok && writeInPlace(fullPath, bytes, why);

    lock.lock();
    l.inFlight.erase(fullPath);
    if (ok) {
        l.pending.erase(fullPath);
    }
    lock.unlock();
    // Wakes the waiters after a failure too, as they would otherwise sleep on; each checks its own
    // path again.
    l.fetched.notify_all();
    if (!ok) {
        logError(kTag, "%s cannot be fetched: %s", relative.c_str(), why.c_str());
        if (error != nullptr) {
            *error = why;
        }
    }
    return ok;
}

void OnDemandFiles::fetchAsync(const std::string& fullPath, std::function<void(bool ready)> done) {
    Listing& l = listing();
    std::unique_lock<std::mutex> lock(l.mutex);
    const auto it = l.pending.find(fullPath);
    if (it == l.pending.end() || !l.asyncFetcher) {
        const bool listed = it != l.pending.end();
        // ensure locks the same mutex, so it must be free before the call.
        lock.unlock();
        // A listed file without an asynchronous fetcher is fetched right here and blocks the
        // caller.
        const bool ready = !listed || ensure(fullPath);
        MainThread::post([done = std::move(done), ready] {
            if (done) {
                done(ready);
            }
        });
        return;
    }
    std::vector<std::function<void(bool)>>& waiting = l.asking[fullPath];
    waiting.push_back(std::move(done));
    // The first caller finds a size of 1 and starts the request; later ones only leave their
    // callback for takeAnswer.
    if (waiting.size() > 1) {
        return;  // asked already: this answer is that one's
    }
    const std::string relative = it->second.first;
    const long long size = it->second.second;
    const AsyncFetcher fetcher = l.asyncFetcher;
    // Released first because a fetcher that answers at once would enter takeAnswer, which takes
    // this mutex.
    lock.unlock();
    fetcher(relative, [fullPath, relative, size](bool ok, std::string bytes, std::string why) {
        takeAnswer(fullPath, relative, size, ok, bytes, why);
    });
}

}  // namespace engine
