#include "scenes/GameUtils.h"

#include "data/GameSaveData.h"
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

std::string pictureDataPath(const std::string& name, const std::string& extension) {
    std::string own = playerCopy("pictureData/", name, extension);
    if (!own.empty()) {
        return own;
    }
    if (name.find("Import") != std::string::npos) {
        return framework::KZUtils::getWritableFolderPath() + "importData/" + name + extension;
    }
    return "game/pictureData/" + name + extension;
}

}  // namespace

std::string GameUtils::getPicFilePath(const std::string& name) {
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
