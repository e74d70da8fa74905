#include "scenes/GameUtils.h"

#include "data/GameSaveData.h"
#include "engine/base/Log.h"
#include "engine/platform/FileUtils.h"
#include "framework/utils/KZUtils.h"

namespace scenes {
namespace {

// The writable candidate when the player has the picture listed and the file is there; else "".
std::string playerCopy(const std::string& folder, const std::string& name, const std::string& extension) {
    std::string candidate = framework::KZUtils::getWritableFolderPath() + folder + name + extension;
    auto* saves = data::GameSaveData::getInstance();
    bool listed = saves->isNameInList(data::GameSaveData::kWorksName, name) ||
                  saves->isNameInList(data::GameSaveData::kImportsName, name);
    return listed && engine::FileUtils::getInstance()->isFileExist(candidate) ? candidate : std::string();
}

bool checkName(const std::string& name);

std::string pictureDataPath(const std::string& name, const std::string& extension) {
    if (!checkName(name)) {
        return {};
    }
    std::string own = playerCopy("pictureData/", name, extension);
    if (!own.empty()) {
        return own;
    }
    if (name.find("Import") != std::string::npos) {
        return framework::KZUtils::getWritableFolderPath() + "importData/" + name + extension;
    }
    return "game/pictureData/" + name + extension;
}

// Names come from tables a content update may replace: one that would leave its folder gets no path at all.
bool checkName(const std::string& name) {
    if (framework::KZUtils::isSafeRelativePath(name)) {
        return true;
    }
    engine::logError("GameUtils", "picture name \"%s\" is not a safe file name; no path given", name.c_str());
    return false;
}

}  // namespace

std::string GameUtils::getPicFilePath(const std::string& name) {
    if (!checkName(name)) {
        return {};
    }
    std::string own = playerCopy("picture/", name, ".png");
    return own.empty() ? "game/picture/" + name + ".png" : own;
}

std::string GameUtils::getLb1FilePath(const std::string& name) {
    return pictureDataPath(name, ".qm1");
}

std::string GameUtils::getLb2FilePath(const std::string& name) {
    return pictureDataPath(name, ".qm2");
}

}  // namespace scenes
