/*
 * Runs the tutorial's sliding pages and keeps the rest of the app quiet meanwhile. The layout
 * stays in place: a touch notes the finger's offset, a move shifts pages_ by the change since the
 * last event, and the release chooses a target and ends in snapTo. animating_ is set on release
 * and cleared when the snap ends; touches are refused in between. A page rests at x = -(page - 1)
 * * 590, from 0 for page 1 to -1770 for page 4. show and onClosedDone are a pair: what one blocks
 * and hides, the other gives back.
 */
#include "scenes/dialogs/TutorialDialog.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "data/GameSaveData.h"
#include "data/MessageText.h"
#include "engine/actions/ActionEase.h"
#include "engine/actions/ActionInstant.h"
#include "engine/actions/ActionInterval.h"
#include "engine/base/Log.h"
#include "engine/platform/SettingsStore.h"
#include "engine/scene/Label.h"
#include "framework/layout/KZLayerJsonEx.h"
#include "framework/nodes/KZSprite.h"
#include "scenes/dialogs/DialogLayout.h"

namespace scenes {
namespace {

constexpr const char* kDotOn = "game/UI/icon/turn_01.png";
constexpr const char* kDotOff = "game/UI/icon/turn_00.png";
// A drag held longer than this is a slow one: it turns the page only past half a page.
constexpr long long kSlowDragMs = 300;
// Half of TutorialDialog::kPageWidth (590 / 2); the two have to change together.
constexpr float kHalfPage = 295.0f;
constexpr float kOkFadeSeconds = 0.5f;

std::string pageText(int page) {
    char key[32];
    // Pages count from 1, so page 2 reads "drawpic:tech_02".
    std::snprintf(key, sizeof key, "drawpic:tech_%02d", page);
    return data::messageText(key);
}

}  // namespace

bool TutorialDialog::isNeeded() {
    return !engine::SettingsStore::getInstance()->getBoolForKey(kSettingKey, false);
}

TutorialDialog* TutorialDialog::create() {
    auto* dialog = new TutorialDialog();
    if (!dialog->init()) {
        delete dialog;
        return nullptr;
    }
    dialog->autorelease();
    return dialog;
}

bool TutorialDialog::init() {
    layout_ = createDialogLayout(kLayoutFile);
    if (layout_ == nullptr) {
        return false;
    }
    engine::RefPtr<framework::KZLayerJsonEx> keep(layout_);  // dropped with the dialog when anything below fails
    layout_->setTouchSwallowsTouches(true);
    layout_->setOnTouchAble([this](engine::Node* n, framework::KZTouchEvent& e) { return onLayerTouchAble(n, e); });
    layout_->setOnWillMoveTo([this](engine::Node* n, framework::KZTouchEvent& e) { return onLayerWillMoveTo(n, e); });
    layout_->setOnTouchEnded([this](engine::Node* n, framework::KZTouchEvent& e) { onLayerTouchEnded(n, e); });
    layout_->noClickMoveEffect();

    const std::string file = layout_->getJsonFileName();
    pages_ = layout_->getSubNode("moveLayer");
    for (int i = 0; i < kPageCount; ++i) {
        char name[16];
        // The layout's names run from point01 to point04, while dots_ counts from 0.
        std::snprintf(name, sizeof name, "point%02d", i + 1);
        dots_[static_cast<size_t>(i)] = layout_->getSubSprite(name);
    }
    ok_ = layout_->getSubSprite("button_OK");
    text_ = layout_->getSubLabel("tutorialText");
    framework::KZSprite* back = layout_->getSubSprite("back");
    const bool dotsFound = std::all_of(dots_.begin(), dots_.end(), [](framework::KZSprite* d) { return d != nullptr; });
    if (pages_ == nullptr || !dotsFound || ok_ == nullptr || text_ == nullptr || back == nullptr) {
        engine::logError("TutorialDialog", "layout %s lacks a node the dialog needs", file.c_str());
        return false;
    }
    dots_[0]->loadSpriteTexture(kDotOn, false, true);
    auto onBack = [this](engine::Node*, framework::KZTouchEvent&) { onBackButtonClicked(); };
    back->setOnClick(onBack);
    ok_->setOnClick(onBack);
    // Hidden and fully transparent, so that snapTo can fade it in from nothing on the last page.
    ok_->setVisible(false);
    ok_->setOpacity(0);

    if (!QMModalDialogEx::init(layout_, false)) {
        return false;
    }
    setOnDialogCloseDone([this](kit::QMModalDialog*) { onClosedDone(); });
    updateData();
    text_->setString(pageText(1));
    return true;
}

void TutorialDialog::updateData() {
    rightLimit_ = 0.0f;
    leftLimit_ = -(kPageCount - 1) * kPageWidth;
    page_ = 1;
}

void TutorialDialog::show() {
    // Stays in force until onClosedDone, which init registers for the end of the close.
    data::GameSaveData::getInstance()->setCannotTouchEveryThing(true);
    if (showAds_) {
        showAds_(false);
    }
    layout_->restoreSavedPosition(0);
    QMModalDialog::show(static_cast<int>(kit::QMModalDialogAnimationType::kDropFromTop));
}

void TutorialDialog::close(int) {
    QMModalDialog::close(static_cast<int>(kit::QMModalDialogAnimationType::kDropFromTop));
}

void TutorialDialog::onClosedDone() {
    data::GameSaveData::getInstance()->setCannotTouchEveryThing(false);
    if (showAds_) {
        showAds_(true);
    }
}

bool TutorialDialog::onLayerTouchAble(engine::Node*, framework::KZTouchEvent& event) {
    if (animating_) {
        return false;
    }
    pages_->stopAllActions();
    // The first move is measured from here; with the offset of an earlier touch left in place, the
    // pages would jump.
    lastTouchPoint_ = {event.worldOffsetX, event.worldOffsetY};
    return true;
}

// The finger's travel is read from the screen offsets: the will-move event carries the layout's target position,
// not the finger's.
bool TutorialDialog::onLayerWillMoveTo(engine::Node*, framework::KZTouchEvent& event) {
    // With the pages at -590 and the offset going from 10 to -20, x becomes -620. The clamp below
    // lets the pages go 128 past either end, so x stays between -1898 and 128.
    float x = pages_->getPositionX() + event.worldOffsetX - lastTouchPoint_.x;
    if (x >= rightLimit_ + kOverdrag) {
        x = rightLimit_ + kOverdrag;
    } else if (x <= leftLimit_ - kOverdrag) {
        x = leftLimit_ - kOverdrag;
    }
    pages_->setPositionX(x);
    lastTouchPoint_ = {event.worldOffsetX, event.worldOffsetY};
    return false;
}

void TutorialDialog::onLayerTouchEnded(engine::Node*, framework::KZTouchEvent& event) {
    // Set before the branches because each of them ends in snapTo, whose callback clears it.
    animating_ = true;
    if (event.isClick()) {
        gotoNextPage();
        return;
    }
    const float x = pages_->getPositionX();
    if (x > rightLimit_) {
        snapTo(rightLimit_, false);
    } else if (x < leftLimit_) {
        snapTo(leftLimit_, false);
    } else if (event.elapsedMs > kSlowDragMs) {
        // In a drag of 400 ms an offsetX of -200 keeps the page and -300 turns to the next; in a
        // drag of 200 ms, -200 is enough.
        if (event.offsetX > kHalfPage) {
            gotoPrePage();
        } else if (event.offsetX < -kHalfPage) {
            gotoNextPage();
        } else {
            resumeCurPage();
        }
    } else if (event.offsetX > 0) {
        gotoPrePage();
    } else {
        gotoNextPage();
    }
}

void TutorialDialog::gotoNextPage() {
    // On the last page the number stays at 4, but the snap still runs, and it has to: it clears
    // animating_.
    page_ = std::min(page_ + 1, kPageCount);
    resumeCurPage();
}

void TutorialDialog::gotoPrePage() {
    page_ = std::max(page_ - 1, 1);
    resumeCurPage();
}

void TutorialDialog::resumeCurPage() {
    for (int i = 0; i < kPageCount; ++i) {
        dots_[static_cast<size_t>(i)]->loadSpriteTexture(i + 1 == page_ ? kDotOn : kDotOff, false, true);
    }
    // Page 3 gives -(3 - 1) * 590 = -1180.
    snapTo(-(page_ - 1) * kPageWidth, true);
}

void TutorialDialog::snapTo(float x, bool pageChanged) {
    // A move still running would pull the pages towards its own target at the same time.
    pages_->stopAllActions();
    pages_->runAction(engine::Sequence::create(
        {engine::EaseSineOut::create(engine::MoveTo::create(kSnapSeconds, {x, pages_->getPositionY()})),
         engine::CallFunc::create([this, pageChanged] {
             animating_ = false;
             if (!pageChanged) {
                 return;
             }
             // The text changes only once the pages have come to rest.
             text_->setString(pageText(page_));
             // The visibility test keeps the fade from starting over when the last page is reached
             // again.
             if (page_ == kPageCount && !ok_->isVisible()) {
                 ok_->setVisible(true);
                 ok_->stopAllActions();
                 ok_->runAction(engine::FadeIn::create(kOkFadeSeconds));
             }
         })}));
}

void TutorialDialog::onBackButtonClicked() {
    engine::SettingsStore* settings = engine::SettingsStore::getInstance();
    // Read before the setting is written below; that order lets the first close report completion
    // and keeps later ones silent.
    if (!settings->getBoolForKey(kSettingKey, false) && onCompleted_) {
        onCompleted_();
    }
    settings->setBoolForKey(kSettingKey, true);
    close(-1);
}

}  // namespace scenes
