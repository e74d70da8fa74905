#pragma once

#include <array>
#include <functional>

#include "engine/base/Geometry.h"
#include "kit/dialogs/QMModalDialog.h"

namespace engine {
class Label;
class Node;
}  // namespace engine
namespace framework {
class KZLayerJsonEx;
class KZSprite;
struct KZTouchEvent;
}  // namespace framework

namespace scenes {

/// The four-page dialog that explains colouring, shown over the board until the player has closed it once. The
/// pages slide under the finger and snap; a tap advances one page; a dot row shows the page; on the last page an OK
/// button fades in. Closing it (with "back" or OK) stores "popedTutorialDialog" = true for good, and when the close
/// animation has finished lets touches through again (GameSaveData's CannotTouchEveryThing) and asks for the
/// banner advert back. Created once and reused with updateData.
class TutorialDialog : public kit::QMModalDialogEx {
public:
    static constexpr const char* kLayoutFile = "game/json/tutorialDialog.json";
    static constexpr const char* kSettingKey = "popedTutorialDialog";
    static constexpr int kPageCount = 4;
    static constexpr float kPageWidth = 590.0f;
    static constexpr float kOverdrag = 128.0f;
    static constexpr float kSnapSeconds = 0.3f;

    /// Whether the tutorial still has to be shown: the player has never closed it.
    static bool isNeeded();

    /// Null when the layout cannot be loaded or a node the dialog needs is missing.
    static TutorialDialog* create();
    bool init() override;
    using QMModalDialogEx::init;

    /// Back to page 1.
    void updateData();
    /// From the saved place, with the drop animation. Blocks the touches of the rest of the app (GameSaveData's
    /// CannotTouchEveryThing) and hides the banner advert until the dialog has closed.
    void show();
    using QMModalDialogEx::show;
    /// The argument is not used.
    void close(int type) override;

    /// Called once, when the player closes the tutorial for the first time (a usage report).
    void setOnTutorialCompleted(std::function<void()> fn) { onCompleted_ = std::move(fn); }
    /// Shows (true) or hides the host's banner advert: false from show, true when the dialog has closed.
    void setShowAds(std::function<void(bool)> fn) { showAds_ = std::move(fn); }

    bool onLayerTouchAble(engine::Node* node, framework::KZTouchEvent& event);
    bool onLayerWillMoveTo(engine::Node* node, framework::KZTouchEvent& event);
    void onLayerTouchEnded(engine::Node* node, framework::KZTouchEvent& event);
    void onBackButtonClicked();

    void gotoNextPage();
    void gotoPrePage();
    void resumeCurPage();

    int getPage() const { return page_; }
    bool isAnimating() const { return animating_; }
    engine::Node* getPagesLayer() const { return pages_; }
    framework::KZSprite* getOkButton() const { return ok_; }
    engine::Label* getText() const { return text_; }
    framework::KZLayerJsonEx* getLayout() const { return layout_; }

private:
    void snapTo(float x, bool pageChanged);
    void onClosedDone();

    framework::KZLayerJsonEx* layout_ = nullptr;  // the content, owned through the tree
    engine::Node* pages_ = nullptr;
    std::array<framework::KZSprite*, kPageCount> dots_{};
    framework::KZSprite* ok_ = nullptr;
    engine::Label* text_ = nullptr;
    int page_ = 1;
    float rightLimit_ = 0.0f;
    float leftLimit_ = -(kPageCount - 1) * kPageWidth;
    bool animating_ = false;
    engine::Vec2 lastTouchPoint_;  // the finger's screen offset at the previous event
    std::function<void()> onCompleted_;
    std::function<void(bool)> showAds_;
};

}  // namespace scenes
