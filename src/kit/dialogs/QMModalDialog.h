#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "engine/base/RefPtr.h"
#include "engine/scene/Layer.h"
#include "framework/nodes/KZLayer.h"
#include "kit/dialogs/QMToolbar.h"

namespace kit {

/// Animation types of show and close (1 and 2 for QMModalDialog, 1 to 11 for QMModalDialogEx).
enum class QMModalDialogAnimationType : int {
    kScaleBounce = 1,
    kBackOut = 2,
    kScaleSoft = 3,
    kScaleFromZero = 4,
    kScaleFromLarge = 5,
    kDropFromTop = 6,
    kRiseFromBottom = 7,
    kUnfold = 8,
    kFade = 9,
    kFadeScale = 10,
    kNone = 11,
};

/// Wraps a content node (any framework node, normally a layout) in a full-window layer: a black mask dims the
/// scene, every touch outside the content is claimed and swallowed so nothing underneath reacts, the content plays
/// an entry and an exit animation, the back key (and optionally a click outside) closes it, and the owner hears
/// when it has been shown and when it closes. Dialogs are created once and shown again and again.
///
/// Hidden -> open (show: content enabled) -> shown (entry animation done) -> closing (close: content disabled, mask
/// fading, exit animation; still visible for 0.6 s) -> hidden, or removed from its parent at 0.7 s. show is ignored
/// while visible and close while the content is disabled. Several dialogs may be open at once: the back key goes to
/// the front-most visible one only (see QMToolbar).
class QMModalDialog : public framework::KZLayer {
public:
    using DialogCallback = std::function<void(QMModalDialog*)>;

    static constexpr int kContentZOrder = 100;
    static constexpr int kMaskZOrder = 1;
    static constexpr int kBackKeyZOrder = -1;
    /// How long a closing dialog stays visible, and when it removes itself (removeOnClose).
    static constexpr float kCloseHideDelay = 0.6f;
    static constexpr float kCloseRemoveDelay = 0.7f;

    /// Null when the layer cannot be initialised or `content` is null.
    static QMModalDialog* create(framework::KZBase* content, bool removeOnClose);

    /// The layout file to use for `file` ("game/json/confirm.json"): its "Pad" variant ("confirmPad.json") when
    /// 0.74 <= visible width / visible height < 0.76.
    static std::string layoutFileFor(const std::string& file);
    static std::string layoutFileFor(const std::string& file, float visibleWidth, float visibleHeight);
    /// The content built from the layout file (its Pad variant on Pad screens) through QMKitBridge::createLayout;
    /// null, with a log line, when it cannot be built or is not a framework node.
    static framework::KZBase* createLayoutContent(const std::string& file);

    // Virtual operations in this order after the layer's.
    virtual void doEventClosed();
    virtual void invokeOrClose();
    virtual void doCloseHide();
    virtual void doShowAnimation(int type);
    virtual void doCloseAnimation(int type);
    virtual void onDialogShown();
    virtual void doShowMaskLayer();
    virtual void doHideMaskLayer();
    using KZLayer::init;
    virtual bool init(framework::KZBase* content, bool removeOnClose);
    bool touchBegan(engine::Touch* touch) override;
    virtual void show(QMModalDialogAnimationType type) { show(static_cast<int>(type)); }
    virtual void show(int type);
    /// -1: the type of the last show.
    virtual void close(int type);

    bool isShowing() const { return isVisible(); }
    bool isShown() const { return isVisible() && shown_; }
    framework::KZBase* getContent() const { return content_; }
    engine::Node* getContentNode() const { return content_ != nullptr ? content_->nodeInstance() : nullptr; }
    engine::LayerColor* getMaskLayer() const { return mask_; }
    QMToolbar* getBackKey() const { return backKey_; }
    int getAnimationType() const { return animationType_; }

    void setMaskOpacity(uint8_t opacity) { maskOpacity_ = opacity; }
    uint8_t getMaskOpacity() const { return maskOpacity_; }
    void setMaskDuration(float seconds) { maskDuration_ = seconds; }
    float getMaskDuration() const { return maskDuration_; }
    void setOnDialogShown(DialogCallback callback) { onDialogShown_ = std::move(callback); }
    void setOnDialogClose(DialogCallback callback) { onDialogClose_ = std::move(callback); }
    /// The click callback of the dialog's own touch area: a click outside the content.
    void setOnClickOutside(TouchCallback callback);
    /// True: a click outside acts like the back key; false: a click outside does nothing. Replaces setOnClickOutside.
    void setClickOutsideClose(bool on);
    /// The back key closes the dialog (on from init).
    void setKeyEscapeClose(bool on);

protected:
    /// The content's saved scale (taken by init).
    float savedScale() const { return content_->getSavedScale(); }
    engine::Node* node() const { return content_->nodeInstance(); }

    framework::KZBase* content_ = nullptr;  // owned through the tree
    uint8_t maskOpacity_ = 150;
    float maskDuration_ = 0.5f;
    bool removeOnClose_ = false;
    bool shown_ = false;
    QMToolbar* backKey_ = nullptr;        // a child
    engine::LayerColor* mask_ = nullptr;  // a child
    int animationType_ = 0;
    DialogCallback onDialogClose_;
    DialogCallback onDialogShown_;
};

/// A modal dialog with nine more animation types, the sounds "Common:popup" and "Common:close", named sprites of
/// the content that pop in one after another, a mask that darkens only after the entry, and a callback when the
/// exit animation has finished.
class QMModalDialogEx : public QMModalDialog {
public:
    static constexpr const char* kSoundPopup = "Common:popup";
    static constexpr const char* kSoundClose = "Common:close";

    static QMModalDialogEx* create(framework::KZBase* content, bool removeOnClose);
    /// A dialog whose content is built from the layout file (see createLayoutContent); null when it cannot be.
    static QMModalDialogEx* createFromLayout(const std::string& file, bool removeOnClose);

    void doShowAnimation(int type) override;
    void doCloseAnimation(int type) override;
    void onDialogShown() override { QMModalDialog::onDialogShown(); }
    bool init(framework::KZBase* content, bool removeOnClose) override;
    using QMModalDialog::show;
    void show(int type) override;
    void close(int type) override { QMModalDialog::close(type); }
    virtual void onDialogClosedDone();

    void setOnDialogCloseDone(DialogCallback callback) { onDialogCloseDone_ = std::move(callback); }
    void setAddButtonInterval(float seconds) { addButtonInterval_ = seconds; }
    float getAddButtonInterval() const { return addButtonInterval_; }
    void addAniButton(const std::string& name) { aniButtonNames_.push_back(name); }
    /// Each named sprite grows from nothing to its saved scale, one after another.
    void playButtonShowAni();

protected:
    std::vector<std::string> aniButtonNames_;
    float addButtonInterval_ = 0.2f;
    DialogCallback onDialogCloseDone_;
};

}  // namespace kit
