#pragma once

#include <string>

namespace scenes {

/// Where a picture's files live. A picture the player has worked on or imported (an entry of "worksName" or
/// "importsName") has its own copy in the writable folder; every other one is read from the shipped files, and an
/// import falls back to its untouched copy under "importData/". The folder rules are model::PicturePaths'; this
/// adds the player's lists.
/// A name that is not a safe relative path (a ".." piece, a leading "/") gets "" from all three, with an error line.
class GameUtils {
public:
    /// The picture's thumbnail: writable "picture/<name>.png" when the player has one, else "game/picture/<name>.png".
    static std::string getPicFilePath(const std::string& name);
    /// The picture file (".qm1").
    static std::string getLb1FilePath(const std::string& name);
    /// The colouring-state file (".qm2").
    static std::string getLb2FilePath(const std::string& name);
};

}  // namespace scenes
