/*
 * Finds a picture's files, reads them and tells whether the picture can be opened. The checks grow
 * in cost: exist only looks for files, imageLoaded decodes the tile's image if no texture is
 * cached, and canOpen reads everything and builds a board from it. Location carries the resolved
 * paths, so load and canOpen need no lookup of their own when given one.
 */
#include "scenes/PictureFiles.h"

#include "board/BoardState.h"
#include "engine/base/Log.h"
#include "engine/platform/FileUtils.h"
#include "engine/platform/Image.h"
#include "engine/render/TextureCache.h"
#include "model/PixelImage.h"
#include "model/PixelMap.h"
#include "scenes/GameUtils.h"

namespace scenes {

// Defaulted here because the header only declares PixelImage and PixelMap, and unique_ptr needs
// the full types to delete them.
PictureFiles::PictureFiles() = default;
PictureFiles::~PictureFiles() = default;
PictureFiles::PictureFiles(PictureFiles&&) noexcept = default;
PictureFiles& PictureFiles::operator=(PictureFiles&&) noexcept = default;

PictureFiles::Location PictureFiles::Location::of(const std::string& name) {
    return Location{name, GameUtils::getPicFilePath(name), GameUtils::getLb1FilePath(name),
                    GameUtils::getLb2FilePath(name)};
}

bool PictureFiles::load(const Location& where) {
    image = where.picture.empty() ? nullptr : model::PixelImage::deserializeFromFile(where.picture);
    map.reset();
    if (image) {
        // Only a missing state file leads to a fresh map. A state that exists but cannot be read
        // leaves map null, and the load fails below, possibly with image already set.
        if (engine::FileUtils::getInstance()->isFileExist(where.state)) {
            map = model::PixelMap::deserializeFromFile(where.state);
        } else {
            map = std::make_unique<model::PixelMap>(*image);
        }
    }
    if (!image || !map) {
        engine::logError("GameScene", "cannot open \"%s\": its picture or colouring state cannot be read",
                         where.name.c_str());
        return false;
    }
    return true;
}

bool PictureFiles::exist(const std::string& name) {
    engine::FileUtils* files = engine::FileUtils::getInstance();
    const std::string image = GameUtils::getPicFilePath(name);
    const std::string picture = GameUtils::getLb1FilePath(name);
    // The state file is not asked for, since load makes a fresh state when there is none.
    return !image.empty() && !picture.empty() && files->isFileExist(image) && files->isFileExist(picture);
}

bool PictureFiles::imageLoaded(const std::string& file) {
    if (engine::TextureCache::getInstance()->getTextureForKey(file) != nullptr) {
        return true;
    }
    engine::Image image;
    return image.initWithImageFile(file);
}

bool PictureFiles::canOpen(const Location& where, bool withImage) {
    // The image is the costly part (a decode of 256 x 256 pixels); the gallery's own load of it finds it damaged.
    if (engine::Image image; withImage && (where.image.empty() || !image.initWithImageFile(where.image))) {
        return false;
    }
    PictureFiles files;
    if (!files.load(where)) {
        return false;
    }
    // A cut-off file still reads, as a smaller picture or state; the board's own check finds that they disagree.
    return board::BoardState::create(std::move(files.image), std::move(files.map)) != nullptr;
}

}  // namespace scenes
