#pragma once

#include <string>

namespace engine {
class Node;
}
namespace framework {
class KZLayerJsonEx;
}

namespace scenes {

/// The layout of one of the game's dialogs: the file (its "Pad" variant on Pad screens) loaded, anchored at its
/// centre in the middle of the window, and that position saved for show(). Null, with an error line, when the file
/// cannot be loaded.
framework::KZLayerJsonEx* createDialogLayout(const std::string& file);

/// The direct child of `parent` with the name; null, with an error line naming the layout, when missing.
engine::Node* requireChild(engine::Node* parent, const std::string& name, const std::string& layout);

}  // namespace scenes
