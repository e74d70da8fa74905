/*
 * Changes the player's saved data when a picture is started again or deleted. Both operations
 * check the name before anything else: deletePicture goes through restartPicture first, so a
 * refused name stops it before the done flag or a file is touched. After that the steps are
 * independent, and a failed one is reported in the result without stopping the rest.
 */
#include "scenes/dialogs/PictureActions.h"

#include "data/GameSaveData.h"
#include "engine/base/Log.h"
#include "engine/platform/FileUtils.h"
#include "framework/utils/KZUtils.h"
#include "model/PicturePaths.h"

namespace scenes {
namespace {

using model::PicturePaths;

// Names come from the saved lists and from tables a content update may replace: a name that would leave its
// folder touches nothing.
bool checkName(const std::string& name) {
    if (framework::KZUtils::isSafeRelativePath(name)) {
        return true;
    }
    engine::logError("PictureActions", "picture name \"%s\" is not a safe file name; nothing changed", name.c_str());
    return false;
}

bool removeIfPresent(const std::string& path) {
    engine::FileUtils* files = engine::FileUtils::getInstance();
    // A file that is not there counts as removed, so deleting the same picture twice does not fail
    // here.
    if (!files->isFileExist(path) || engine::FileUtils::removeFile(path)) {
        return true;
    }
    engine::logError("PictureActions", "could not remove %s", path.c_str());
    return false;
}

}  // namespace

bool PictureActions::restartPicture(const std::string& name) {
    if (!checkName(name)) {
        return false;
    }
    data::GameSaveData* saves = data::GameSaveData::getInstance();
    saves->removeWorksForKey(name);
    saves->removeImportsForKey(name);
    return true;
}

bool PictureActions::deletePicture(const std::string& name) {
    if (!restartPicture(name)) {
        return false;
    }
    bool ok = data::GameSaveData::getInstance()->setWorkDoneForKey(name, false);
    // The removal stands to the left of && so that it still runs when ok is already false; the
    // other way round, one failure would skip the files after it.
    ok = removeIfPresent(PicturePaths::playerPath(name, PicturePaths::File::Image)) && ok;
    ok = removeIfPresent(PicturePaths::playerPath(name, PicturePaths::File::State)) && ok;
    if (PicturePaths::isImport(name)) {
        const std::string untouched = framework::KZUtils::getWritableFolderPath() + PicturePaths::kImportDataFolder;
        ok = removeIfPresent(PicturePaths::playerPath(name, PicturePaths::File::Picture)) && ok;
        ok = removeIfPresent(untouched + name + PicturePaths::extension(PicturePaths::File::Picture)) && ok;
        ok = removeIfPresent(untouched + name + PicturePaths::extension(PicturePaths::File::State)) && ok;
    }
    return ok;
}

}  // namespace scenes
