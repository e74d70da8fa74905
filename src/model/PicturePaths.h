#pragma once

#include <string>

namespace model {

/// Where a picture's three files live, in one place for the game, the upgrade of old colouring states and the
/// converter. A picture name is a category, "/" and "pic_NN" ("Fashion/pic_03"); imports are "Import/pic_N".
///
/// - image (thumbnail) "picture/<name>.png", picture file "pictureData/<name>.qm1", colouring state
///   "pictureData/<name>.qm2";
/// - the shipped copies sit under the resource folder "game/", the player's copies at the same paths in the
///   writable folder, and an import's untouched copy at writable "importData/<name>.qm1" / ".qm2".
///
/// Names are not checked here: callers refuse names that are not safe relative paths first.
class PicturePaths {
public:
    static constexpr const char* kShippedRoot = "game/";
    static constexpr const char* kImageFolder = "picture/";
    static constexpr const char* kDataFolder = "pictureData/";
    static constexpr const char* kImportDataFolder = "importData/";
    static constexpr const char* kImportCategory = "Import";

    enum class File { Image, Picture, State };

    /// ".png", ".qm1" or ".qm2".
    static const char* extension(File file);
    /// True for an imported picture's name (it contains "Import").
    static bool isImport(const std::string& name);

    /// "game/picture/<name>.png" or "game/pictureData/<name>.qm1|.qm2".
    static std::string shippedPath(const std::string& name, File file);
    /// The same path in the writable folder: where the player's copy is (or goes).
    static std::string playerPath(const std::string& name, File file);
    /// The file to read for a picture. `listed` tells whether the player has worked on or imported it (it is in the
    /// works or the imports list): then the player's copy is used when it exists. Otherwise an import's picture and
    /// state files come from its untouched copy under "importData/", and everything else is the shipped copy.
    static std::string pathToRead(const std::string& name, File file, bool listed);

    /// Writable "pictureData/" followed by the last path component of a category folder ("game/picture/Food_0" ->
    /// ".../pictureData/Food_0"): where the generator writes that category's shipped picture files.
    static std::string categoryDataFolder(const std::string& folder);

    /// The shipped file an old colouring state at `path` is upgraded against: "game/" followed by the part of the
    /// path from its first "pictureData". Only the part below the writable folder is looked at, so the folders
    /// above it (a home folder named "Imports") change nothing. "" when there is no counterpart: an import, a path
    /// without "pictureData", or the shipped file itself.
    static std::string shippedCounterpart(const std::string& path);
};

}  // namespace model
