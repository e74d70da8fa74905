/*
 * Runs HTTP transfers through libcurl on one worker thread and hands the results to the main
 * thread. An asynchronous call copies its arguments, goes through startWorker(), does the blocking
 * curl work on the worker and posts the outcome back. The posted closures hold the object weakly,
 * so it must be owned by a shared_ptr, and a result for a downloader that is gone is dropped.
 * cancel_ is the shared stop signal: the destructor sets it, curl's callbacks poll it, and the
 * join that follows lets the worker use this until it ends.
 */
#include "network/MyDownloader.h"

#include <curl/curl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "engine/base/Log.h"
#include "engine/platform/MainThread.h"

namespace network {

namespace {

constexpr const char* kTag = "MyDownloader";

void initCurlOnce() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

bool isHttps(const std::string& url) {
    return url.size() > 8 && strncasecmp(url.c_str(), "https://", 8) == 0;
}

}  // namespace

// What one download's worker owns: the open file and the values copied for it.
struct MyDownloader::Transfer {
    // A strong reference here could be the last one, released on the worker; the destructor would
    // then run there and try to join its own thread.
    std::weak_ptr<MyDownloader> owner;
    // Lets curl's callback, which gets a raw pointer, obtain a shared one for the main thread. A
    // strong reference to itself would keep the transfer from being freed.
    std::weak_ptr<Transfer> self;
    const std::atomic<bool>* cancel = nullptr;
    ProgressData progress;
    std::string tempPath;
    FILE* file = nullptr;
    std::int64_t offset = 0;
    std::int64_t maxFileSize = 0;
    // Tells a stop at the size limit from a failed disk write, as libcurl reports both as a write
    // error.
    bool tooLarge = false;
    // The newest progress figures; a main-thread delivery is queued only when none is waiting.
    std::atomic<double> total{0};
    std::atomic<double> now{0};
    std::atomic<bool> progressQueued{false};
    double lastNow = -1;
};

MyDownloader::MyDownloader() {
    initCurlOnce();
}

MyDownloader::~MyDownloader() {
    // The flag must be set before the join, which would otherwise wait for the whole transfer to
    // run its course.
    cancel_ = true;
    if (worker_.joinable()) {
        worker_.join();
    }
}

void MyDownloader::applyCommonOptions(void* handle, const std::string& url) const {
    CURL* curl = static_cast<CURL*>(handle);
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(curl, CURLOPT_MAXREDIRS, 5L);
    // An error page must never be taken for (or appended to) the package.
    curl_easy_setopt(curl, CURLOPT_FAILONERROR, 1L);
    if (connectionTimeout_ > 0) {
        curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, static_cast<long>(connectionTimeout_));
    }
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, lowSpeedBytes_);
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, lowSpeedSeconds_);
    if (isHttps(url)) {
        curl_easy_setopt(curl, CURLOPT_SSLVERSION, static_cast<long>(CURL_SSLVERSION_TLSv1_2));
    }
    // Certificates and host names are always verified (also after a redirect to https).
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    // Called about once a second also while nothing arrives: a downloader that goes stops the transfer here
    // instead of waiting for the server or a timeout. A resumable download installs its own, which checks too.
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, const_cast<std::atomic<bool>*>(&cancel_));
    curl_easy_setopt(
        curl, CURLOPT_XFERINFOFUNCTION, +[](void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
            return static_cast<const std::atomic<bool>*>(user)->load() ? 1 : 0;
        });
}

// Asks for the headers alone and reads the announced length. The result is -1 after a failed
// request and also when the server names no length, so callers cannot tell the two apart.
std::int64_t MyDownloader::getContentSize(const std::string& url) const {
    CURL* curl = curl_easy_init();
    if (!curl) {
        return -1;
    }
    applyCommonOptions(curl, url);
    curl_easy_setopt(curl, CURLOPT_NOBODY, 1L);
    // A header-only answer that takes longer than this is as good as none.
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, static_cast<long>(connectionTimeout_ > 0 ? connectionTimeout_ + 30 : 60));
    curl_off_t length = -1;
    CURLcode rc = curl_easy_perform(curl);
    if (rc == CURLE_OK) {
        curl_easy_getinfo(curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
    } else {
        engine::logError(kTag, "size of %s unknown: %s", url.c_str(), curl_easy_strerror(rc));
    }
    curl_easy_cleanup(curl);
    return length >= 0 ? static_cast<std::int64_t>(length) : -1;
}

