#pragma once

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace network {

/// File transfers over HTTP(S) with libcurl, each on a worker thread of this downloader (in the browser the
/// browser's fetch carries them on the page's main thread instead, with the same callbacks; see MyDownloaderWeb.cpp): a
/// header-only size query, and a download into "<path>.temp" that resumes from the size of an existing ".temp" with a
/// byte range, reports progress, gives up on a slow or silent server and verifies certificates and host names for
/// https. Results (progress, success, error) are handed to the main thread through the run-on-main-thread queue and
/// dropped when the downloader went meanwhile. One transfer at a time: starting one waits for the previous worker to
/// end. Destroying the downloader cuts off its transfer and waits for the worker. Start transfers from the main thread.
class MyDownloader : public std::enable_shared_from_this<MyDownloader> {
public:
    enum class ErrorCode {
        CREATE_FILE = 0,
        NETWORK = 1,
        NO_NEW_VERSION = 2,
        UNCOMPRESS = 3,
        CURL_UNINIT = 4,
        CURL_MULTI_ERROR = 5,
        CURL_EASY_ERROR = 6,
        INVALID_URL = 7,
        INVALID_STORAGE_PATH = 8,
        TIME_OUT = 9,
    };

    struct Error {
        ErrorCode code = ErrorCode::NETWORK;
        int curlm_code = 0;
        int curle_code = 0;
        std::string message;
        std::string customId;
        std::string url;
    };

    struct ProgressData {
        std::weak_ptr<MyDownloader> downloader;
        std::string customId;
        std::string url;
        std::string path;
        std::string name;
        double downloaded = 0;
        double totalToDownload = 0;
        bool resumed = false;
    };

    using ErrorCallback = std::function<void(const Error& error)>;
    using ProgressCallback =
        std::function<void(double total, double downloaded, const std::string& url, const std::string& customId)>;
    using SuccessCallback =
        std::function<void(const std::string& url, const std::string& storagePath, const std::string& customId)>;

    MyDownloader();
    ~MyDownloader();
    MyDownloader(const MyDownloader&) = delete;
    MyDownloader& operator=(const MyDownloader&) = delete;

    void setErrorCallback(ErrorCallback callback) { onError_ = std::move(callback); }
    void setProgressCallback(ProgressCallback callback) { onProgress_ = std::move(callback); }
    void setSuccessCallback(SuccessCallback callback) { onSuccess_ = std::move(callback); }

    /// Seconds allowed to connect (5 by default); negative values are ignored.
    void setConnectionTimeout(int seconds) {
        if (seconds >= 0) {
            connectionTimeout_ = seconds;
        }
    }
    int getConnectionTimeout() const { return connectionTimeout_; }
    /// A transfer slower than `bytesPerSecond` for `seconds` is abandoned (30 bytes/s for 60 s by default).
    void setLowSpeedAbort(long bytesPerSecond, long seconds) {
        lowSpeedBytes_ = bytesPerSecond;
        lowSpeedSeconds_ = seconds;
    }
    /// A download that grows past this many bytes is abandoned and its ".temp" removed (0: no bound).
    void setMaxFileSize(std::int64_t bytes) { maxFileSize_ = bytes; }

    /// The size the server announces for the address (header-only request, on the calling thread), or -1.
    std::int64_t getContentSize(const std::string& url) const;
    /// The same on the worker; the callback runs on the main thread with the size (or -1).
    void getContentSizeAsync(const std::string& url, std::function<void(std::int64_t size)> callback);

    /// Downloads the address into storagePath + fileName + ".temp" on the worker (resuming an existing ".temp"
    /// when resume is set). On success the callback gets (url, storagePath + fileName, fileName as custom id); the
    /// caller renames the ".temp". A failure leaves the ".temp" for the next attempt.
    void downLoadFileAsync(const std::string& url, const std::string& storagePath, const std::string& fileName,
                           bool resume);

    /// A plain download of one file to path (no resume; written to path + ".temp" and renamed when complete) on the
    /// calling thread. False on failure, also delivered to the error callback as CURL_EASY_ERROR.
    bool downloadSync(const std::string& url, const std::string& path);
    /// The same on the worker; success reaches the success callback (url, path, file name as custom id).
    void downloadAsync(const std::string& url, const std::string& path);

    /// Delivers an error to the error callback on the main thread.
    void notifyError(ErrorCode code, const std::string& message, const std::string& customId, int curleCode = 0,
                     int curlmCode = 0);

    /// True while a worker transfer runs.
    bool isBusy() const { return busy_; }

    /// One download's worker state, and the browser's queue of them (internal).
    struct Transfer;
    struct WebState;

private:
    bool prepareDownload(const std::string& url, const std::string& path, const std::string& customId, bool resume,
                         FILE*& outFile, ProgressData& outProgress);
    void startWorker(std::function<void()> work);
    void downLoadFile(std::shared_ptr<Transfer> transfer);
    void applyCommonOptions(void* curl, const std::string& url) const;
    /// The plain transfer behind downloadSync and downloadAsync; fills error on failure.
    bool download(const std::string& url, const std::string& path, std::string& error) const;

    ErrorCallback onError_;
    ProgressCallback onProgress_;
    SuccessCallback onSuccess_;
    int connectionTimeout_ = 5;
    long lowSpeedBytes_ = 30;
    long lowSpeedSeconds_ = 60;
    std::int64_t maxFileSize_ = 0;

    std::thread worker_;
    // The browser's transfers (MyDownloaderWeb.cpp): the one in progress and those waiting for it.
    std::shared_ptr<WebState> web_;
    std::atomic<bool> cancel_{false};
    std::atomic<bool> busy_{false};
};

}  // namespace network
