/*
 * Loads a dialog's layout centred in the window and looks up named children, logging each failure
 * and returning null so that the calling dialog decides what follows.
 */
#include "scenes/dialogs/DialogLayout.h"

#include "engine/base/Log.h"
#include "engine/director/Director.h"
#include "framework/layout/KZLayerJsonEx.h"
#include "kit/dialogs/QMModalDialog.h"

namespace scenes {

framework::KZLayerJsonEx* createDialogLayout(const std::string& file) {
    const std::string chosen = kit::QMModalDialog::layoutFileFor(file);
    framework::KZLayerJsonEx* layout = framework::KZLayerJsonEx::create(chosen);
    if (layout == nullptr) {
        engine::logError("Dialogs", "layout %s could not be loaded", chosen.c_str());
        return nullptr;
    }
    const engine::Size win = engine::Director::getInstance()->getWinSize();
    // With the anchor at the centre, half the window size places it in the middle; this must come
    // before saveCurrentPosition, which records the place.
    layout->setIgnoreAnchorPointForPosition(false);
    layout->setAnchorPoint({0.5f, 0.5f});
    layout->setPosition(win.width / 2, win.height / 2);
    layout->saveCurrentPosition();
    return layout;
}

engine::Node* requireChild(engine::Node* parent, const std::string& name, const std::string& layout) {
    // A null parent counts as a missing child, so an unchecked lookup result can be passed in.
    engine::Node* child = parent != nullptr ? parent->getChildByName(name) : nullptr;
    if (child == nullptr) {
        engine::logError("Dialogs", "layout %s has no node \"%s\"", layout.c_str(), name.c_str());
    }
    return child;
}

}  // namespace scenes
