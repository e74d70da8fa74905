/*
 * Shows a content node above a mask that covers the window, and runs its opening and closing
 * animations. Construction leaves dialog and content hidden or disabled; show enables the content,
 * fades the mask in and starts the animation that ends in onDialogShown. The content's enabled
 * flag marks the dialog as open: close works while it is set and clears it first. Touches outside
 * the content and the back key can both lead to invokeOrClose, which prefers clicking the
 * content's own back or close button.
 */
#include "kit/dialogs/QMModalDialog.h"

#include "engine/actions/ActionEase.h"
#include "engine/actions/ActionInstant.h"
#include "engine/actions/ActionInterval.h"
#include "engine/base/Log.h"
#include "engine/director/Director.h"
#include "framework/utils/KZUtils.h"
#include "kit/dialogs/QMKitBridge.h"

namespace kit {

using engine::CallFunc;
using engine::DelayTime;
using engine::Hide;
using engine::ScaleTo;
using engine::Sequence;
using engine::Show;
using framework::KZBase;

namespace {

engine::Size windowSize() {
    return engine::Director::getInstance()->getWinSize();
}

}  // namespace

QMModalDialog* QMModalDialog::create(KZBase* content, bool removeOnClose) {
    auto* dialog = new QMModalDialog();
    if (!dialog->init(content, removeOnClose)) {
        delete dialog;
        return nullptr;
    }
    // The caller has to add the dialog to a parent or retain it to keep it beyond the autorelease.
    dialog->autorelease();
    return dialog;
}

std::string QMModalDialog::layoutFileFor(const std::string& file) {
    const engine::Size& visible = engine::Director::getInstance()->getVisibleSize();
    return layoutFileFor(file, visible.width, visible.height);
}

std::string QMModalDialog::layoutFileFor(const std::string& file, float visibleWidth, float visibleHeight) {
    const float ratio = visibleHeight > 0 ? visibleWidth / visibleHeight : 0.0f;
    // Picks the "Pad" layout for screens near 3:4: 768 by 1024 gives 0.75 and turns "confirm.json"
    // into "confirmPad.json", while 640 by 1136 gives about 0.56 and keeps the name. A height of 0
    // counts as ratio 0 and keeps it too.
    if (ratio < 0.74f || ratio >= 0.76f) {
        return file;
    }
    const size_t dot = file.rfind('.');
    const size_t slash = file.rfind('/');
    // A dot before the last slash belongs to a folder, not to an extension: "ui.v2/confirm"
    // becomes "ui.v2/confirmPad".
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) {
        return file + "Pad";
    }
    return file.substr(0, dot) + "Pad" + file.substr(dot);
}

KZBase* QMModalDialog::createLayoutContent(const std::string& file) {
    const std::string name = layoutFileFor(file);
    engine::Node* node = QMKitBridge::createLayout(name);
    KZBase* content = KZBase::convertToKZBase(node);
    if (content == nullptr) {
        engine::logDebug("KZUtils", "%s: %s", "createLayoutContent", ("no dialog content from " + name).c_str());
        // An unusable node is nobody's: the loader handed it over autoreleased.
    }
    return content;
}

bool QMModalDialog::init(KZBase* content, bool removeOnClose) {
    if (content == nullptr || !KZLayer::init()) {
        return false;
    }
    maskOpacity_ = 150;
    maskDuration_ = 0.5f;
    removeOnClose_ = removeOnClose;
    backKey_ = nullptr;
    onDialogClose_ = nullptr;
    onDialogShown_ = nullptr;
    shown_ = false;
    // Has to start hidden, because show returns at once for a visible dialog.
    setVisible(false);

    setClickAble(true);
    noClickMoveEffect();
    setTouchSwallowsTouches(true);
    const engine::Size win = windowSize();
    // The touch area is the whole window, so the dialog can claim touches that miss the content.
    setCustomizeTouchRect(engine::Rect(0, 0, win.width, win.height), false);

    mask_ = engine::LayerColor::create(engine::Color4B(0, 0, 0, 0));
    mask_->setOpacity(0);
    addChild(mask_, kMaskZOrder);

    content_ = content;
    // The animations later scale relative to the scale saved here.
    content->saveCurrentScale();
    content->saveCurrentPosition();
    content->saveCurrentRotation();
    content->setClickAble(true);
    content->noClickMoveEffect();
    content->setTouchSwallowsTouches(true);
    // The enabled state is saved before the content is disabled. In the reverse order, show would
    // restore the disabled state and close would then do nothing.
    content->saveCurrentEnabled(true);
    content->setEnabled(false, true);
    addChild(content->nodeInstance(), kContentZOrder);

    setKeyEscapeClose(true);
    return true;
}

