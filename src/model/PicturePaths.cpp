/*
 * Builds file paths as plain string work from a root, a folder for the kind of file, the picture
 * name and an extension. Choosing the file to read also asks the disk whether the player's copy
 * exists. The way back, from a state's path to its shipped file, cuts the path at the data
 * folder's name. The writable folder is asked for afresh each time, so no state is kept between
 * calls.
 */
#include "model/PicturePaths.h"

#include "engine/platform/FileUtils.h"

namespace model {
namespace {

std::string writableFolder() {
    // Callers append folder names directly, hence the closing slash; an empty path stays empty so
    // that it does not turn into the root "/".
    std::string path = engine::FileUtils::getInstance()->getWritablePath();
    if (!path.empty() && path.back() != '/') {
        path.push_back('/');
    }
    return path;
}

const char* folderOf(PicturePaths::File file) {
    return file == PicturePaths::File::Image ? PicturePaths::kImageFolder : PicturePaths::kDataFolder;
}

}  // namespace

const char* PicturePaths::extension(File file) {
    switch (file) {
        case File::Image:
            return ".png";
        case File::Picture:
            return ".qm1";
        case File::State:
            return ".qm2";
    }
    return "";
}

bool PicturePaths::isImport(const std::string& name) {
    return name.find(kImportCategory) != std::string::npos;
}

std::string PicturePaths::shippedPath(const std::string& name, File file) {
    return std::string(kShippedRoot) + folderOf(file) + name + extension(file);
}

std::string PicturePaths::playerPath(const std::string& name, File file) {
    return writableFolder() + folderOf(file) + name + extension(file);
}

std::string PicturePaths::pathToRead(const std::string& name, File file, bool listed) {
    // An unlisted picture skips the player's copy even when that file exists.
    if (listed) {
        std::string own = playerPath(name, file);
        if (engine::FileUtils::getInstance()->isFileExist(own)) {
            return own;
        }
    }
    // An import's image is left out here, so when unlisted it resolves to the shipped image path.
    if (file != File::Image && isImport(name)) {
        return writableFolder() + kImportDataFolder + name + extension(file);
    }
    return shippedPath(name, file);
}

std::string PicturePaths::categoryDataFolder(const std::string& folder) {
    std::string trimmed = folder;
    while (trimmed.size() > 1 && trimmed.back() == '/') {
        trimmed.pop_back();
    }
    const size_t slash = trimmed.rfind('/');
    const std::string last = slash == std::string::npos ? trimmed : trimmed.substr(slash + 1);
    return writableFolder() + kDataFolder + last;
}

std::string PicturePaths::shippedCounterpart(const std::string& path) {
    const std::string writable = writableFolder();
    const size_t below = path.compare(0, writable.size(), writable) == 0 ? writable.size() : 0;
    if (path.find(kImportCategory, below) != std::string::npos) {
        return {};  // imported pictures have no shipped counterpart
    }
    const size_t at = path.find("pictureData", below);
    if (at == std::string::npos) {
        return {};
    }
    // "pictureData/Food/pic_01.qm2" below the writable folder becomes
    // "game/pictureData/Food/pic_01.qm2".
    std::string shipped = kShippedRoot + path.substr(at);
    return shipped == path ? std::string() : shipped;  // "" for the shipped file itself
}

}  // namespace model
