// The parts of the downloader that the desktop's transfers (MyDownloader.cpp, libcurl on a worker thread) and the
// browser's (MyDownloaderWeb.cpp, the browser's fetch) share: error delivery, the blocking download's report and
// opening the ".temp" file.
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "engine/base/Log.h"
#include "engine/platform/MainThread.h"
#include "network/MyDownloader.h"

namespace network {

namespace {
constexpr const char* kTag = "MyDownloader";
}  // namespace

// The log line is written at once on the calling thread, while the callback waits for the
// main-thread queue. The queued closure holds its own copy of the error and only a weak pointer,
// so a downloader destroyed in the meantime is not kept alive and its callback is dropped.
// `onError_` is read at delivery, so a callback replaced in between is the one that runs.
void MyDownloader::notifyError(ErrorCode code, const std::string& message, const std::string& customId, int curleCode,
                               int curlmCode) {
    Error error;
    error.code = code;
    error.message = message;
    error.customId = customId;
    error.curle_code = curleCode;
    error.curlm_code = curlmCode;
    engine::logError(kTag, "%s (code %d, transfer code %d)", message.c_str(), static_cast<int>(code), curleCode);
    std::weak_ptr<MyDownloader> self = weak_from_this();
    engine::MainThread::post([self, error] {
        if (auto downloader = self.lock(); downloader && downloader->onError_) {
            downloader->onError_(error);
        }
    });
}

bool MyDownloader::downloadSync(const std::string& url, const std::string& path) {
    std::string error;
    if (download(url, path, error)) {
        return true;
    }
    // Without a slash, npos + 1 wraps to 0 and the whole path becomes the custom id; "/data/a.zip"
    // gives "a.zip".
    notifyError(ErrorCode::CURL_EASY_ERROR, error, path.substr(path.find_last_of('/') + 1));
    return false;
}

// On true the caller owns the open file and must close it; on false `outFile` is null and the
// error has already been reported.
bool MyDownloader::prepareDownload(const std::string& url, const std::string& path, const std::string& customId,
                                   bool resume, FILE*& outFile, ProgressData& outProgress) {
    outFile = nullptr;
    outProgress.downloader = weak_from_this();
    outProgress.customId = customId;
    outProgress.url = url;
    outProgress.downloaded = 0;
    outProgress.totalToDownload = 0;
    size_t slash = path.find_last_of("/\\");
    if (slash == std::string::npos) {
        notifyError(ErrorCode::INVALID_URL, "Invalid url or filename not exist error: " + url, customId);
        return false;
    }
    // The directory keeps its separator: "/data/a.zip" splits into "/data/" and "a.zip".
    outProgress.path = path.substr(0, slash + 1);
    outProgress.name = path.substr(slash + 1);
    std::string temp = path + ".temp";
    if (resume && ::access(temp.c_str(), F_OK) == 0) {
        // Append mode keeps the bytes already there, and the file's size then gives the offset to
        // resume from; "wb" below empties the file instead.
        outFile = std::fopen(temp.c_str(), "ab");
        outProgress.resumed = true;
    } else {
        outFile = std::fopen(temp.c_str(), "wb");
    }
    if (!outFile) {
        char message[1200];
        std::snprintf(message, sizeof message, "Can not create file %s: errno %d", temp.c_str(), errno);
        notifyError(ErrorCode::CREATE_FILE, message, customId);
        return false;
    }
    return true;
}

}  // namespace network
