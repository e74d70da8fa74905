/*
 * Turns button taps and key releases into calls of one virtual click handler, which deals with the
 * music button itself and then reports to the owner's callback. The mute state is kept in the
 * bridge, so the music picture is read from there again after each toggle and on entering the
 * tree. Key press times are static and shared: the toolbar that accepts a press stamps its time
 * before acting on it. The keyboard listener is registered in init and has to be removed before
 * the toolbar dies.
 */
#include "kit/dialogs/QMToolbar.h"

#include <vector>

#include "engine/director/Director.h"
#include "engine/director/EventDispatcher.h"
#include "framework/utils/KZUtils.h"
#include "kit/dialogs/QMKitBridge.h"

namespace kit {

using framework::KZButton;

bool QMToolbar::s_backKeyEnabled = true;
std::int64_t QMToolbar::s_keyBackClickedTime = 0;
std::int64_t QMToolbar::s_keyMenuClickedTime = 0;

QMToolbar* QMToolbar::create(ButtonCallback onButtonClick) {
    auto* toolbar = new QMToolbar();
    // A failed toolbar is deleted directly because it has not been handed to autorelease yet.
    if (!toolbar->init(std::move(onButtonClick))) {
        delete toolbar;
        return nullptr;
    }
    toolbar->autorelease();
    return toolbar;
}

QMToolbar* QMToolbar::createBackKey(std::function<void()> callback) {
    QMToolbar* toolbar = create({});
    if (toolbar != nullptr) {
        toolbar->setOnBackKey(std::move(callback));
    }
    return toolbar;
}

QMToolbar::~QMToolbar() {
    // The listener is null when init did not get as far as creating it. Its handler holds a plain
    // this, so it must not outlast the toolbar.
    if (keyListener_) {
        engine::Director::getInstance()->getEventDispatcher().removeEventListener(keyListener_.get());
    }
}

bool QMToolbar::init(ButtonCallback onButtonClick) {
    if (!KZLayer::init()) {
        return false;
    }
    keyListener_ = engine::EventListenerKeyboard::create();
    keyListener_->onKeyReleased = [this](engine::KeyCode code, engine::Event*) { onKeyReleased(code); };
    engine::Director::getInstance()->getEventDispatcher().addEventListenerWithSceneGraphPriority(keyListener_.get(),
                                                                                                 this);
    onButtonClick_ = std::move(onButtonClick);
    return true;
}

KZButton* QMToolbar::addButton(const std::string& file, float x, float y, int tag, float scale,
                               const char* selectedSpriteSuffix, const char* selectedSpriteFileName, int zOrder,
                               int touchPriority) {
    KZButton* button = KZButton::create(file);
    if (button == nullptr) {
        return nullptr;
    }
    button->setPosition(x, y);
    button->setScale(scale);
    button->setTag(tag);
    button->setSelectedSpriteSuffix(selectedSpriteSuffix, selectedSpriteFileName, false);
    button->setTouchSwallowsTouches(true);
    button->setTouchPriority(touchPriority);
    // The click handler is stored in the button, so it holds the toolbar weakly: a click after the
    // toolbar is gone does nothing.
    engine::WeakPtr<QMToolbar> self(this);
    button->setOnClick([self](engine::Node* node, framework::KZTouchEvent& event) {
        if (QMToolbar* toolbar = self.get()) {
            toolbar->onMenuButtonClick(node, &event);
        }
    });
    addChild(button, zOrder);
    return button;
}

KZButton* QMToolbar::getButtonByTag(int tag) const {
    return dynamic_cast<KZButton*>(getChildByTag(tag));
}

void QMToolbar::setMusicButtonFile(const std::string& onFile, const std::string& offFile) {
    musicOnFile_ = onFile;
    musicOffFile_ = offFile;
    musicButtonStatus();
}

void QMToolbar::musicButtonStatus() {
    KZButton* button = getButtonByTag(kTagMusic);
    // A toolbar without a music button is a normal case, since onEnter calls this regardless.
    if (button == nullptr) {
        return;
    }
    std::string file;
    if (QMKitBridge::getIsBGMusicMute()) {
        file = musicOffFile_.empty() ? kDefaultMusicOffFile : musicOffFile_;
    } else {
        file = musicOnFile_.empty() ? kDefaultMusicOnFile : musicOnFile_;
    }
    button->loadSpriteTexture(file, false, true);
}

void QMToolbar::onMenuButtonClick(engine::Node* node, framework::KZTouchEvent* event) {
    if (node != nullptr && node->getTag() == kTagMusic) {
        // Music decides for both: with music on and effects already muted, a click mutes both and
        // the next one turns both on.
        const bool mute = !QMKitBridge::getIsBGMusicMute();
        QMKitBridge::setIsBGMusicMute(mute);
        QMKitBridge::setIsEffectMute(mute);
        musicButtonStatus();
    }
    if (onButtonClick_) {
        ButtonCallback callback = onButtonClick_;  // the callback may replace or drop this toolbar's own
        callback(node, event);
    }
}

void QMToolbar::onEnter() {
    KZLayer::onEnter();
    musicButtonStatus();
}

void QMToolbar::onKeyReleased(engine::KeyCode code) {
    // Tested before any time is stamped, so a hidden toolbar does not use up the press.
    if (!framework::KZUtils::isVisibleInParent(this)) {
        return;
    }
    // A click or callback below may take this toolbar out of the tree; it stays alive until the handler returns.
    engine::RefPtr<QMToolbar> keepAlive(this);
    if (code == engine::KeyCode::KEY_BACK) {
        KZButton* button = getButtonByTag(kTagBack);
        if (button == nullptr) {
            button = getButtonByTag(kTagHome);
        }
        if (button == nullptr) {
            button = getButtonByTag(kTagClose);
        }
        // Leaving here keeps the shared time unchanged, so a toolbar with nothing to do leaves the
        // press to another one.
        if (!s_backKeyEnabled || (button == nullptr && !backKeyCallback_)) {
            return;
        }
        const std::int64_t now = QMKitBridge::millisecond();
        // After a press accepted at 10000, one at 10800 is still ignored and one at 10801 is
        // accepted.
        if (now - s_keyBackClickedTime <= kKeyRepeatMs) {
            return;  // also a clock that went backwards
        }
        // Stamped before the click runs, so other toolbars hearing the same release find it taken.
        // The press counts as used even when the button is disabled or hidden.
        s_keyBackClickedTime = now;
        if (button != nullptr && button->isEnabled() &&
            (invisibleBackKey_ || framework::KZUtils::isVisibleInParent(button))) {
            onMenuButtonClick(button, nullptr);
        }
        if (backKeyCallback_) {
            // The copy keeps the running function alive if it replaces backKeyCallback_. It runs
            // in addition to the button's click, not instead of it.
            std::function<void()> callback = backKeyCallback_;
            callback();
        }
    } else if (code == engine::KeyCode::KEY_MENU) {
        // The menu key has its own time, so a recent back press does not block it.
        const std::int64_t now = QMKitBridge::millisecond();
        if (now - s_keyMenuClickedTime <= kKeyRepeatMs) {
            return;
        }
        s_keyMenuClickedTime = now;
        QMKitBridge::callActionVoid(kMenuKeyAction, "");
    }
}

}  // namespace kit
