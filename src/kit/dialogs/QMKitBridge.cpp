/*
 * Gives the toolbars and dialogs working defaults for the services they call. Clock, mute flags
 * and bridge actions forward to the framework, sounds go to the shared sound controller and
 * layouts to the JSON layer loader. The defaults are plain forwarding lambdas, so a service is
 * first touched when its function is called.
 */
#include "kit/dialogs/QMKitBridge.h"

#include "engine/base/Log.h"
#include "engine/platform/SettingsStore.h"
#include "engine/scene/Node.h"
#include "framework/layout/KZLayerJsonEx.h"
#include "framework/nodes/KZButton.h"
#include "framework/nodes/KZSprite.h"
#include "framework/touch/KZBase.h"
#include "framework/utils/KZUtils.h"
#include "kit/audio/SoundController.h"

namespace kit {

namespace {

constexpr const char* kTag = "KZUtils";

// Checks a child, then its subtree, then the next sibling; the starting node itself is not tested.
// A node with the right name that is not a KZSprite is passed over, but its children are still
// searched.
engine::Node* findNamed(engine::Node* node, const std::string& name) {
    for (engine::Node* child : node->getChildren()) {
        if (child->getName() == name && dynamic_cast<framework::KZSprite*>(child) != nullptr) {
            return child;
        }
        if (engine::Node* found = findNamed(child, name)) {
            return found;
        }
    }
    return nullptr;
}

}  // namespace

std::function<std::int64_t()> QMKitBridge::millisecond;
std::function<bool()> QMKitBridge::getIsBGMusicMute;
std::function<void(bool)> QMKitBridge::setIsBGMusicMute;
std::function<void(bool)> QMKitBridge::setIsEffectMute;
std::function<void(int, const std::string&)> QMKitBridge::callActionVoid;
std::function<void(const std::string&)> QMKitBridge::playSound;
std::function<void(const std::string&)> QMKitBridge::stopSound;
std::function<engine::Node*(const std::string&)> QMKitBridge::createLayout;
std::function<engine::Node*(engine::Node*, const std::string&)> QMKitBridge::findSubSprite;

// First runs during static initialization, from the constant at the end of the file. The functions
// above are defined earlier in the file and so are constructed before it assigns them.
void QMKitBridge::resetDefaults() {
    millisecond = [] { return framework::KZBase::now(); };
    // The mute flags live with the platform bridge's sound layer, which also applies them to what plays.
    getIsBGMusicMute = [] { return framework::KZUtils::getIsBGMusicMute(); };
    setIsBGMusicMute = [](bool on) { framework::KZUtils::setIsBGMusicMute(on); };
    setIsEffectMute = [](bool on) { framework::KZUtils::setIsEffectMute(on); };
    callActionVoid = [](int code, const std::string& text) { framework::KZUtils::callaction_void(code, text); };
    // The sound id is dropped, so a caller cannot tell a blocked or unknown key from one that
    // played.
    playSound = [](const std::string& key) { soundController().play(key); };
    stopSound = [](const std::string& key) { soundController().stop(key); };
    createLayout = [](const std::string& file) -> engine::Node* {
        engine::Node* layout = framework::KZLayerJsonEx::create(file);
        if (layout == nullptr) {
            engine::logDebug(kTag, "%s: %s", "createLayout", ("cannot build " + file).c_str());
        }
        return layout;
    };
    findSubSprite = [](engine::Node* content, const std::string& name) {
        // Accepting null lets the result of a failed createLayout be passed in directly.
        return content != nullptr ? findNamed(content, name) : nullptr;
    };
}

namespace {
// The defaults are in place before main() runs.
const bool s_defaultsInstalled = (QMKitBridge::resetDefaults(), true);
}  // namespace

}  // namespace kit
