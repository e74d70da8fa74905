/*
 * Decides which downloaded content the app reads, and installs newer content. The constructor
 * compares the stored version with the built-in one and either deletes the upgrade folder or puts
 * the installed updates on the search path. For an update, setNewVersionInfo() stores the values,
 * startUpgradeDownloads() turns them into a job with a listener, and the job's events come back
 * through onAssetsManagerEvent(), which passes them on as "NotifVersionManager". A finished job
 * leads to onUpgradeSuccess(), which records the version, adds its folder to the search path and
 * drops cached configuration and textures, so that the next use reads the new files.
 */
#include "network/VersionManager.h"

#include <dirent.h>

#include <algorithm>
#include <charconv>

#include "data/ConfigTemplates.h"
#include "engine/base/Log.h"
#include "engine/director/Director.h"
#include "engine/platform/FileUtils.h"
#include "engine/platform/SettingsStore.h"
#include "engine/render/TextureCache.h"

namespace network {

namespace {
constexpr const char* kTag = "VersionManager";

std::string upgradeRoot() {
    return engine::FileUtils::getInstance()->getWritablePath() + "upgrade/";
}
}  // namespace

VersionManager* VersionManager::s_instance = nullptr;

VersionManager* VersionManager::getInstance() {
    if (!s_instance) {
        s_instance = new VersionManager();
    }
    return s_instance;
}

void VersionManager::destroyInstance() {
    delete s_instance;
    s_instance = nullptr;
}

VersionManager::VersionManager() {
    engine::SettingsStore* settings = engine::SettingsStore::getInstance();
    std::string stored = settings->getStringForKey("GAME_VERSION", kBuiltInVersion);
    // A stored "1.2.0" against the built-in "1.2.1" gives -1 and the downloads are deleted. With
    // nothing stored yet the default is the built-in version itself, which compares as 0 and takes
    // the other branch.
    if (versionCompare(stored, kBuiltInVersion) == -1) {
        // The installed app is newer than the downloaded content: that content is stale.
        settings->setStringForKey("GAME_VERSION", kBuiltInVersion);
        settings->flush();
        engine::FileUtils::removeDirectory(upgradeRoot());
    } else {
        addExistingVersionPathToFileSearchPath();
    }
    // The folder is missing on a first start and after the removal above, so this check follows
    // both branches.
    if (!engine::FileUtils::getInstance()->isDirectoryExist(upgradeRoot())) {
        engine::FileUtils::createDirectory(upgradeRoot());
    }
}

VersionManager::~VersionManager() {
    // The listener's callback captures this object, so it must be unregistered before the object
    // goes.
    if (updateListener_) {
        engine::Director::getInstance()->getEventDispatcher().removeEventListener(updateListener_.get());
    }
}

std::tuple<int, int, int> VersionManager::getVersionElements(const std::string& text) {
    int parts[3] = {0, 0, 0};
    size_t start = 0;
    // For "1.2" the second pass finds no dot and ends at 3, so start becomes 4, past the size, and
    // the loop stops with the patch still 0. Parts after the third are ignored.
    for (int i = 0; i < 3 && start <= text.size(); ++i) {
        size_t end = text.find('.', start);
        if (end == std::string::npos) {
            end = text.size();
        }
        int value = 0;
        // from_chars leaves value at 0 when the part has no leading number or one too large for an
        // int, and stops at the first character that is no digit, so "10b" reads as 10.
        std::from_chars(text.data() + start, text.data() + end, value);
        parts[i] = value;
        start = end + 1;
    }
    return {parts[0], parts[1], parts[2]};
}

int VersionManager::versionCompare(const std::string& a, const std::string& b) {
    auto x = getVersionElements(a);
    auto y = getVersionElements(b);
    // Tuples compare element by element, so 1.10.0 is newer than 1.9.9, which a comparison of the
    // texts would get the other way round.
    return x < y ? -1 : (y < x ? 1 : 0);
}

void VersionManager::setNewVersionInfo(const std::string& packageUrl, const std::string& newVersion, long packageSize,
                                       const std::string& packageFileName, const std::string& extra) {
    packageUrl_ = packageUrl;
    newVersion_ = newVersion;
    packageSize_ = packageSize;
    packageFileName_ = packageFileName;
    packageExtra_ = extra;
}

bool VersionManager::startUpgradeDownloads() {
    // The earlier job and its listener are let go first, so at most one listener of this object is
    // registered, even when the new job is refused below.
    assetsManager_ = nullptr;
    engine::EventDispatcher& dispatcher = engine::Director::getInstance()->getEventDispatcher();
    if (updateListener_) {
        dispatcher.removeEventListener(updateListener_.get());
        updateListener_ = nullptr;
    }
    MyAssetsManager* job = MyAssetsManager::create(packageUrl_, packageFileName_, newVersion_);
    if (!job) {
        post(3, 0, "Downloading update files Failed. Please Try Again.");
        return false;
    }
    assetsManager_ = job;
    // Limits, options and listener are all set before update(), so the job starts with them and
    // its first event already has a receiver.
    job->setUnpackLimits(limits_);
    job->setDownloadOptions(downloadOptions_);
    updateListener_ =
        MyEventListenerAssetsManager::create(job, [this](MyEventAssetsManager* event) { onAssetsManagerEvent(event); });
    dispatcher.addEventListenerWithFixedPriority(updateListener_.get(), 1);
    job->update();
    return true;
}

void VersionManager::post(int kind, float percent, const std::string& message) {
    // The event carries a pointer to this local record, which ends with the call; a receiver has
    // to copy what it wants to keep.
    NotifVersionManager record{kind, percent, message};
    engine::Director::getInstance()->getEventDispatcher().dispatchCustomEvent("NotifVersionManager", &record);
}

void VersionManager::onAssetsManagerEvent(MyEventAssetsManager* event) {
    switch (event->getEventCode()) {
        case MyEventAssetsManager::EventCode::UPDATE_PROGRESSION:
            post(1, event->getPercent(), "");
            break;
        case MyEventAssetsManager::EventCode::UPDATE_FINISHED:
            // The content is activated before kind 2 is posted, so a receiver that reloads on
            // "done" already finds the new version and search path.
            onUpgradeSuccess();
            post(2, 0, "");
            break;
        case MyEventAssetsManager::EventCode::UPDATE_FAILED:
            engine::logError(kTag, "update %s failed: %s", event->getAssetId().c_str(), event->getMessage().c_str());
            post(3, 0, "Downloading update files Failed. Please Try Again.");
            break;
        case MyEventAssetsManager::EventCode::DECOMPRESS_FAILED:
            engine::logError(kTag, "update %s not installed: %s", event->getAssetId().c_str(),
                             event->getMessage().c_str());
            post(3, 0, "Decompress update files failed. Please Try Again.");
            break;
        default:
            break;
    }
}

void VersionManager::onUpgradeSuccess() {
    currentVersion_ = newVersion_;
    // With the pending version cleared, setNewVersionInfo() has to be called again before another
    // download.
    newVersion_.clear();
    packageSize_ = 0;
    engine::SettingsStore* settings = engine::SettingsStore::getInstance();
    // The next start compares this value with the built-in version; without it the app would go on
    // judging the downloads by the older number.
    settings->setStringForKey("GAME_VERSION", currentVersion_);
    settings->flush();
    engine::FileUtils::getInstance()->addSearchPath(upgradeRoot() + currentVersion_ + "/Resources/", true);
    releaseAllConfigFilesInMemory();
    engine::TextureCache::getInstance()->removeAllTextures();
    engine::logDebug(kTag, "content %s installed", currentVersion_.c_str());
    engine::Director::getInstance()->getEventDispatcher().dispatchCustomEvent("NotifUpdateSuccess");
}

void VersionManager::releaseAllConfigFilesInMemory() {
    data::ClassifyItemTemplate::Release();
    data::AddPictureTemplate::Release();
    data::AdsBannerTemplate::Release();
    data::HotUpdateInfoTemplate::Release();
    data::MessageTemplate::Release();
}

// A folder that can't be opened gives an empty list, the same as a folder without sub-folders.
std::vector<std::string> VersionManager::listSubDirsInDirectory(const std::string& path) {
    std::vector<std::string> names;
    if (DIR* dir = ::opendir(path.c_str())) {
        while (dirent* entry = ::readdir(dir)) {
            std::string full = MyAssetsManager::adjustPath(path) + entry->d_name;
            if (engine::FileUtils::getInstance()->isDirectoryExist(full)) {
                names.push_back(entry->d_name);
            }
        }
        ::closedir(dir);
    }
    return names;
}

// Rebuilds the search order from what is on disk, not from the stored version, so each complete
// update folder takes part and files an update lacks are still found in an older one.
void VersionManager::addExistingVersionPathToFileSearchPath() {
    std::string root = upgradeRoot();
    engine::FileUtils* files = engine::FileUtils::getInstance();
    if (!files->isDirectoryExist(root)) {
        return;
    }
    std::vector<std::string> names = listSubDirsInDirectory(root);
    // The folder that sorts last is searched first. Folders named as versions sort by their numbers, so that
    // "1.2.10" comes after "1.2.9" (in byte order an older update would shadow a newer one); other names sort by
    // their bytes, after the same version or among themselves.
    std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
        if (MyAssetsManager::isVersionText(a) && MyAssetsManager::isVersionText(b)) {
            const int order = versionCompare(a, b);
            if (order != 0) {
                return order < 0;
            }
        }
        return a < b;
    });
    for (const std::string& name : names) {
        // The listing includes these two; following ".." would apply the clean-up and the search
        // path below to the writable folder itself.
        if (name == "." || name == "..") {
            continue;
        }
        // Staging folders of an unpack that never finished hold nothing that counts.
        for (const std::string& inner : listSubDirsInDirectory(root + name)) {
            // rfind with position 0 can match only at the start, so this is a prefix test. The
            // constructor runs it before this object has a job; called while a package unpacks, it
            // could delete the staging folder being filled.
            if (inner.rfind(".unpack-", 0) == 0) {
                engine::FileUtils::removeDirectory(root + name + "/" + inner);
            }
        }
        std::string resources = root + name + "/Resources/";
        // Only a package that unpacked completely has its "Resources/" in place.
        if (files->isDirectoryExist(resources)) {
            // Each folder goes in front of those added before it: with 1.2.9 and then 1.2.10, a
            // file present in both is read from 1.2.10.
            files->addSearchPath(resources, true);
        }
    }
}

}  // namespace network
