/*
 * Builds the picture detail dialog from its layout and runs its two confirmations. init looks up
 * the nodes, records the resting places of buttons and panels, wires the clicks and ends in
 * updateData, which resets the dialog for a picture. A click on clear or delete disables the
 * buttons, sets a flag and starts openConfirm; no_ clears the flag and starts closeConfirm, and
 * the last step of either animation enables the buttons again. mode_ is derived from the flags and
 * yes_ picks its callback by mode_, so a flag must change before the animation methods are called.
 */
#include "scenes/dialogs/PicDetialDialog.h"

#include <algorithm>

#include "data/MessageText.h"
#include "engine/actions/ActionInstant.h"
#include "engine/actions/ActionInterval.h"
#include "engine/base/Log.h"
#include "engine/director/Director.h"
#include "engine/scene/Label.h"
#include "framework/layout/KZLayerJsonEx.h"
#include "framework/nodes/KZSprite.h"
#include "scenes/dialogs/DialogLayout.h"

namespace scenes {
namespace {

using engine::CallFunc;
using engine::DelayTime;
using engine::FadeIn;
using engine::FadeOut;
using engine::Hide;
using engine::MoveTo;
using engine::Sequence;
using engine::Show;
using engine::Spawn;

// Holds message keys, not texts: setLabel looks the text up when a confirmation opens or closes
// into a mode that shows the pair.
struct FootTexts {
    const char* yes;
    const char* no;
};
constexpr FootTexts kClearTexts{"main:txt_startnew", "main:txt_cancel"};
constexpr FootTexts kDeleteTexts{"main:txt_delete", "main:txt_keep"};

void setLabel(engine::Node* button, const char* key) {
    if (auto* label = dynamic_cast<engine::Label*>(button->getChildByName("text"))) {
        label->setString(data::messageText(key));
    }
}

// Stops the child's actions first, since a running fade would overwrite the opacity set here.
void setChildOpacity(engine::Node* panel, const char* name, uint8_t opacity) {
    if (engine::Node* child = panel->getChildByName(name)) {
        child->stopAllActions();
        child->setOpacity(opacity);
    }
}

// Replaces whatever the child was running, so a fade in and a fade out do not work against each
// other.
void runOnChild(engine::Node* panel, const char* name, engine::Action* action) {
    if (engine::Node* child = panel->getChildByName(name)) {
        child->stopAllActions();
        child->runAction(action);
    }
}

}  // namespace

PicDetialDialog* PicDetialDialog::create(const DetailPicture& picture) {
    auto* dialog = new PicDetialDialog();
    // autorelease comes only after a successful init; until then the object belongs to this
    // method, which deletes it on failure.
    if (!dialog->init(picture)) {
        delete dialog;
        return nullptr;
    }
    dialog->autorelease();
    return dialog;
}

bool PicDetialDialog::init(const DetailPicture& picture) {
    layout_ = createDialogLayout(kLayoutFile);
    if (layout_ == nullptr) {
        return false;
    }
    engine::RefPtr<framework::KZLayerJsonEx> keep(layout_);  // dropped with the dialog when anything below fails
    const engine::Size win = engine::Director::getInstance()->getWinSize();
    layout_->setTouchSwallowsTouches(true);
    // The layout accepts the touch but refuses to be moved by it, so the dialog cannot be dragged;
    // the touch rectangle below is given the size of the whole window.
    layout_->setOnTouchAble([](engine::Node*, framework::KZTouchEvent&) { return true; });
    layout_->setOnWillMoveTo([](engine::Node*, framework::KZTouchEvent&) { return false; });
    layout_->setOnTouchEnded([](engine::Node*, framework::KZTouchEvent&) {});
    layout_->noClickMoveEffect();
    layout_->setCustomizeTouchRect(engine::Rect(0, 0, win.width, win.height), true);

    const std::string file = layout_->getJsonFileName();
    back_ = layout_->getSubSprite("back");
    share_ = layout_->getSubSprite("ShareButton");
    continue_ = layout_->getSubSprite("ContinueButton");
    yes_ = layout_->getSubSprite("Yes_Button");
    no_ = layout_->getSubSprite("No_Button");
    clear_ = layout_->getSubSprite("clear");
    delete_ = layout_->getSubSprite("delete");
    clearConfirm_ = layout_->getSubNode("clear_confirm");
    deleteConfirm_ = layout_->getSubNode("delete_confirm");
    engine::Node* picLayer = layout_->getSubNode("picLayer");
    // The cast gives null both for a missing node and for one that is not a KZSprite, so the loop
    // below catches either case.
    pic_ = dynamic_cast<framework::KZSprite*>(requireChild(picLayer, "pic", file));
    picArea_ = requireChild(picLayer, "picArea", file);
    for (engine::Node* node : std::initializer_list<engine::Node*>{back_, share_, continue_, yes_, no_, clear_, delete_,
                                                                   clearConfirm_, deleteConfirm_, pic_, picArea_}) {
        if (node == nullptr) {
            engine::logError("PicDetialDialog", "layout %s lacks a node the dialog needs", file.c_str());
            return false;
        }
    }
    // Read before any animation has moved a node. updateData and closeConfirm send the buttons
    // back to their own places, openConfirm moves them to the panels' places.
    clearPosition_ = clear_->getPosition();
    deletePosition_ = delete_->getPosition();
    clearConfirmPosition_ = clearConfirm_->getPosition();
    deleteConfirmPosition_ = deleteConfirm_->getPosition();

    // Wraps a member function as a click handler. It holds a plain pointer to the dialog, so the
    // handlers must not run after the dialog is gone.
    auto click = [](PicDetialDialog* self, void (PicDetialDialog::*handler)()) {
        return [self, handler](engine::Node*, framework::KZTouchEvent&) { (self->*handler)(); };
    };
    back_->setOnClick(click(this, &PicDetialDialog::onCloseButtonClicked));
    share_->setOnClick(click(this, &PicDetialDialog::onShareButtonClicked));
    continue_->setOnClick(click(this, &PicDetialDialog::onContinueButtonClicked));
    yes_->setOnClick(click(this, &PicDetialDialog::onYesButtonClicked));
    no_->setOnClick(click(this, &PicDetialDialog::onNoButtonClicked));
    clear_->setOnClick(click(this, &PicDetialDialog::onClearButtonClicked));
    delete_->setOnClick(click(this, &PicDetialDialog::onDeleteButtonClicked));

    if (!QMModalDialogEx::init(layout_, false)) {
        return false;
    }
    // Must come last: it uses the nodes and the positions gathered above without checking them.
    updateData(picture);
    return true;
}

void PicDetialDialog::updateData(const DetailPicture& picture) {
    picture_ = picture;
    mode_ = kModeNormal;
    clearing_ = deleting_ = false;
    share_->setVisible(true);
    continue_->setVisible(true);
    yes_->setVisible(false);
    no_->setVisible(false);
    // A confirmation leaves one button hidden, transparent and moved onto its panel, and the other
    // hidden and transparent. Place, opacity and visibility are therefore all restored, after the
    // actions are stopped so that they cannot change them again.
    for (auto [button, position] : {std::pair{clear_, clearPosition_}, std::pair{delete_, deletePosition_}}) {
        button->stopAllActions();
        button->setPosition(position);
        button->setOpacity(255);
        button->setVisible(true);
    }
    // Icon and text go back to opacity 0 because openConfirm fades them in from there.
    for (engine::Node* panel : {clearConfirm_, deleteConfirm_}) {
        panel->stopAllActions();
        panel->setVisible(false);
        setChildOpacity(panel, "icon", 0);
        setChildOpacity(panel, "text", 0);
    }
    // The picture fitted into its area, whatever the size of the image (a missing one shows the placeholder).
    pic_->loadSpriteTexture(picture_.iconFile, false, true);
    const engine::Size image = pic_->getContentSize();
    const engine::Size area = picArea_->getContentSize();
    // The smaller ratio makes the whole picture fit: an 800 x 400 image in a 400 x 400 area gives
    // min(0.5, 1) = 0.5 and shows as 400 x 200. The test avoids a division by zero for an image
    // without a size.
    if (image.width > 0 && image.height > 0) {
        pic_->setScale(std::min(area.width / image.width, area.height / image.height));
    }
    // The buttons may have been left disabled by a glide that updateData cut short.
    setButtonsEnable(true);
}

void PicDetialDialog::show() {
    layout_->restoreSavedPosition(0);
    QMModalDialog::show(static_cast<int>(kit::QMModalDialogAnimationType::kDropFromTop));
}

void PicDetialDialog::close(int) {
    QMModalDialog::close(static_cast<int>(kit::QMModalDialogAnimationType::kDropFromTop));
}

void PicDetialDialog::setButtonsEnable(bool on) {
    // back_ is left out so that the player can still close the dialog in the middle of a glide.
    for (framework::KZSprite* button : {share_, continue_, yes_, no_, clear_, delete_}) {
        button->setEnabled(on, true);
    }
}

void PicDetialDialog::updateFootButtonStates() {
    // clearing_ is tested first and wins over deleting_. With only deleting_ set the mode becomes
    // 2, with neither set 0.
    mode_ = clearing_ ? kModeClear : deleting_ ? kModeDelete : kModeNormal;
    // In normal mode yes_ and no_ are hidden below, so their old labels can stay.
    if (mode_ != kModeNormal) {
        const FootTexts& texts = mode_ == kModeClear ? kClearTexts : kDeleteTexts;
        setLabel(yes_, texts.yes);
        setLabel(no_, texts.no);
    }
    share_->setVisible(mode_ == kModeNormal);
    continue_->setVisible(mode_ == kModeNormal);
    yes_->setVisible(mode_ != kModeNormal);
    no_->setVisible(mode_ != kModeNormal);
}

void PicDetialDialog::onCloseButtonClicked() {
    close(-1);
}

void PicDetialDialog::onShareButtonClicked() {
    if (onShare_) {
        // The callback receives a reference to picture_ itself, so calling updateData from inside
        // it changes the picture it was given.
        onShare_(picture_);
    }
}

void PicDetialDialog::onContinueButtonClicked() {
    close(-1);
    if (onContinue_) {
        onContinue_(picture_);
    }
}

void PicDetialDialog::onYesButtonClicked() {
    // Null only in normal mode, where the click does nothing. With a confirmation open, the dialog
    // closes even if the owner has set no callback.
    const PictureCallback* callback = mode_ == kModeClear ? &onClear_ : mode_ == kModeDelete ? &onDelete_ : nullptr;
    if (callback == nullptr) {
        return;
    }
    close(-1);
    if (*callback) {
        (*callback)(picture_);
    }
}

// Runs in three steps of 0.3 s: until 0.3 `other` fades out, until 0.6 `chosen` glides to the
// panel and fades out while the icon fades in, until 0.9 the text fades in. The caller has already
// set its flag and disabled the buttons.
void PicDetialDialog::openConfirm(framework::KZSprite* chosen, const engine::Vec2& panelPosition, engine::Node* panel,
                                  framework::KZSprite* other) {
    updateFootButtonStates();
    other->stopAllActions();
    other->runAction(Sequence::create({FadeOut::create(kStep), Hide::create()}));
    chosen->stopAllActions();
    chosen->runAction(Sequence::create({DelayTime::create(kStep),
                                        Spawn::create({MoveTo::create(kStep, panelPosition), FadeOut::create(kStep)}),
                                        Hide::create()}));
    panel->setVisible(true);
    runOnChild(panel, "icon", Sequence::create({DelayTime::create(kStep), FadeIn::create(kStep)}));
    // The text finishes last, at 2 * 0.3 + 0.3 = 0.9 s, so its sequence carries the callback that
    // enables the buttons.
    runOnChild(panel, "text",
               Sequence::create({DelayTime::create(2 * kStep), FadeIn::create(kStep),
                                 CallFunc::create([this] { setButtonsEnable(true); })}));
}

// Plays openConfirm backwards: the text fades out until 0.3 s, the icon gives way to the returning
// `chosen` until 0.6, and `other` fades in until 0.9, when the buttons are enabled.
void PicDetialDialog::closeConfirm(framework::KZSprite* chosen, const engine::Vec2& chosenPosition, engine::Node* panel,
                                   framework::KZSprite* other) {
    updateFootButtonStates();
    runOnChild(panel, "text", FadeOut::create(kStep));
    // The panel is hidden only after the icon's fade, because hiding it earlier would take both
    // fades out of sight.
    runOnChild(panel, "icon",
               Sequence::create({DelayTime::create(kStep), FadeOut::create(kStep),
                                 CallFunc::create([panel] { panel->setVisible(false); })}));
    chosen->stopAllActions();
    // Show has to come before the move, since openConfirm ended with Hide; the button is still
    // transparent then and appears gradually.
    chosen->runAction(
        Sequence::create({DelayTime::create(kStep), Show::create(),
                          Spawn::create({MoveTo::create(kStep, chosenPosition), FadeIn::create(kStep)})}));
    other->stopAllActions();
    other->runAction(Sequence::create({DelayTime::create(2 * kStep), Show::create(), FadeIn::create(kStep),
                                       CallFunc::create([this] { setButtonsEnable(true); })}));
}

void PicDetialDialog::onClearButtonClicked() {
    // Disabled before the glide starts, so that a second click cannot start another one over it.
    setButtonsEnable(false);
    if (clearing_) {
        return;
    }
    clearing_ = true;
    openConfirm(clear_, clearConfirmPosition_, clearConfirm_, delete_);
}

void PicDetialDialog::onDeleteButtonClicked() {
    setButtonsEnable(false);
    if (deleting_) {
        return;
    }
    deleting_ = true;
    openConfirm(delete_, deleteConfirmPosition_, deleteConfirm_, clear_);
}

void PicDetialDialog::onNoButtonClicked() {
    setButtonsEnable(false);
    if (clearing_) {
        // Cleared before closeConfirm, which derives the mode from the flags; otherwise the yes /
        // no pair would stay.
        clearing_ = false;
        closeConfirm(clear_, clearPosition_, clearConfirm_, delete_);
    } else if (deleting_) {
        deleting_ = false;
        closeConfirm(delete_, deletePosition_, deleteConfirm_, clear_);
    }
}

}  // namespace scenes
