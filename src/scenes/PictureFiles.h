#pragma once

#include <memory>
#include <string>

namespace model {
class PixelImage;
class PixelMap;
}  // namespace model

namespace scenes {

/// A picture's two files as the colouring screen reads them (from where GameUtils says), and the check the gallery
/// makes before it opens a picture, so that a picture whose files are missing or damaged opens nothing.
struct PictureFiles {
    /// Where a picture's files are read from. Found on the main thread (the player's lists decide it); the files
    /// may then be read on any thread.
    struct Location {
        std::string name;
        std::string image;
        std::string picture;
        std::string state;
        static Location of(const std::string& name);
    };

    std::unique_ptr<model::PixelImage> image;
    std::unique_ptr<model::PixelMap> map;

    PictureFiles();
    ~PictureFiles();
    PictureFiles(PictureFiles&&) noexcept;
    PictureFiles& operator=(PictureFiles&&) noexcept;

    /// Reads the picture file and its colouring state; a picture without a state yet gets a fresh one. A state that
    /// cannot be read is refused, never replaced by a fresh one that the next save would write. False with an error
    /// line naming the picture when either cannot be read.
    bool load(const Location& where);
    bool load(const std::string& name) { return load(Location::of(name)); }
    /// Whether the files are there that the gallery tile and the opening need: the tile's image and the picture
    /// file. Only looks for them (no reading), so it can be asked for every tile.
    static bool exist(const std::string& name);
    /// After a load of the tile's image into the texture cache: false when it failed because the file is damaged
    /// (a texture the GL could not take is no fault of the file).
    static bool imageLoaded(const std::string& file);
    /// Whether the picture opens: its picture file and state read and agree with each other as the board needs them
    /// to, and (`withImage`) its image decodes. Any thread.
    static bool canOpen(const Location& where, bool withImage);
    static bool canOpen(const std::string& name) { return canOpen(Location::of(name), true); }
};

}  // namespace scenes
