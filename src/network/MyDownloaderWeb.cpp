// The browser's downloader: the browser's fetch carries each transfer on the page's main thread, so a transfer can
// be cut off at once (by closing it) and needs no worker. The results reach the callbacks through the
// run-on-main-thread queue as on the desktop. A transfer started while another runs waits for it, like the desktop's
// worker. The browser keeps the body in memory until it is complete, so a download is written to its ".temp" file at
// the end (appended after an accepted byte range), and an answer larger than the bound is refused then. The browser
// has no connect timeout of its own: a transfer that stays below the low-speed limit for its time is abandoned.
#include <emscripten/emscripten.h>
#include <emscripten/fetch.h>
#include <emscripten/threading.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <deque>
#include <vector>

#include "engine/base/Log.h"
#include "engine/platform/MainThread.h"
#include "network/MyDownloader.h"

namespace network {

namespace {

constexpr const char* kTag = "MyDownloader";

// The size a HEAD answer announces in its headers, or -1.
std::int64_t contentLengthOf(emscripten_fetch_t* fetch) {
    const size_t length = emscripten_fetch_get_response_headers_length(fetch);
    std::string text(length + 1, '\0');
    emscripten_fetch_get_response_headers(fetch, text.data(), text.size());
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos) {
            end = text.size();
        }
        const std::string line = text.substr(at, end - at);
        at = end + 1;
        if (line.size() > 15 && strncasecmp(line.c_str(), "content-length:", 15) == 0) {
            const long long value = std::strtoll(line.c_str() + 15, nullptr, 10);
            return value >= 0 ? static_cast<std::int64_t>(value) : -1;
        }
    }
    return -1;
}

bool answered(const emscripten_fetch_t* fetch) {
    return fetch != nullptr && fetch->status >= 200 && fetch->status < 300;
}

std::string whyFailed(const emscripten_fetch_t* fetch, bool stalled) {
    if (stalled) {
        return "the server sent too little for too long";
    }
    if (fetch == nullptr) {
        return "the browser refused the request";
    }
    if (fetch->status == 0) {
        return "no answer";
    }
    return "HTTP " + std::to_string(fetch->status) + (fetch->statusText[0] != '\0' ? " " : "") + fetch->statusText;
}

}  // namespace

// One transfer in the browser: its request, its low-speed watch and what it reports to.
struct MyDownloader::Transfer {
    std::weak_ptr<WebState> state;
    std::string method = "GET";
    std::string url;
    std::vector<std::string> headers;  // name, value, name, value...
    std::vector<const char*> headerPointers;
    emscripten_fetch_t* fetch = nullptr;
    FILE* file = nullptr;  // a download's ".temp", closed with the transfer at the latest
    long watchdog = 0;
    long lowSpeedBytes = 0;
    long lowSpeedSeconds = 0;
    double windowStart = 0;
    double windowBytes = 0;
    double bytes = 0;
    bool stalled = false;
    // On the main thread with the finished fetch (closed afterwards), or with nullptr when the browser refused it or
    // the low-speed watch cut it off (then `stalled` is set).
    std::function<void(Transfer& transfer, emscripten_fetch_t* fetch)> done;
    std::function<void(double total, double now)> progress;

    Transfer() = default;
    Transfer(const Transfer&) = delete;
    Transfer& operator=(const Transfer&) = delete;
    ~Transfer() {
        if (file != nullptr) {
            std::fclose(file);
        }
    }
};

struct MyDownloader::WebState {
    std::atomic<bool>* busy = nullptr;
    std::shared_ptr<Transfer> current;
    std::deque<std::shared_ptr<Transfer>> waiting;
};

