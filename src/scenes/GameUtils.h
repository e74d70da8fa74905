#pragma once

#include <string>
#include <vector>

#include "engine/base/Geometry.h"

namespace engine {
class Label;
class Node;
class Touch;
}  // namespace engine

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

    /// Scales the sprite (both axes alike) so that its content fits the area, keeping its aspect. A sprite without
    /// a content size is left as it is.
    static void fixPicScaleByArea(engine::Node* sprite, const engine::Size& area);
    /// Shrinks a label whose scaled content overflows the area, by the axis that overflows most; never enlarges.
    static void fixLabelScaleByArea(engine::Label* label, const engine::Size& area);
    /// A parentless copy of a text label: its text, font, dimensions, alignment, colour, opacity, content size,
    /// scale, rotation skew and local z order. Null when the template is null or its font cannot be read.
    static engine::Label* cloneTTFLabel(const engine::Label* label);
    /// Appends the pieces of text between any of the separator characters to out; empty pieces are kept, so ""
    /// gives one empty piece and "a:" gives "a" and "".
    static void split(const std::string& text, const std::string& separators, std::vector<std::string>& out);
    /// The cell key ("%02d%02d" of x and y) of the neighbour dx, dy away from key, each clamped at 0.
    static std::string getNearString(const std::string& key, int dx, int dy);
    /// Whether the touch (converted into the node's parent) falls in the node's bounding box; size is unused.
    static bool isTouchInsideNode(const engine::Touch* touch, const engine::Node* node, const engine::Size& size);
    /// Whether the point (in the node's parent space) falls in the node's bounding box; size is unused.
    static bool isPointInsideNode(const engine::Vec2& point, const engine::Node* node, const engine::Size& size);
};

}  // namespace scenes
