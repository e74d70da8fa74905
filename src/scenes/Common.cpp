/*
 * Gives the scenes a shared layout area, layout file names, the common sounds and the banner
 * clean-up. The origin and size getters and the tablet test all go through getVisibleRect(), so
 * they agree on one corrected rectangle. It is worked out anew on each call, so a changed window
 * shows up at once.
 */
#include "scenes/Common.h"

#include "engine/director/Director.h"
#include "engine/scene/Node.h"
#include "framework/utils/KZUtils.h"
#include "scenes/GameSession.h"

namespace scenes {
namespace {

// The insets of the tall phones the layouts were drawn for, in design units.
constexpr float kTopInset = 90.1133041381836f;
constexpr float kBottomInset = 70.99835968017578f;
constexpr float kSideInset = 180.2266082763672f;
constexpr float kLandscapeBottomInset = 43.00800323486328f;

}  // namespace

kit::SoundController& Common::sound = kit::soundController();

engine::Rect Common::correctVisibleRect(const engine::Rect& visible) {
    engine::Rect rect = visible;
    const float w = visible.size.width;
    const float h = visible.size.height;
    const bool portrait = h >= w;
    const float m = portrait ? h : w;
    if (!(m > 1660.0f && m < 1665.0f)) {
        return rect;
    }
    if (portrait) {
        // For 768 x 1663 the height becomes 1663 - 90.11 - 71.00 = 1501.89. Only the bottom inset
        // moves the origin, because y grows upwards.
        rect.size.height = h - kTopInset - kBottomInset;
        rect.origin.y += kBottomInset;
    } else {
        rect.size.width = w - kSideInset;
        rect.size.height = h - kLandscapeBottomInset;
        // The side inset covers both sides, so half of it (90.11) moves the origin and the area
        // stays centred: a width of 1663 becomes 1482.77.
        rect.origin.x += kSideInset / 2.0f;
        rect.origin.y += kLandscapeBottomInset;
    }
    return rect;
}

engine::Rect Common::getVisibleRect() {
    return correctVisibleRect(engine::Director::getInstance()->getVisibleRect());
}

engine::Vec2 Common::getVisibleOrigin() {
    return getVisibleRect().origin;
}

engine::Size Common::getVisibleSize() {
    return getVisibleRect().size;
}

bool Common::isPadScreen() {
    const engine::Size size = getVisibleSize();
    // An empty area would otherwise divide by zero below.
    if (size.height <= 0.0f) {
        return false;
    }
    const float aspect = size.width / size.height;
    // 768 x 1024 gives 0.75 and counts as a tablet; the corrected 768 x 1501.89 gives 0.51 and
    // doesn't.
    return aspect >= 0.74f && aspect < 0.76f;
}

std::string Common::getLayoutFile(const std::string& name) {
    return "game/json/" + name + (isPadScreen() ? "Pad" : "") + ".json";
}

void Common::loadCommonEffect() {
    sound.preloadGroup("Common");
}

engine::Size Common::getAdsSize() {
    return framework::KZUtils::getAdsSize(53);
}

void Common::showAds(bool) {}

void Common::showAds() {}

void Common::hideAds() {
    GameSession* session = GameSession::getInstance();
    // The session holds the layer weakly, so this reads null when the layer was already destroyed,
    // and only the host's ad is left to hide.
    if (engine::Node* layer = session->getBannerBgLayer(); layer != nullptr) {
        layer->removeFromParentAndCleanup(true);
    }
    session->setBannerBgLayer(nullptr);
    framework::KZUtils::hideAds();
}

}  // namespace scenes