namespace {

using Transfer = MyDownloader::Transfer;
using WebState = MyDownloader::WebState;

void startNext(const std::shared_ptr<WebState>& state);

void stopWatchdog(Transfer& t) {
    if (t.watchdog != 0) {
        emscripten_clear_interval(t.watchdog);
        t.watchdog = 0;
    }
}

// Ends the state's current transfer: its result, then the next one.
void finish(Transfer& t, emscripten_fetch_t* fetch) {
    stopWatchdog(t);
    t.fetch = nullptr;
    const std::shared_ptr<WebState> state = t.state.lock();
    if (!state || state->current.get() != &t) {
        return;
    }
    const std::shared_ptr<Transfer> keep = std::move(state->current);
    keep->done(*keep, fetch);
    if (fetch != nullptr) {
        emscripten_fetch_close(fetch);
    }
    startNext(state);
}

void watch(void* user) {
    auto* t = static_cast<Transfer*>(user);
    const double now = emscripten_get_now();
    const double seconds = (now - t->windowStart) / 1000.0;
    if (t->lowSpeedSeconds <= 0 || seconds < static_cast<double>(t->lowSpeedSeconds)) {
        return;
    }
    if ((t->bytes - t->windowBytes) / seconds >= static_cast<double>(t->lowSpeedBytes)) {
        t->windowStart = now;
        t->windowBytes = t->bytes;
        return;
    }
    t->stalled = true;
    if (t->fetch != nullptr) {
        emscripten_fetch_close(t->fetch);  // aborts without calling back
    }
    finish(*t, nullptr);
}

void startNext(const std::shared_ptr<WebState>& state) {
    if (state->current != nullptr) {
        return;
    }
    if (state->waiting.empty()) {
        *state->busy = false;
        return;
    }
    *state->busy = true;
    const std::shared_ptr<Transfer> t = state->waiting.front();
    state->waiting.pop_front();
    state->current = t;

    emscripten_fetch_attr_t attr;
    emscripten_fetch_attr_init(&attr);
    std::strcpy(attr.requestMethod, t->method.c_str());
    attr.attributes = EMSCRIPTEN_FETCH_LOAD_TO_MEMORY;
    t->headerPointers.clear();
    for (const std::string& s : t->headers) {
        t->headerPointers.push_back(s.c_str());
    }
    t->headerPointers.push_back(nullptr);
    attr.requestHeaders = t->headerPointers.data();
    // The transfer stays in the state until it ends or the downloader closes it, so a plain pointer will do.
    attr.userData = t.get();
    attr.onsuccess = [](emscripten_fetch_t* fetch) { finish(*static_cast<Transfer*>(fetch->userData), fetch); };
    attr.onerror = attr.onsuccess;
    attr.onprogress = [](emscripten_fetch_t* fetch) {
        auto* transfer = static_cast<Transfer*>(fetch->userData);
        transfer->bytes = static_cast<double>(fetch->dataOffset + fetch->numBytes);
        if (transfer->progress) {
            transfer->progress(static_cast<double>(fetch->totalBytes), transfer->bytes);
        }
    };
    t->windowStart = emscripten_get_now();
    t->fetch = emscripten_fetch(&attr, t->url.c_str());
    if (t->fetch == nullptr) {
        finish(*t, nullptr);
        return;
    }
    t->watchdog = emscripten_set_interval(watch, 1000.0, t.get());
}

}  // namespace

MyDownloader::MyDownloader() : web_(std::make_shared<WebState>()) {
    web_->busy = &busy_;
}

MyDownloader::~MyDownloader() {
    cancel_ = true;
    web_->waiting.clear();
    if (const std::shared_ptr<Transfer> t = std::move(web_->current)) {
        stopWatchdog(*t);
        if (t->fetch != nullptr) {
            emscripten_fetch_close(t->fetch);  // aborts without calling back
        }
    }
}

std::int64_t MyDownloader::getContentSize(const std::string& url) const {
    // A synchronous fetch is allowed on a worker thread only; the page's main thread must not wait.
    if (emscripten_is_main_browser_thread()) {
        engine::logError(kTag, "size of %s unknown: the page's main thread cannot wait for an answer", url.c_str());
        return -1;
    }
    emscripten_fetch_attr_t attr;
    emscripten_fetch_attr_init(&attr);
    std::strcpy(attr.requestMethod, "HEAD");
    attr.attributes = EMSCRIPTEN_FETCH_SYNCHRONOUS;
    attr.timeoutMSecs = static_cast<unsigned long>((connectionTimeout_ > 0 ? connectionTimeout_ + 30 : 60) * 1000);
    emscripten_fetch_t* fetch = emscripten_fetch(&attr, url.c_str());
    const std::int64_t size = answered(fetch) ? contentLengthOf(fetch) : -1;
    if (size < 0) {
        engine::logError(kTag, "size of %s unknown: %s", url.c_str(), whyFailed(fetch, false).c_str());
    }
    if (fetch != nullptr) {
        emscripten_fetch_close(fetch);
    }
    return size;
}