void QMModalDialog::setOnClickOutside(TouchCallback callback) {
    setOnClick(std::move(callback));
    setClickAble(true);  // the dialog keeps claiming touches outside the content without a callback too
}

void QMModalDialog::setClickOutsideClose(bool on) {
    if (on) {
        // The dialog itself stores this callback, so a strong reference would keep the dialog
        // alive through its own member.
        engine::WeakPtr<QMModalDialog> self(this);
        setOnClickOutside([self](engine::Node*, framework::KZTouchEvent&) {
            if (QMModalDialog* dialog = self.get()) {
                dialog->invokeOrClose();
            }
        });
    } else {
        setOnClickOutside({});
    }
}

void QMModalDialog::setKeyEscapeClose(bool on) {
    // Repeated calls with the same value change nothing: a second back key is not added, and
    // clearing the pointer on removal lets a later call create a new one.
    if (on && backKey_ == nullptr) {
        engine::WeakPtr<QMModalDialog> self(this);
        backKey_ = QMToolbar::createBackKey([self] {
            if (QMModalDialog* dialog = self.get()) {
                dialog->invokeOrClose();
            }
        });
        addChild(backKey_, kBackKeyZOrder);
    } else if (!on && backKey_ != nullptr) {
        backKey_->removeFromParentAndCleanup(true);
        backKey_ = nullptr;
    }
}

void QMModalDialog::show(int type) {
    // A closing dialog stays visible until its delayed Hide runs, so a show during that time is
    // ignored as well.
    if (isVisible()) {
        return;
    }
    animationType_ = type;
    shown_ = false;
    // The content's node stays hidden until the Show step that begins the opening sequence.
    node()->setVisible(false);
    content_->restoreSavedEnabled(true);
    setVisible(true);

    // The mask covers the window wherever the dialog itself sits.
    const engine::Size win = windowSize();
    // Converts the window into the dialog's own coordinates: for an unscaled dialog whose origin
    // is at (100, 50), the mask goes to (-100, -50) at full window size.
    const engine::Rect cover = getWorldToNodeTransform().apply(engine::Rect(0, 0, win.width, win.height));
    mask_->setContentSize(cover.size);
    mask_->setPosition(cover.origin);

    doShowMaskLayer();
    doShowAnimation(type);
}

void QMModalDialog::doShowMaskLayer() {
    mask_->stopAllActions();
    mask_->runAction(engine::FadeTo::create(maskDuration_, maskOpacity_));
}

void QMModalDialog::doHideMaskLayer() {
    mask_->stopAllActions();
    mask_->runAction(engine::FadeTo::create(maskDuration_, 0));
}

void QMModalDialog::onDialogShown() {
    shown_ = true;
    if (onDialogShown_) {
        // Runs a copy, so the callback may replace or clear onDialogShown_ without destroying the
        // function being executed.
        DialogCallback callback = onDialogShown_;
        callback(this);
    }
}

void QMModalDialog::doShowAnimation(int type) {
    const float s = savedScale();
    engine::Node* n = node();
    n->stopAllActions();
    // Resets whatever scale an earlier closing animation left behind, then grows from half the
    // saved scale.
    n->setScale(s * 0.5f);
    auto shownStep = [this] { return CallFunc::create([this] { onDialogShown(); }); };
    switch (type) {
        case 1:
            content_->runActionFadeInSavedOpacity(0.3f, 0, true, 0, false);
            // With a saved scale of 1 the content goes from 0.5 to 1.2, 0.8 and 1 in 0.4 seconds.
            // Reporting the dialog as shown is the last step, so a close before then stops the
            // sequence and onDialogShown does not run.
            n->runAction(Sequence::create({Show::create(), ScaleTo::create(0.2f, s * 1.2f),
                                           ScaleTo::create(0.1f, s * 0.8f), ScaleTo::create(0.1f, s), shownStep()}));
            break;
        case 2:
            content_->runActionFadeInSavedOpacity(0.3f, 0, true, 0, false);
            n->runAction(
                Sequence::create({Show::create(), engine::EaseBackOut::create(ScaleTo::create(0.5f, s)), shownStep()}));
            break;
        default:
            break;  // the content stays hidden and the dialog never counts as shown
    }
}

