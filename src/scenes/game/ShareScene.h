#pragma once

#include <functional>
#include <memory>
#include <string>

#include "engine/base/Geometry.h"

namespace engine {
class Node;
}

namespace framework {
class KZLayer;
class KZLayerJson;
}  // namespace framework

namespace scenes {

class GameScene;

/// The share screen: the "shareScene" layer of the main layout. Opened from the colouring screen, it photographs
/// the board as "share.png" in the writable folder, shows it large, and its share button hands the image file to
/// the host's share sheet with one of the three share texts. Its back button returns to the colouring screen.
/// The main scene owns it; the layout and the colouring screen must outlive it. Main thread only.
class ShareScene {
public:
    static constexpr float kSlideTime = 0.2f;
    static constexpr int kFirstShareText = 18;
    static constexpr int kShareTextCount = 3;

    struct Setup {
        /// The layout with the screen's nodes (the main layout); required.
        framework::KZLayerJson* layout = nullptr;
        /// The colouring screen it covers; required.
        GameScene* gameScene = nullptr;
        engine::Rect visibleRect;
        /// The host's banner ad: true shows it, false hides it. Empty: nothing.
        std::function<void(bool)> showAds;
        /// The text of a message key (the message table).
        std::function<std::string(const std::string&)> messageText;
        /// The product's share link and hashtag.
        std::string link;
        std::string tag;
    };

    /// The screen over the layout's nodes, or null (with an error line) when one of them is missing.
    static std::unique_ptr<ShareScene> create(Setup setup);

    /// The colouring screen's share button: capture, show, slide in.
    void onGameSceneShareBtnClicked();
    void onShareBackBtnClicked();
    /// Hands the captured image to the host with a share text.
    void onShareShareBtnClicked();
    /// The detail dialog's share button: the tile's image file straight to the host.
    void onDetailShareBtnClicked(const std::string& imageFile);

    /// Writable "share.png".
    static std::string shareImagePath();
    framework::KZLayer* getShareSceneLayer() const { return shareScene_; }
    engine::Node* getPicture() const { return pic_; }

private:
    explicit ShareScene(Setup setup) : setup_(std::move(setup)) {}
    bool init();
    std::string shareText() const;

    Setup setup_;
    framework::KZLayer* shareScene_ = nullptr;
    engine::Node* pic_ = nullptr;
    engine::Node* picArea_ = nullptr;
};

}  // namespace scenes
