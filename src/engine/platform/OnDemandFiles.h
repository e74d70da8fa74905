#pragma once

#include <functional>
#include <string>

namespace engine {

/// Resource files that are fetched when they are first read instead of coming with the start-up download: the
/// browser build leaves the catalogue's images out of its packed resources and lists them in "ondemand.txt" at the
/// resource root, one "<relative path> <size in bytes>" per line. Installing the listing makes an empty stand-in for
/// every listed file that is not there, so that searches, existence checks and folder listings find it;
/// FileUtils::readFile asks ensure() first, which fetches a stand-in's bytes (on the calling thread, so a worker
/// thread's read waits on the worker) and writes them in its place. A failed fetch leaves the stand-in for the next
/// read. On the desktop there is no listing and nothing to do. Thread-safe.
class OnDemandFiles {
public:
    /// Fetches `relativePath` (as listed) into `bytes`; false with a reason otherwise.
    using Fetcher = std::function<bool(const std::string& relativePath, std::string& bytes, std::string& error)>;

    /// A fetch that answers later: `answer` runs once, on the main thread, with the bytes or a reason.
    using Answer = std::function<void(bool ok, std::string bytes, std::string error)>;
    using AsyncFetcher = std::function<void(const std::string& relativePath, Answer answer)>;

    /// Reads `<root>/ondemand.txt` when there is one and makes the stand-ins; returns how many files are listed (0
    /// without a listing). Lines that are not a safe relative path and a size are skipped with an error line.
    /// `asyncFetcher` serves fetchAsync (without one, fetchAsync fetches in place).
    static int install(const std::string& root, Fetcher fetcher, AsyncFetcher asyncFetcher = nullptr);
    /// Forgets the listing (the stand-ins stay).
    static void uninstall();

    /// Before `fullPath` is read: a stand-in is fetched and filled in now. True when the file is ready (also for any
    /// file that is not listed); false with a reason when the fetch or the write failed.
    static bool ensure(const std::string& fullPath, std::string* error = nullptr);
    /// Main thread: makes the file ready without waiting for the network (the page's main thread, running work
    /// in steps, must not). `done` runs on the main thread once, with whether the file is ready: from the
    /// run-on-main-thread queue when nothing had to be fetched, else when the answer comes. Asks for one file
    /// while its fetch is under way share that fetch; a blocking read meanwhile (ensure) fetches on its own.
    static void fetchAsync(const std::string& fullPath, std::function<void(bool ready)> done);
    /// The listed size of a stand-in not fetched yet, else -1.
    static long long pendingSize(const std::string& fullPath);

    /// The page's own fetcher: a blocking GET of "<base><relative path>" from the site the page came from. On the
    /// desktop it fails.
    static Fetcher siteFetcher(const std::string& base);
    /// The same without blocking: the browser's asynchronous request, answered on the page's main thread. On the
    /// desktop it fails.
    static AsyncFetcher siteAsyncFetcher(const std::string& base);
};

}  // namespace engine