void QMModalDialog::close(int type) {
    // The content is disabled before the first show too, so closing a dialog that was not opened
    // does nothing.
    if (content_ == nullptr || !content_->isEnabled()) {
        return;  // closed, or already closing
    }
    // Disabling comes before the close callback, so a callback that calls close again returns at
    // the test above.
    content_->setEnabled(false, true);
    // Must precede doCloseHide, whose delayed hide and removal are actions on this same node and
    // would be cancelled.
    stopAllActions();
    doHideMaskLayer();
    doEventClosed();
    doCloseHide();
    doCloseAnimation(type == -1 ? animationType_ : type);
}

void QMModalDialog::doEventClosed() {
    if (onDialogClose_) {
        DialogCallback callback = onDialogClose_;
        callback(this);
    }
}

void QMModalDialog::doCloseHide() {
    // These timers run on the dialog, apart from the content's animation, so it also goes away for
    // a type that has no animation.
    runAction(Sequence::create({DelayTime::create(kCloseHideDelay), Hide::create()}));
    if (removeOnClose_) {
        runAction(Sequence::create({DelayTime::create(kCloseRemoveDelay), engine::RemoveSelf::create(true)}));
    }
}

void QMModalDialog::doCloseAnimation(int type) {
    const float s = savedScale();
    engine::Node* n = node();
    n->stopAllActions();
    switch (type) {
        case 1:
            content_->runActionFadeOut(0.2f, 0.2f, false, 0, false);
            n->runAction(
                Sequence::create({ScaleTo::create(0.2f, s * 1.3f), ScaleTo::create(0.2f, s * 0.1f), Hide::create()}));
            break;
        case 2:
            content_->runActionFadeOut(0.2f, 0.3f, false, 0, false);
            n->runAction(
                Sequence::create({engine::Spawn::create({engine::FadeOut::create(0.5f),
                                                         engine::EaseBackIn::create(ScaleTo::create(0.5f, 0.5f))}),
                                  Hide::create()}));
            break;
        default:
            break;
    }
}

bool QMModalDialog::touchBegan(engine::Touch* touch) {
    // A hidden or disabled dialog claims no touch, although its touch area spans the window.
    if (!isVisible() || !isEnabled()) {
        return false;
    }
    // Touches on the content are the content's, or, while it is disabled, whatever lies below.
    if (content_ != nullptr && content_->containsTouchLocation(touch)) {
        return false;
    }
    return KZLayer::touchBegan(touch);
}

void QMModalDialog::invokeOrClose() {
    engine::Node* found = framework::KZUtils::findChildByTag(getContentNode(), QMToolbar::kTagBack);
    // The close tag is tried when no node has the back tag, and also when the node found is not a
    // framework node.
    KZBase* button = KZBase::convertToKZBase(found);
    if (button == nullptr) {
        button = KZBase::convertToKZBase(framework::KZUtils::findChildByTag(getContentNode(), QMToolbar::kTagClose));
    }
    // A framework node reports clicks only when it has a click callback (or a double-click one).
    if (button == nullptr || !button->isClickAble()) {
        close(-1);
        return;
    }
    if (!button->isEnabled() || !framework::KZUtils::isVisibleInParent(button->nodeInstance())) {
        return;  // the close button cannot be tapped now, so neither does the back key
    }
    // The click handler may remove the dialog, and the button with it; this reference keeps them
    // until the call has returned.
    engine::RefPtr<QMModalDialog> keepAlive(this);
    framework::KZTouchEvent event;
    event.base = button;
    // The plain click callback: no press animation or click sound, as no finger touched it.
    button->KZBase::doEventClick(button->nodeInstance(), event);
}

}  // namespace kit
