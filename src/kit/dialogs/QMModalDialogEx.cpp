/*
 * Plays the entry and exit of a modal dialog for animation types 1 to 11, with a sound for both
 * and a mask that darkens late. show goes through the base class and then replaces the mask's
 * action. doShowAnimation picks a sequence for the content node that ends in onDialogShown (types
 * 1 and 2 are left to the base class) and then starts the named sprites. doCloseAnimation picks
 * the matching exit, which ends in onDialogClosedDone and so in the owner's callback. Entry and
 * exit share the content node's actions and its saved scale, so starting one cancels what the
 * other still has running on that node.
 */
#include "engine/actions/ActionEase.h"
#include "engine/actions/ActionInstant.h"
#include "engine/actions/ActionInterval.h"
#include "engine/director/Director.h"
#include "kit/dialogs/QMKitBridge.h"
#include "kit/dialogs/QMModalDialog.h"

namespace kit {

using engine::CallFunc;
using engine::DelayTime;
using engine::EaseSineIn;
using engine::EaseSineOut;
using engine::FiniteTimeAction;
using engine::Hide;
using engine::MoveBy;
using engine::MoveTo;
using engine::ScaleTo;
using engine::Sequence;
using engine::Show;
using engine::Vec2;
using framework::KZBase;

namespace {

// The eases the animations name "ease out" and "ease in" have rate 1.
FiniteTimeAction* easeOut(engine::ActionInterval* inner) {
    return engine::EaseOut::create(inner, 1.0f);
}
FiniteTimeAction* easeIn(engine::ActionInterval* inner) {
    return engine::EaseIn::create(inner, 1.0f);
}

}  // namespace

// A dialog whose init fails is deleted directly, because it has not been handed to the autorelease
// pool yet. A returned one is autoreleased, so the caller must add it to the tree or retain it to
// keep it.
QMModalDialogEx* QMModalDialogEx::create(KZBase* content, bool removeOnClose) {
    auto* dialog = new QMModalDialogEx();
    if (!dialog->init(content, removeOnClose)) {
        delete dialog;
        return nullptr;
    }
    dialog->addButtonInterval_ = 0.2f;
    dialog->autorelease();
    return dialog;
}

QMModalDialogEx* QMModalDialogEx::createFromLayout(const std::string& file, bool removeOnClose) {
    KZBase* content = createLayoutContent(file);
    return content != nullptr ? create(content, removeOnClose) : nullptr;
}

bool QMModalDialogEx::init(KZBase* content, bool removeOnClose) {
    if (!QMModalDialog::init(content, removeOnClose)) {
        return false;
    }
    // Set the close-done callback after init, since one set earlier is dropped here.
    onDialogCloseDone_ = nullptr;
    return true;
}

void QMModalDialogEx::show(int type) {
    // The base class ignores a second show by itself, but without this check the mask code below
    // would still run and, on a closing dialog, darken a mask that is fading out.
    if (isVisible()) {
        return;  // ignored while open or closing, the mask included
    }
    QMModalDialog::show(type);
    // The mask darkens only once the entry has had its time.
    mask_->stopAllActions();
    // The wait is maskDuration_ and the fade takes a fixed second. With maskDuration_ at 0.4 and
    // maskOpacity_ at 150, the mask starts to darken at 0.4 s and reaches 150 at 1.4 s. The base
    // show must come first, or its own mask action would not be among those stopped.
    mask_->runAction(Sequence::create({DelayTime::create(maskDuration_), engine::FadeTo::create(1.0f, maskOpacity_)}));
}

// The sound starts before the type is looked at, which is why type 11 has to stop it again. Scales
// are multiples of the saved scale, not of the current one, because an interrupted animation can
// leave the node at a size in between. A type outside 1 to 11 animates only the named sprites, and
// nothing here then calls onDialogShown.
void QMModalDialogEx::doShowAnimation(int type) {
    QMKitBridge::playSound(kSoundPopup);
    engine::Node* n = node();
    n->stopAllActions();
    const float s = savedScale();
    const Vec2 p = n->getPosition();
    const float h = n->getContentSize().height;
    const engine::Size win = engine::Director::getInstance()->getWinSize();
    FiniteTimeAction* shown = CallFunc::create([this] { onDialogShown(); });
    auto fadeIn = [this](float d) { content_->runActionFadeInSavedOpacity(d, 0, true, 0, false); };
    switch (type) {
        case 1:
        case 2:
            QMModalDialog::doShowAnimation(type);
            break;
        case 3:
            // maskDuration_ is overwritten by types 3, 5, 8, 9 and 10, which replaces a value
            // given to setMaskDuration and stays for later shows. Types 4, 6, 7 and 11 leave it as
            // it is. Here it equals the length of the entry, 0.15 + 0.15 s.
            maskDuration_ = 0.3f;
            fadeIn(0.3f);
            n->runAction(Sequence::create({Show::create(), easeOut(ScaleTo::create(0.15f, s * 1.1f)),
                                           easeOut(ScaleTo::create(0.15f, s)), shown}));
            break;
        case 4:
            n->setScale(0);
            n->runAction(Sequence::create({Show::create(), easeOut(ScaleTo::create(0.25f, s * 1.1f)),
                                           easeOut(ScaleTo::create(0.25f, s)), shown}));
            break;
        case 5:
            maskDuration_ = 0.2f;
            fadeIn(0.2f);
            n->setScale(s * 1.5f);
            n->runAction(Sequence::create({Show::create(), easeOut(ScaleTo::create(0.2f, s)), shown}));
            break;
        case 6:
            // Starts above the window, falls 50 below the resting place and rises back. With a
            // window height of 640, a content height of 200 and p.y at 320, y runs from 750 to 270
            // and then to 320. p was read before this line moves the node, so the sequence ends
            // where the node stood.
            n->setPosition(p.x, win.height + h / 2 + 10);
            n->setScale(s);
            n->runAction(Sequence::create({Show::create(), EaseSineOut::create(MoveTo::create(0.3f, {p.x, p.y - 50})),
                                           EaseSineOut::create(MoveBy::create(0.2f, {0, 50})), shown}));
            break;
        case 7:
            // The mirror of type 6: with the same numbers y runs from -110 up to 370 and back down
            // to 320.
            n->setPosition(p.x, -h / 2 - 10);
            n->setScale(s);
            n->runAction(Sequence::create({Show::create(), EaseSineOut::create(MoveTo::create(0.3f, {p.x, p.y + 50})),
                                           EaseSineOut::create(MoveBy::create(0.2f, {0, -50})), shown}));
            break;
        case 8:
            maskDuration_ = 0.4f;
            fadeIn(0.4f);
            // Opens as a thin strip that widens first and gains height second. At a saved scale of
            // 1 the width goes 0.3, 0.9, 1 and the height 0.05, 0.2, 1. The two steps take 0.23 +
            // 0.17 = 0.4 s, the same as the fade and the mask's wait.
            n->setScale(s * 0.3f, s * 0.05f);
            n->runAction(
                Sequence::create({Show::create(), EaseSineIn::create(ScaleTo::create(0.23f, s * 0.9f, s * 0.2f)),
                                  EaseSineOut::create(ScaleTo::create(0.17f, s, s)), shown}));
            break;
        case 9:
            maskDuration_ = 0.5f;
            fadeIn(0.5f);
            n->runAction(Sequence::create({Show::create(), DelayTime::create(0.5f), shown}));
            break;
        case 10:
            maskDuration_ = 0.3f;
            content_->setOpacityAndChildren(0);
            n->setScale(0);
            n->runAction(
                Sequence::create({Show::create(),
                                  engine::Spawn::create({engine::FadeIn::create(0.5f),
                                                         engine::EaseBackOut::create(ScaleTo::create(0.5f, 1.0f))}),
                                  shown}));
            break;
        case 11:
            QMKitBridge::stopSound(kSoundPopup);
            n->runAction(Sequence::create({Show::create(), shown}));
            break;
        default:
            break;
    }
    playButtonShowAni();
}

// The longest exit takes 0.5 s. A new one must stay under kCloseHideDelay (0.6 s), after which the
// dialog is hidden, and its done call must come before a self-removing dialog leaves its parent at
// 0.7 s.
void QMModalDialogEx::doCloseAnimation(int type) {
    QMKitBridge::playSound(kSoundClose);
    engine::Node* n = node();
    // Closing during an entry sequence started by this class also drops its pending onDialogShown
    // call, so the owner never hears that this show was completed.
    n->stopAllActions();
    const float s = savedScale();
    const float x = n->getPosition().x;
    const float h = n->getContentSize().height;
    const engine::Size win = engine::Director::getInstance()->getWinSize();
    FiniteTimeAction* done = CallFunc::create([this] { onDialogClosedDone(); });
    auto fadeOut = [this](float d, float delay) { content_->runActionFadeOut(d, delay, false, 0, false); };
    switch (type) {
        case 1:
            // The fade waits 0.2 s, so the content stays opaque while it swells to 1.3 and fades
            // only while it shrinks to 0.1.
            fadeOut(0.2f, 0.2f);
            n->runAction(Sequence::create(
                {ScaleTo::create(0.2f, s * 1.3f), ScaleTo::create(0.2f, s * 0.1f), Hide::create(), done}));
            break;
        case 2:
            fadeOut(0.2f, 0.3f);
            n->runAction(
                Sequence::create({engine::Spawn::create({engine::FadeOut::create(0.5f),
                                                         engine::EaseBackIn::create(ScaleTo::create(0.5f, 0.5f))}),
                                  Hide::create(), done}));
            break;
        case 3:
            fadeOut(0.3f, 0);
            // An entry cut short may have left the node at another size, so the exit first returns
            // to the saved scale. Types 4 to 9 do the same.
            n->setScale(s);
            n->runAction(Sequence::create(
                {easeIn(ScaleTo::create(0.15f, s * 1.1f)), easeIn(ScaleTo::create(0.15f, s)), Hide::create(), done}));
            break;
        case 4:
            fadeOut(0.5f, 0);
            n->setScale(s);
            n->runAction(Sequence::create(
                {easeIn(ScaleTo::create(0.15f, s * 1.1f)), easeIn(ScaleTo::create(0.15f, 0)), Hide::create(), done}));
            break;
        case 5:
            fadeOut(0.2f, 0);
            n->setScale(s);
            n->runAction(Sequence::create({easeIn(ScaleTo::create(0.2f, s * 1.5f)), Hide::create(), done}));
            break;
        case 6:
            n->setScale(s);
            // Dips by 50 and then leaves over the top edge. The last move is absolute, so the node
            // ends just outside the window wherever the exit began, and no Hide is needed to get
            // it out of sight.
            n->runAction(
                Sequence::create({Show::create(), EaseSineOut::create(MoveBy::create(0.2f, {0, -50})),
                                  EaseSineOut::create(MoveTo::create(0.3f, {x, win.height + h / 2 + 10})), done}));
            break;
        case 7:
            n->setScale(s);
            n->runAction(Sequence::create({Show::create(), EaseSineOut::create(MoveBy::create(0.2f, {0, 50})),
                                           EaseSineOut::create(MoveTo::create(0.3f, {x, -h / 2 - 10})), done}));
            break;
        case 8:
            fadeOut(0.4f, 0);
            n->setScale(s);
            n->runAction(
                Sequence::create({Show::create(), EaseSineIn::create(ScaleTo::create(0.17f, s * 0.9f, s * 0.2f)),
                                  EaseSineOut::create(ScaleTo::create(0.23f, s * 0.3f, s * 0.05f)), done}));
            break;
        case 9:
            n->setScale(s);
            fadeOut(0.5f, 0);
            n->runAction(Sequence::create({DelayTime::create(0.5f), Hide::create(), done}));
            break;
        case 10:
            n->runAction(
                Sequence::create({engine::Spawn::create({engine::FadeOut::create(0.5f),
                                                         engine::EaseBackIn::create(ScaleTo::create(0.5f, 0.0f))}),
                                  done}));
            break;
        case 11:
            QMKitBridge::stopSound(kSoundClose);
            n->runAction(Sequence::create({Hide::create(), done}));
            break;
        default:
            break;  // no animation and no close-done call
    }
}

void QMModalDialogEx::onDialogClosedDone() {
    if (onDialogCloseDone_) {
        // The copy keeps the running function alive if the callback sets another one or releases
        // the dialog. For the same reason, do not touch members after the call.
        DialogCallback callback = onDialogCloseDone_;
        callback(this);
    }
}

void QMModalDialogEx::playButtonShowAni() {
    engine::Node* content = getContentNode();
    for (size_t i = 0; i < aniButtonNames_.size(); ++i) {
        engine::Node* sprite = QMKitBridge::findSubSprite(content, aniButtonNames_[i]);
        KZBase* base = KZBase::convertToKZBase(sprite);
        if (base == nullptr) {
            // A skipped name still uses up its turn, because the delay below is computed from the
            // index.
            continue;
        }
        const float ss = base->getSavedScale();
        // The sprite vanishes at once and stays at zero until its delay is over. With the default
        // interval of 0.2 the third name (i = 2) waits 2 * 0.2 + 0.2 = 0.6 s, overshoots to 1.1
        // times its saved scale and settles at 0.9 s.
        sprite->setScale(0);
        sprite->runAction(
            Sequence::create({DelayTime::create(static_cast<float>(i) * addButtonInterval_ + 0.2f),
                              easeOut(ScaleTo::create(0.15f, ss * 1.1f)), easeOut(ScaleTo::create(0.15f, ss))}));
    }
}

}  // namespace kit