// There is one worker at a time: a call made while a transfer runs blocks until that one ends.
// busy_ is set before the thread exists, so there is no gap in which it reads false, and it is
// cleared only after work() has returned.
void MyDownloader::startWorker(std::function<void()> work) {
    if (worker_.joinable()) {
        worker_.join();  // the previous job has delivered its result and is ending
    }
    busy_ = true;
    worker_ = std::thread([this, work = std::move(work)] {
        work();
        busy_ = false;
    });
}

void MyDownloader::getContentSizeAsync(const std::string& url, std::function<void(std::int64_t)> callback) {
    std::weak_ptr<MyDownloader> self = weak_from_this();
    startWorker([this, self, url, callback = std::move(callback)] {
        std::int64_t size = getContentSize(url);
        if (cancel_) {
            return;
        }
        // The callback may start the next transfer, as the one of MyAssetsManager does, and
        // startWorker() then waits for this thread, which has only its ending left.
        engine::MainThread::post([self, size, callback] {
            if (!self.expired() && callback) {
                callback(size);
            }
        });
    });
}

// Fetches a whole file in one go, without resuming. The data goes to ".temp" and takes the final
// name by a rename at the end, so path does not hold a half-written file.
bool MyDownloader::download(const std::string& url, const std::string& path, std::string& error) const {
    std::string temp = path + ".temp";
    FILE* file = std::fopen(temp.c_str(), "wb");
    if (!file) {
        error = "Can not create file " + temp + ": errno " + std::to_string(errno);
        return false;
    }
    CURL* curl = curl_easy_init();
    CURLcode rc = CURLE_FAILED_INIT;
    if (curl) {
        applyCommonOptions(curl, url);
        curl_easy_setopt(curl, CURLOPT_WRITEDATA, file);  // the library's default writer appends to the file
        rc = curl_easy_perform(curl);
        curl_easy_cleanup(curl);
    }
    // fclose flushes the last buffered bytes, so a full disk may show only here.
    bool written = std::fclose(file) == 0;
    // The rename stands last in the chain, so it runs only when the transfer, the write and the
    // cancel check have all passed.
    if (rc != CURLE_OK || !written || cancel_ || ::rename(temp.c_str(), path.c_str()) != 0) {
        ::unlink(temp.c_str());
        error = "download of " + url + " failed: " + (rc != CURLE_OK ? curl_easy_strerror(rc) : "cannot write " + path);
        return false;
    }
    return true;
}

void MyDownloader::downloadAsync(const std::string& url, const std::string& path) {
    std::weak_ptr<MyDownloader> self = weak_from_this();
    startWorker([this, self, url, path] {
        std::string error;
        bool ok = download(url, path, error);
        if (cancel_) {
            return;
        }
        // Without a slash find_last_of gives npos, and npos + 1 wraps to 0, so the whole path
        // becomes the name.
        std::string name = path.substr(path.find_last_of('/') + 1);
        if (!ok) {
            notifyError(ErrorCode::CURL_EASY_ERROR, error, name);
            return;
        }
        engine::MainThread::post([self, url, path, name] {
            if (auto downloader = self.lock(); downloader && downloader->onSuccess_) {
                downloader->onSuccess_(url, path, name);
            }
        });
    });
}

void MyDownloader::downLoadFileAsync(const std::string& url, const std::string& storagePath,
                                     const std::string& fileName, bool resume) {
    auto transfer = std::make_shared<Transfer>();
    if (!prepareDownload(url, storagePath + fileName, fileName, resume, transfer->file, transfer->progress)) {
        return;
    }
    transfer->owner = weak_from_this();
    transfer->self = transfer;
    transfer->cancel = &cancel_;
    transfer->tempPath = storagePath + fileName + ".temp";
    transfer->maxFileSize = maxFileSize_;
    startWorker([this, transfer] { downLoadFile(transfer); });
}

namespace {

// The write callback for curl: returning fewer bytes than were handed over makes libcurl abort.
// With a limit of 1000, 400 bytes on disk at the start and 590 received since, a block of 20 would
// reach 1010 and is refused whole, while a block of 10 just fits.
size_t writeToFile(char* data, size_t size, size_t count, void* user) {
    auto* t = static_cast<MyDownloader::Transfer*>(user);
    size_t n = size * count;
    if (*t->cancel) {
        return 0;
    }
    if (t->maxFileSize > 0 &&
        t->offset + static_cast<std::int64_t>(t->progress.downloaded) + static_cast<std::int64_t>(n) > t->maxFileSize) {
        t->tooLarge = true;
        return 0;
    }
    size_t written = std::fwrite(data, 1, n, t->file);
    t->progress.downloaded += static_cast<double>(written);
    return written;
}

}  // namespace

