#pragma once

#include <string>

#include "engine/base/Geometry.h"
#include "kit/audio/SoundController.h"

namespace scenes {

/// What every scene shares: the sound controller, the visible rectangle the screens lay themselves out by, the
/// preload of the common sounds and the hooks to the host's banner ad. Main thread only.
class Common {
public:
    /// The process-wide sound controller; every sound key ("Common:button" and the like) is played through it.
    static kit::SoundController& sound;

    /// The director's visible area with the insets of tall screens taken off (see correctVisibleRect).
    static engine::Vec2 getVisibleOrigin();
    static engine::Size getVisibleSize();
    static engine::Rect getVisibleRect();
    /// The correction for tall screens: when the larger side m of the area is in (1660, 1665), a portrait area
    /// loses its top and bottom insets, a landscape one its side and bottom insets; any other area is returned as
    /// it is. Design units.
    static engine::Rect correctVisibleRect(const engine::Rect& visible);

    /// Whether the visible rectangle has a tablet's shape: 0.74 <= width / height < 0.76.
    static bool isPadScreen();
    /// The layout file "game/json/<name>.json", or its tablet variant "game/json/<name>Pad.json" on a tablet's shape.
    static std::string getLayoutFile(const std::string& name);

    /// Preloads every sound of the group "Common", in the order of the sound table.
    static void loadCommonEffect();

    /// The size of the host's banner ad (design units; zero when the host shows none).
    static engine::Size getAdsSize();
    /// Banner-ad hooks: this game shows none.
    static void showAds(bool top);
    static void showAds();
    /// Removes the banner background layer the session holds (with clean-up), forgets it and hides the host's ad.
    static void hideAds();
};

}  // namespace scenes
