#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "engine/base/Ref.h"
#include "engine/director/Event.h"
#include "engine/director/EventListener.h"
#include "network/MyDownloader.h"
#include "network/PackageUnpacker.h"

namespace network {

class MyAssetsManager;

/// One event of a package job, sent under the job's own event name.
class MyEventAssetsManager : public engine::EventCustom {
public:
    enum class EventCode {
        UPDATE_PROGRESSION = 0,
        UPDATE_FINISHED = 1,
        UPDATE_FAILED = 2,
        DECOMPRESS_FAILED = 4,
        NO_CONTENT_SIZE = 5,
    };

    MyEventAssetsManager(const std::string& eventName, MyAssetsManager* manager, EventCode code, float percent,
                         std::string assetId, std::string message, int curleCode, int curlmCode)
        : EventCustom(eventName),
          manager_(manager),
          code_(code),
          percent_(percent),
          assetId_(std::move(assetId)),
          message_(std::move(message)),
          curleCode_(curleCode),
          curlmCode_(curlmCode) {}

    MyAssetsManager* getAssetsManagerEx() const { return manager_; }
    EventCode getEventCode() const { return code_; }
    float getPercent() const { return percent_; }
    float getPercentByFile() const { return 0.0f; }
    const std::string& getAssetId() const { return assetId_; }
    const std::string& getMessage() const { return message_; }
    int getCURLECode() const { return curleCode_; }
    int getCURLMCode() const { return curlmCode_; }

private:
    MyAssetsManager* manager_;
    EventCode code_;
    float percent_;
    std::string assetId_;
    std::string message_;
    int curleCode_;
    int curlmCode_;
};

/// Listens to the events of one package job.
class MyEventListenerAssetsManager : public engine::EventListenerCustom {
public:
    static constexpr const char* LISTENER_ID = "__my_assets_manager_event_";

    /// Autoreleased; null without a job.
    static MyEventListenerAssetsManager* create(MyAssetsManager* job,
                                                std::function<void(MyEventAssetsManager*)> callback);
    bool checkAvailable() const override;
    MyEventListenerAssetsManager* clone() const override;

private:
    MyEventListenerAssetsManager(MyAssetsManager* job, std::function<void(MyEventAssetsManager*)> callback);
    MyAssetsManager* job_;
    std::function<void(MyEventAssetsManager*)> callback_;
};

/// How patient a package download is with a slow server.
struct DownloadOptions {
    int connectionTimeout = 120;  ///< seconds to connect
    long lowSpeedBytes = 30;      ///< a transfer slower than this many bytes per second ...
    long lowSpeedSeconds = 60;    ///< ... for this many seconds is abandoned
};

/// One content package: find out what is already on disk, download (resuming a partial ".temp"), unpack into
/// "upgrade/<version>/" and report through events. Main thread only; the transfers run on the downloader's worker.
class MyAssetsManager : public engine::Ref {
public:
    enum State { UNCHECKED = 0, NEED_UPDATE = 1, UPDATING = 2, RETRY = 4, DOWNLOADED = 5 };

    /// A new, autoreleased job, or null when the version is not three dot-separated numbers or the file name is
    /// not a plain file name (both become parts of paths in the player's folder).
    static MyAssetsManager* create(const std::string& packageUrl, const std::string& packageFileName,
                                   const std::string& version);
    ~MyAssetsManager() override;

    /// Checks, then downloads or unpacks as needed. The size query runs on the worker; the rest follows on the
    /// main thread when it answers.
    void update();
    int getState() const { return state_; }
    float getPercent() const { return percent_; }
    const std::string& getStoragePath() const { return storagePath_; }
    const std::string& getEventName() const { return eventName_; }
    MyDownloader& getDownloader() { return *downloader_; }
    void setUnpackLimits(const UnpackLimits& limits) { limits_ = limits; }
    /// Applies to transfers started after the call.
    void setDownloadOptions(const DownloadOptions& options);

    virtual void onError(const MyDownloader::Error& error);
    virtual void onProgress(double total, double downloaded, const std::string& url, const std::string& customId);
    virtual void onSuccess(const std::string& url, const std::string& storagePath, const std::string& customId);

    void dispatchUpdateEvent(MyEventAssetsManager::EventCode code, const std::string& assetId = "",
                             const std::string& message = "", int curleCode = 0, int curlmCode = 0);

    static std::string adjustPath(const std::string& path);
    static std::string basename(const std::string& path);
    static std::string getFileSuffix(const std::string& name);
    /// Whether a text is a version of three dot-separated decimal numbers.
    static bool isVersionText(const std::string& text);
    /// Whether a text can name a file inside one folder (no separators, not "." or "..").
    static bool isPlainFileName(const std::string& name);

    bool decompress(const std::string& zipPath);

private:
    MyAssetsManager(std::string packageUrl, std::string packageFileName, std::string version);
    void setSaveFileDir();
    void checkUpdate(std::int64_t contentSize);
    void continueUpdate();
    void startUpdate();
    void updateSucceed();
    void decompressDownloadedZip();

    std::string packageUrl_;
    std::string packageFileName_;
    std::string version_;
    float percent_ = 0;
    std::string eventName_;
    int state_ = UNCHECKED;
    std::shared_ptr<MyDownloader> downloader_;
    std::string storagePath_;
    std::int64_t contentSize_ = 0;
    UnpackLimits limits_;
};

}  // namespace network
