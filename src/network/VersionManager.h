#pragma once

#include <string>
#include <tuple>
#include <vector>

#include "engine/base/RefPtr.h"
#include "network/MyAssetsManager.h"

namespace network {

/// What "NotifVersionManager" carries (as its user data): kind 1 progress, 2 done, 3 failed.
struct NotifVersionManager {
    int kind = 0;
    float percent = 0;
    std::string message;
};

/// Content updates: at start puts the installed update folders ("upgrade/<version>/Resources/" in the writable
/// folder) in front of the search paths, so their files shadow the shipped ones; runs a package job when told of a
/// new version, and activates it once it unpacked completely. Main thread only.
class VersionManager {
public:
    /// The content version built into the app.
    static constexpr const char* kBuiltInVersion = "1.2.1";

    /// Made on first call, which runs the start-up activation.
    static VersionManager* getInstance();
    static void destroyInstance();
    virtual ~VersionManager();

    /// (major, minor, patch); missing or non-numeric parts read as 0.
    static std::tuple<int, int, int> getVersionElements(const std::string& text);
    /// -1, 0 or 1 comparing major, then minor, then patch as numbers.
    static int versionCompare(const std::string& a, const std::string& b);

    void setNewVersionInfo(const std::string& packageUrl, const std::string& newVersion, long packageSize,
                           const std::string& packageFileName, const std::string& extra);
    /// Starts a package job for the stored values; false when they are refused (bad version or file name).
    bool startUpgradeDownloads();
    void onAssetsManagerEvent(MyEventAssetsManager* event);
    void onUpgradeSuccess();
    static void releaseAllConfigFilesInMemory();
    /// Names of the sub-folders of a folder (with "." and ".."), in directory order.
    static std::vector<std::string> listSubDirsInDirectory(const std::string& path);
    void addExistingVersionPathToFileSearchPath();

    const std::string& getCurrentVersion() const { return currentVersion_; }
    MyAssetsManager* getAssetsManager() const { return assetsManager_.get(); }
    /// Bounds applied to the packages of later jobs.
    void setUnpackLimits(const UnpackLimits& limits) { limits_ = limits; }
    void setDownloadOptions(const DownloadOptions& options) { downloadOptions_ = options; }

private:
    VersionManager();
    void post(int kind, float percent, const std::string& message);

    static VersionManager* s_instance;
    std::string currentVersion_;
    std::string packageUrl_;
    std::string newVersion_;
    long packageSize_ = 0;
    std::string packageFileName_;
    std::string packageExtra_;
    engine::RefPtr<MyAssetsManager> assetsManager_;
    engine::RefPtr<MyEventListenerAssetsManager> updateListener_;
    UnpackLimits limits_;
    DownloadOptions downloadOptions_;
};

}  // namespace network
