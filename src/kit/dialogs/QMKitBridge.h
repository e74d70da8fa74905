#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace engine {
class Node;
}

namespace kit {

/// What the toolbars and dialogs ask of the services around them (the platform bridge, the sound controller, the
/// layout loader). Each is one replaceable function so that the owner of the service wires it once at start-up and
/// tests can watch the calls; the defaults below work without any of those services. Main thread.
struct QMKitBridge {
    /// Milliseconds for the back- and menu-key timing. Default: the touch base's clock (wall clock unless a test
    /// installed a virtual one).
    static std::function<std::int64_t()> millisecond;
    /// Background-music and effect mute flags. Default: the settings keys "isBGMusicMute" / "isEffectMute".
    static std::function<bool()> getIsBGMusicMute;
    static std::function<void(bool)> setIsBGMusicMute;
    static std::function<void(bool)> setIsEffectMute;
    /// A bridge action with a text argument and no answer. Default: a debug log line.
    static std::function<void(int, const std::string&)> callActionVoid;
    /// Plays / stops a sound key (group ":" name). Default: the button click player KZButton::s_playEffect for
    /// play, nothing for stop.
    static std::function<void(const std::string&)> playSound;
    static std::function<void(const std::string&)> stopSound;
    /// Builds a dialog's content from a layout file ("game/json/confirm.json"); null when it cannot. Default: logs
    /// and builds nothing.
    static std::function<engine::Node*(const std::string&)> createLayout;
    /// The sprite named `name` in a layout built by createLayout (or any content tree). Default: the first node of
    /// that name, depth first, a node before its children, that is a framework sprite.
    static std::function<engine::Node*(engine::Node* content, const std::string& name)> findSubSprite;

    /// Puts every default back (tests).
    static void resetDefaults();
};

}  // namespace kit