bool MyDownloader::download(const std::string& url, const std::string& path, std::string& error) const {
    if (emscripten_is_main_browser_thread()) {
        error = "download of " + url + " failed: the page's main thread cannot wait for an answer";
        return false;
    }
    emscripten_fetch_attr_t attr;
    emscripten_fetch_attr_init(&attr);
    std::strcpy(attr.requestMethod, "GET");
    attr.attributes = EMSCRIPTEN_FETCH_SYNCHRONOUS | EMSCRIPTEN_FETCH_LOAD_TO_MEMORY;
    emscripten_fetch_t* fetch = emscripten_fetch(&attr, url.c_str());
    bool ok = answered(fetch);
    if (!ok) {
        error = "download of " + url + " failed: " + whyFailed(fetch, false);
    } else {
        const std::string temp = path + ".temp";
        FILE* file = std::fopen(temp.c_str(), "wb");
        const auto size = static_cast<size_t>(fetch->numBytes);
        ok = file != nullptr && std::fwrite(fetch->data, 1, size, file) == size;
        ok = file != nullptr && std::fclose(file) == 0 && ok && ::rename(temp.c_str(), path.c_str()) == 0;
        if (!ok) {
            ::unlink(temp.c_str());
            error = "download of " + url + " failed: cannot write " + path;
        }
    }
    if (fetch != nullptr) {
        emscripten_fetch_close(fetch);
    }
    return ok;
}

void MyDownloader::getContentSizeAsync(const std::string& url, std::function<void(std::int64_t)> callback) {
    auto t = std::make_shared<Transfer>();
    t->state = web_;
    t->method = "HEAD";
    t->url = url;
    t->lowSpeedSeconds = connectionTimeout_ > 0 ? connectionTimeout_ + 30 : 60;
    t->done = [self = weak_from_this(), url, callback = std::move(callback)](Transfer& tr, emscripten_fetch_t* fetch) {
        const std::int64_t size = answered(fetch) ? contentLengthOf(fetch) : -1;
        if (size < 0) {
            engine::logError(kTag, "size of %s unknown: %s", url.c_str(), whyFailed(fetch, tr.stalled).c_str());
        }
        engine::MainThread::post([self, size, callback] {
            if (!self.expired() && callback) {
                callback(size);
            }
        });
    };
    web_->waiting.push_back(std::move(t));
    startNext(web_);
}

void MyDownloader::downloadAsync(const std::string& url, const std::string& path) {
    auto t = std::make_shared<Transfer>();
    t->state = web_;
    t->url = url;
    t->lowSpeedBytes = lowSpeedBytes_;
    t->lowSpeedSeconds = lowSpeedSeconds_;
    t->done = [this, self = weak_from_this(), url, path](Transfer& tr, emscripten_fetch_t* fetch) {
        const std::string name = path.substr(path.find_last_of('/') + 1);
        if (!answered(fetch)) {
            notifyError(ErrorCode::CURL_EASY_ERROR, "download of " + url + " failed: " + whyFailed(fetch, tr.stalled),
                        name);
            return;
        }
        const std::string temp = path + ".temp";
        FILE* file = std::fopen(temp.c_str(), "wb");
        const auto size = static_cast<size_t>(fetch->numBytes);
        bool ok = file != nullptr && std::fwrite(fetch->data, 1, size, file) == size;
        ok = file != nullptr && std::fclose(file) == 0 && ok && ::rename(temp.c_str(), path.c_str()) == 0;
        if (!ok) {
            ::unlink(temp.c_str());
            notifyError(ErrorCode::CURL_EASY_ERROR, "download of " + url + " failed: cannot write " + path, name);
            return;
        }
        engine::MainThread::post([self, url, path, name] {
            if (auto downloader = self.lock(); downloader && downloader->onSuccess_) {
                downloader->onSuccess_(url, path, name);
            }
        });
    };
    web_->waiting.push_back(std::move(t));
    startNext(web_);
}

