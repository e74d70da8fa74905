#include "scenes/GameUtils.h"

#include "data/GameSaveData.h"
#include "engine/base/Log.h"
#include "framework/utils/KZUtils.h"
#include "model/PicturePaths.h"

namespace scenes {
namespace {

// Whether the player has a copy of their own: the name is in the works or the imports list.
bool isListed(const std::string& name) {
    auto* saves = data::GameSaveData::getInstance();
    return saves->isNameInList(data::GameSaveData::kWorksName, name) ||
           saves->isNameInList(data::GameSaveData::kImportsName, name);
}

// Names come from tables a content update may replace: one that would leave its folder gets no path at all.
bool checkName(const std::string& name) {
    if (framework::KZUtils::isSafeRelativePath(name)) {
        return true;
    }
    engine::logError("GameUtils", "picture name \"%s\" is not a safe file name; no path given", name.c_str());
    return false;
}

std::string pathToRead(const std::string& name, model::PicturePaths::File file) {
    return checkName(name) ? model::PicturePaths::pathToRead(name, file, isListed(name)) : std::string();
}

}  // namespace

std::string GameUtils::getPicFilePath(const std::string& name) {
    return pathToRead(name, model::PicturePaths::File::Image);
}

std::string GameUtils::getLb1FilePath(const std::string& name) {
    return pathToRead(name, model::PicturePaths::File::Picture);
}

std::string GameUtils::getLb2FilePath(const std::string& name) {
    return pathToRead(name, model::PicturePaths::File::State);
}

}  // namespace scenes