void MyDownloader::downLoadFile(std::shared_ptr<Transfer> transfer) {
    Transfer& t = *transfer;
    struct stat st {};
    t.offset = ::fstat(fileno(t.file), &st) == 0 ? static_cast<std::int64_t>(st.st_size) : 0;

    CURL* curl = curl_easy_init();
    CURLcode rc = CURLE_FAILED_INIT;
    char errorText[CURL_ERROR_SIZE] = {0};
    if (curl) {
        applyCommonOptions(curl, t.progress.url);
        curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errorText);
        curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, writeToFile);
        curl_easy_setopt(curl, CURLOPT_WRITEDATA, &t);
        // A server that ignores the range makes curl fail with CURLE_RANGE_ERROR, handled below,
        // instead of sending the file from its start into the existing part.
        if (t.offset > 0) {
            curl_easy_setopt(curl, CURLOPT_RESUME_FROM_LARGE, static_cast<curl_off_t>(t.offset));
        }
        // These replace the callback and the data set by applyCommonOptions(), so they must follow
        // that call.
        curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
        curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &t);
        curl_easy_setopt(
            curl, CURLOPT_XFERINFOFUNCTION, +[](void* user, curl_off_t total, curl_off_t now, curl_off_t, curl_off_t) {
                auto* tr = static_cast<Transfer*>(user);
                if (*tr->cancel) {
                    return 1;  // the downloader is going: stop at once
                }
                if (static_cast<double>(now) == tr->lastNow) {
                    return 0;
                }
                tr->lastNow = static_cast<double>(now);
                tr->total = static_cast<double>(total);
                tr->now = static_cast<double>(now);
                if (!tr->progressQueued.exchange(true)) {
                    // The figures are read when the delivery runs, so a slow main thread gets one call, not a queue.
                    engine::MainThread::post([owner = tr->owner, keep = tr->self.lock()] {
                        auto downloader = owner.lock();
                        if (!downloader || !keep) {
                            return;
                        }
                        // Cleared before the figures are read: a change that arrives during the
                        // callback then queues a new delivery instead of being lost.
                        keep->progressQueued = false;
                        if (downloader->onProgress_) {
                            downloader->onProgress_(keep->total, keep->now, keep->progress.url,
                                                    keep->progress.customId);
                        }
                    });
                }
                return 0;
            });
        rc = curl_easy_perform(curl);
        curl_easy_cleanup(curl);
    }
    // Closing comes before the result is posted, because the main thread measures and renames the
    // file once it hears of success.
    std::fclose(t.file);
    t.file = nullptr;
    if (*t.cancel) {
        return;
    }
    std::string url = t.progress.url;
    std::string customId = t.progress.customId;
    std::string path = t.progress.path;
    if (rc == CURLE_OK) {
        engine::MainThread::post([owner = t.owner, url, path, customId] {
            if (auto downloader = owner.lock(); downloader && downloader->onSuccess_) {
                downloader->onSuccess_(url, path + customId, customId);
            }
        });
        return;
    }
    std::string why = errorText[0] ? errorText : curl_easy_strerror(rc);
    if (t.tooLarge) {
        why = "the download grew past the announced size";
    }
    struct stat left {};
    bool empty = ::stat(t.tempPath.c_str(), &left) == 0 && left.st_size == 0;
    // After other failures, such as a connection lost at byte 400, the part stays and the next
    // attempt can resume there.
    if (t.tooLarge || rc == CURLE_RANGE_ERROR || empty) {
        // Nothing worth resuming (or cannot be resumed): the next attempt starts from the beginning.
        ::unlink(t.tempPath.c_str());
    }
    // A transfer given up for being too slow ends with the same curl code as a connection timeout,
    // so both become TIME_OUT.
    ErrorCode code = rc == CURLE_OPERATION_TIMEDOUT ? ErrorCode::TIME_OUT : ErrorCode::NETWORK;
    notifyError(code, "download of " + url + " failed: " + why, customId, static_cast<int>(rc));
}

}  // namespace network