void MyDownloader::downLoadFileAsync(const std::string& url, const std::string& storagePath,
                                     const std::string& fileName, bool resume) {
    FILE* file = nullptr;
    ProgressData progress;
    if (!prepareDownload(url, storagePath + fileName, fileName, resume, file, progress)) {
        return;
    }
    struct stat st {};
    std::int64_t offset = ::fstat(fileno(file), &st) == 0 ? static_cast<std::int64_t>(st.st_size) : 0;
    auto t = std::make_shared<Transfer>();
    t->state = web_;
    t->url = url;
    t->file = file;
    t->lowSpeedBytes = lowSpeedBytes_;
    t->lowSpeedSeconds = lowSpeedSeconds_;
    if (offset > 0) {
        t->headers = {"Range", "bytes=" + std::to_string(offset) + "-"};
    }
    // The newest figures; a main-thread delivery is queued only when none is waiting.
    auto figures = std::make_shared<std::pair<double, double>>(0.0, 0.0);
    auto queued = std::make_shared<bool>(false);
    t->progress = [self = weak_from_this(), url, fileName, figures, queued](double total, double now) {
        *figures = {total, now};
        if (*queued) {
            return;
        }
        *queued = true;
        engine::MainThread::post([self, url, fileName, figures, queued] {
            *queued = false;
            if (auto downloader = self.lock(); downloader && downloader->onProgress_) {
                downloader->onProgress_(figures->first, figures->second, url, fileName);
            }
        });
    };
    const std::string temp = storagePath + fileName + ".temp";
    const std::int64_t maxFileSize = maxFileSize_;
    t->done = [this, self = weak_from_this(), url, storagePath, fileName, temp, offset, maxFileSize](
                  Transfer& tr, emscripten_fetch_t* fetch) mutable {
        FILE* file = tr.file;
        tr.file = nullptr;
        const int status = fetch != nullptr ? fetch->status : 0;
        // A server that ignores the byte range sends the whole file: it replaces what was there.
        const bool whole = status == 200;
        if (answered(fetch) && whole && offset > 0) {
            std::fclose(file);
            file = std::fopen(temp.c_str(), "wb");
            offset = 0;
        }
        const auto size = static_cast<std::int64_t>(fetch != nullptr ? fetch->numBytes : 0);
        const bool tooLarge = maxFileSize > 0 && offset + size > maxFileSize;
        bool ok = answered(fetch) && !tooLarge && file != nullptr;
        if (ok && size > 0) {
            ok = std::fwrite(fetch->data, 1, static_cast<size_t>(size), file) == static_cast<size_t>(size);
        }
        ok = (file == nullptr || std::fclose(file) == 0) && ok;
        if (ok) {
            engine::MainThread::post([self, url, path = storagePath + fileName, fileName] {
                if (auto downloader = self.lock(); downloader && downloader->onSuccess_) {
                    downloader->onSuccess_(url, path, fileName);
                }
            });
            return;
        }
        std::string why = answered(fetch) ? "cannot write " + temp : whyFailed(fetch, tr.stalled);
        if (tooLarge) {
            why = "the download grew past the announced size";
        }
        struct stat left {};
        const bool empty = ::stat(temp.c_str(), &left) == 0 && left.st_size == 0;
        if (tooLarge || status == 416 || empty) {
            // Nothing worth resuming (or it cannot be resumed): the next attempt starts from the beginning.
            ::unlink(temp.c_str());
        }
        notifyError(tr.stalled ? ErrorCode::TIME_OUT : ErrorCode::NETWORK, "download of " + url + " failed: " + why,
                    fileName, status);
    };
    web_->waiting.push_back(std::move(t));
    startNext(web_);
}

}  // namespace network
