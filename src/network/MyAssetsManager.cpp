/*
 * Brings one content package onto the disk: asks the server for its size, compares that with what
 * an earlier attempt left in the version's folder, downloads what is missing, unpacks a zip and
 * reports through events. Control runs from update() through the size answer to checkUpdate(),
 * which settles state_, and continueUpdate(), which acts on it; a finished transfer comes back
 * through onSuccess() and updateSucceed(). A package in transfer carries the suffix ".temp" and
 * takes its final name after the size check. Listeners may drop the job inside an event, so a
 * reference is held around the dispatch.
 */
#include "network/MyAssetsManager.h"

#include <cstdio>

#include "engine/base/Log.h"
#include "engine/director/Director.h"
#include "engine/platform/FileUtils.h"

namespace network {

namespace {
constexpr const char* kTag = "MyAssetsManager";
}  // namespace

// --- listener --------------------------------------------------------------------------------------------------

MyEventListenerAssetsManager::MyEventListenerAssetsManager(MyAssetsManager* job,
                                                           std::function<void(MyEventAssetsManager*)> callback)
    : EventListenerCustom(job ? job->getEventName() : std::string(),
                          [callback](engine::EventCustom* event) {
                              // The base class is initialised before the members, so this copy of
                              // the callback was taken before callback_ moves the parameter away.
                              if (callback) {
                                  // The unchecked downcast rests on the event name: a job sends
                                  // only MyEventAssetsManager under its own name, and another type
                                  // sent under it would break this.
                                  callback(static_cast<MyEventAssetsManager*>(event));
                              }
                          }),
      job_(job),
      callback_(std::move(callback)) {}

MyEventListenerAssetsManager* MyEventListenerAssetsManager::create(
    MyAssetsManager* job, std::function<void(MyEventAssetsManager*)> callback) {
    if (!job) {
        return nullptr;
    }
    auto* listener = new MyEventListenerAssetsManager(job, std::move(callback));
    listener->autorelease();
    return listener;
}

bool MyEventListenerAssetsManager::checkAvailable() const {
    return EventListenerCustom::checkAvailable() && job_ && callback_;
}

// The clone asks the job for its event name again, so the job must still exist: job_ is a plain
// pointer and keeps nothing alive.
MyEventListenerAssetsManager* MyEventListenerAssetsManager::clone() const {
    return create(job_, callback_);
}

// --- job -------------------------------------------------------------------------------------------------------

bool MyAssetsManager::isVersionText(const std::string& text) {
    int parts = 0;
    size_t start = 0;
    // The bound is <= so that a trailing dot still yields an empty part: for "1.2." the last round
    // starts at 4, the length, finds end equal to start and refuses the text. After a proper last
    // part start becomes size + 1, which ends the loop.
    while (start <= text.size()) {
        size_t end = text.find('.', start);
        if (end == std::string::npos) {
            end = text.size();
        }
        // Nine digits at most keep a part within a 32-bit int; an empty part, as in "1..3", fails
        // too.
        if (end == start || end - start > 9) {
            return false;
        }
        for (size_t i = start; i < end; ++i) {
            if (text[i] < '0' || text[i] > '9') {
                return false;
            }
        }
        ++parts;
        start = end + 1;
    }
    return parts == 3;
}

bool MyAssetsManager::isPlainFileName(const std::string& name) {
    // The explicit length 3 puts the NUL into the searched set. Without it the literal would end
    // there, and a name with an embedded NUL would pass and later be cut short as a C string.
    return !name.empty() && name != "." && name != ".." &&
           name.find_first_of(std::string("/\\\0", 3)) == std::string::npos;
}

MyAssetsManager* MyAssetsManager::create(const std::string& packageUrl, const std::string& packageFileName,
                                         const std::string& version) {
    // Both checks run before the constructor, so a refused package leaves no folder and starts no
    // downloader.
    if (!isVersionText(version)) {
        engine::logError(kTag, "refused a package for the version \"%s\": not three numbers", version.c_str());
        return nullptr;
    }
    if (!isPlainFileName(packageFileName)) {
        engine::logError(kTag, "refused the package file name \"%s\"", packageFileName.c_str());
        return nullptr;
    }
    auto* job = new MyAssetsManager(packageUrl, packageFileName, version);
    job->setSaveFileDir();
    job->autorelease();
    return job;
}

MyAssetsManager::MyAssetsManager(std::string packageUrl, std::string packageFileName, std::string version)
    : packageUrl_(std::move(packageUrl)),
      packageFileName_(std::move(packageFileName)),
      version_(std::move(version)),
      downloader_(std::make_shared<MyDownloader>()) {
    char address[32];
    std::snprintf(address, sizeof address, "%p", static_cast<void*>(this));
    // The object's address keeps the names of jobs that are alive together apart, so a listener
    // hears its own job only.
    eventName_ = std::string(MyEventListenerAssetsManager::LISTENER_ID) + address;
    setDownloadOptions(DownloadOptions());
    // The callbacks capture a plain this, which relies on the destructor giving up the downloader
    // before the job's members go.
    downloader_->setErrorCallback([this](const MyDownloader::Error& error) { onError(error); });
    downloader_->setProgressCallback(
        [this](double total, double downloaded, const std::string& url, const std::string& customId) {
            onProgress(total, downloaded, url, customId);
        });
    downloader_->setSuccessCallback(
        [this](const std::string& url, const std::string& path, const std::string& id) { onSuccess(url, path, id); });
}

MyAssetsManager::~MyAssetsManager() {
    // Cut off the transfer first: nothing of it may reach this object any more.
    downloader_.reset();
}

void MyAssetsManager::setDownloadOptions(const DownloadOptions& options) {
    downloader_->setConnectionTimeout(options.connectionTimeout);
    downloader_->setLowSpeedAbort(options.lowSpeedBytes, options.lowSpeedSeconds);
}

void MyAssetsManager::setSaveFileDir() {
    storagePath_ = engine::FileUtils::getInstance()->getWritablePath() + "upgrade/" + version_ + "/";
    engine::FileUtils::createDirectory(storagePath_);
}

void MyAssetsManager::update() {
    if (state_ == UPDATING || downloader_->isBusy()) {
        return;  // one transfer at a time
    }
    // The answer arrives only while the downloader, and so this job, still exists: a job dropped meanwhile (a
    // newer one replaced it) takes its size query with it instead of going on to download beside its successor.
    downloader_->getContentSizeAsync(packageUrl_, [this](std::int64_t size) {
        retain();  // a listener of the events below may drop the job
        // The order counts: checkUpdate() sets state_ from the files on disk, then
        // continueUpdate() acts on it.
        checkUpdate(size);
        continueUpdate();
        release();
    });
}

void MyAssetsManager::continueUpdate() {
    switch (state_) {
        // Still UNCHECKED here means that checkUpdate() got no size and left the state alone. The
        // download goes ahead all the same, limited only by the unpack bound.
        case UNCHECKED:
            state_ = NEED_UPDATE;
            [[fallthrough]];
        case NEED_UPDATE:
        case RETRY:
            startUpdate();
            break;
        case DOWNLOADED:
            decompressDownloadedZip();
            break;
        default:
            break;
    }
}

// Settles state_ by comparing the announced size with the files of an earlier run. With 1000 bytes
// announced, a ".temp" of 400 stays for resuming, one of 1000 is renamed and counts as downloaded,
// and one of 1200 is deleted.
void MyAssetsManager::checkUpdate(std::int64_t contentSize) {
    contentSize_ = contentSize;
    // Nothing may grow past what the server announced, nor past the unpack bound whatever it announced: a package
    // larger than what it may unpack to fails anyway, and an announced size alone must not fill the player's storage.
    const auto bound = static_cast<std::int64_t>(limits_.maxTotalBytes);
    downloader_->setMaxFileSize(contentSize_ > 0 && contentSize_ < bound ? contentSize_ : bound);
    if (contentSize_ <= 0) {
        dispatchUpdateEvent(MyEventAssetsManager::EventCode::NO_CONTENT_SIZE, packageUrl_);
        return;
    }
    engine::FileUtils* files = engine::FileUtils::getInstance();
    std::string path = storagePath_ + packageFileName_;
    if (files->isFileExist(path)) {
        if (files->getFileSize(path) == contentSize_) {
            state_ = DOWNLOADED;
        } else {
            engine::FileUtils::removeFile(path);
            state_ = NEED_UPDATE;
        }
        return;
    }
    std::string temp = path + ".temp";
    // The -1 for a missing part neither equals nor exceeds contentSize_, which is positive by now,
    // so that case ends in NEED_UPDATE.
    long long tempSize = files->isFileExist(temp) ? files->getFileSize(temp) : -1;
    if (tempSize == contentSize_) {
        engine::FileUtils::renameFile(temp, path);
        state_ = DOWNLOADED;
    } else {
        if (tempSize > contentSize_) {
            engine::FileUtils::removeFile(temp);  // not a part of this package
        }
        state_ = NEED_UPDATE;
    }
}

void MyAssetsManager::startUpdate() {
    if (state_ != NEED_UPDATE && state_ != RETRY) {
        return;
    }
    state_ = UPDATING;
    percent_ = 0;
    bool resume = engine::FileUtils::getInstance()->isFileExist(storagePath_ + packageFileName_ + ".temp");
    downloader_->downLoadFileAsync(packageUrl_, storagePath_, packageFileName_, resume);
}

void MyAssetsManager::onError(const MyDownloader::Error& error) {
    dispatchUpdateEvent(MyEventAssetsManager::EventCode::UPDATE_FAILED, error.customId, error.message, error.curle_code,
                        error.curlm_code);
}

// Works out progress over the whole package, although total and downloaded cover this transfer
// only. With 1000 bytes announced and 400 already on disk, total is 600; after 150 more the result
// is (150 + 400) * 100 / 1000 = 55. Without a known size no progress is sent.
void MyAssetsManager::onProgress(double total, double downloaded, const std::string&, const std::string&) {
    if (contentSize_ <= 0) {
        return;
    }
    // Bytes resumed from an earlier attempt count as done.
    double percent =
        (downloaded + (static_cast<double>(contentSize_) - total)) * 100.0 / static_cast<double>(contentSize_);
    if (total <= 0 || percent < 0) {
        return;  // the transfer has not announced its length yet
    }
    // Whole percents are compared, so a step from 55.2 to 55.9 sends nothing and listeners are not
    // flooded.
    if (static_cast<int>(percent) != static_cast<int>(percent_)) {
        percent_ = static_cast<float>(percent);
        dispatchUpdateEvent(MyEventAssetsManager::EventCode::UPDATE_PROGRESSION, packageFileName_);
    }
}

void MyAssetsManager::onSuccess(const std::string&, const std::string&, const std::string& customId) {
    // The downloader is open to others through getDownloader(), and a file they fetch with it
    // reports here too, under its own name.
    if (customId == packageFileName_) {
        updateSucceed();
    }
}

void MyAssetsManager::updateSucceed() {
    std::string path = storagePath_ + packageFileName_;
    engine::FileUtils* files = engine::FileUtils::getInstance();
    long long size = files->getFileSize(path + ".temp");
    if (contentSize_ > 0 && size != contentSize_) {
        // The server ended the transfer early (or sent another file): keep a shorter part for resuming.
        if (size > contentSize_) {
            engine::FileUtils::removeFile(path + ".temp");
        }
        engine::logError(kTag, "package %s has %lld bytes, the server announced %lld", packageFileName_.c_str(), size,
                         static_cast<long long>(contentSize_));
        state_ = NEED_UPDATE;
        dispatchUpdateEvent(MyEventAssetsManager::EventCode::UPDATE_FAILED, packageFileName_,
                            "the package is not of the announced size");
        return;
    }
    engine::FileUtils::removeFile(path);
    engine::FileUtils::renameFile(path + ".temp", path);
    state_ = DOWNLOADED;
    decompressDownloadedZip();
}

void MyAssetsManager::decompressDownloadedZip() {
    if (getFileSuffix(packageFileName_) != "zip") {
        dispatchUpdateEvent(MyEventAssetsManager::EventCode::UPDATE_FINISHED, packageFileName_, "update finished");
        return;
    }
    std::string path = storagePath_ + packageFileName_;
    bool ok = decompress(path);
    // The archive goes on success as well as on failure: a bad one left here would count as
    // DOWNLOADED at the next check.
    engine::FileUtils::removeFile(path);
    if (ok) {
        dispatchUpdateEvent(MyEventAssetsManager::EventCode::UPDATE_FINISHED, packageFileName_, "update finished");
    } else {
        // Nothing of a failed package stays: its folder goes, so no start-up scan can activate a part of it.
        engine::FileUtils::removeDirectory(storagePath_);
        dispatchUpdateEvent(MyEventAssetsManager::EventCode::DECOMPRESS_FAILED, packageFileName_,
                            "Unable to decompress file " + path);
    }
}

bool MyAssetsManager::decompress(const std::string& zipPath) {
    size_t slash = zipPath.find_last_of("/\\");
    if (slash == std::string::npos) {
        engine::logError(kTag, "Unable to decompress file %s: no folder", zipPath.c_str());
        return false;
    }
    std::string error;
    PackageUnpacker unpacker(limits_);
    if (!unpacker.unpack(zipPath, zipPath.substr(0, slash + 1), error)) {
        engine::logError(kTag, "Unable to decompress file %s: %s", zipPath.c_str(), error.c_str());
        return false;
    }
    return true;
}

// The closing release() may destroy the job. Callers therefore touch no member after this call
// unless they hold a reference of their own, as the lambda in update() does.
void MyAssetsManager::dispatchUpdateEvent(MyEventAssetsManager::EventCode code, const std::string& assetId,
                                          const std::string& message, int curleCode, int curlmCode) {
    // The event lives on the stack, so a listener must copy what it wants to keep beyond the call.
    MyEventAssetsManager event(eventName_, this, code, percent_, assetId, message, curleCode, curlmCode);
    retain();  // a listener may drop the job while it handles the event
    engine::Director::getInstance()->getEventDispatcher().dispatchEvent(&event);
    release();
}

std::string MyAssetsManager::adjustPath(const std::string& path) {
    // An empty path stays empty, since a slash added to it would name the root folder.
    if (!path.empty() && path.back() != '/') {
        return path + "/";
    }
    return path;
}

// Returns what stands before the last separator: "a/b.zip" gives "a", and a text without a
// separator comes back whole.
std::string MyAssetsManager::basename(const std::string& path) {
    size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(0, slash);
}

// "pack.tar.zip" gives "zip"; a name without a dot, or ending in one, gives an empty text.
std::string MyAssetsManager::getFileSuffix(const std::string& name) {
    size_t dot = name.find_last_of('.');
    return dot == std::string::npos ? "" : name.substr(dot + 1);
}

}  // namespace network
