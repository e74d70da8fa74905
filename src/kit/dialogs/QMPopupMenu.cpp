/*
 * Fans a row and a column of buttons out from a main button and folds them back behind it. The add
 * methods only record tags and create buttons; open and closeRow look the buttons up by tag and
 * place them relative to the main button, in the direction that steps chooses. Clicks on the main
 * button, touches caught by the window-wide touch area and direct calls all end in open or
 * closeAll, which set opened_ before the main button's picture is refreshed. Tags in a fixed list
 * must also be in the matching row; those buttons stay in view beside the main button when the
 * menu is closed.
 */
#include "kit/dialogs/QMPopupMenu.h"

#include <algorithm>

#include "engine/actions/ActionEase.h"
#include "engine/actions/ActionInstant.h"
#include "engine/actions/ActionInterval.h"
#include "engine/director/Director.h"

namespace kit {

using engine::Vec2;
using framework::KZButton;

namespace {

// Keeps one move at a time on a button, so a quick open and close do not pull it both ways. The
// tag sits on the whole sequence, so stopping it also drops a Hide that has not run yet. Actions
// without the tag go on.
void runTagged(engine::Node* node, engine::Action* action) {
    node->stopActionByTag(QMPopupMenu::kTagMoveAction);
    action->setTag(QMPopupMenu::kTagMoveAction);
    node->runAction(action);
}

void eraseTag(std::vector<int>& list, int tag) {
    list.erase(std::remove(list.begin(), list.end(), tag), list.end());
}

}  // namespace

QMPopupMenu* QMPopupMenu::create(ButtonCallback onButtonClick) {
    auto* menu = new QMPopupMenu();
    if (!menu->init(std::move(onButtonClick))) {
        delete menu;
        return nullptr;
    }
    menu->autorelease();
    return menu;
}

bool QMPopupMenu::init(ButtonCallback onButtonClick) {
    if (!QMToolbar::init(std::move(onButtonClick))) {
        return false;
    }
    invisibleBackKey_ = true;
    setClickAble(true);
    noClickMoveEffect();
    setTouchSwallowsTouches(false);
    const engine::Size& win = engine::Director::getInstance()->getWinSize();
    // The touch area covers the whole window so that a touch anywhere can fold the menu. While the
    // menu is closed, closeMenu returns at once and such a touch changes nothing.
    setCustomizeTouchRect(engine::Rect(0, 0, win.width, win.height), false);
    setOnTouchAble([this](engine::Node*, framework::KZTouchEvent&) {
        if (autoCloseMenu_) {
            closeMenu(true, false);
        }
        return false;  // never claimed: the touch goes on to whatever lies below
    });
    return true;
}

KZButton* QMPopupMenu::setMainButton(const std::string& file, float x, float y, int tag, float scale,
                                     const char* selectedSpriteSuffix, const char* selectedSpriteFileName, int zOrder,
                                     int touchPriority) {
    mainTag_ = tag;
    KZButton* button =
        addButton(file, x, y, tag, scale, selectedSpriteSuffix, selectedSpriteFileName, zOrder, touchPriority);
    if (button != nullptr) {
        // The size as drawn, which steps uses as the distance between buttons: 100 x 80 at scale
        // 0.5 gives 50 x 40. It is measured once, so scaling the button later does not change the
        // spacing.
        mainSize_ = engine::Size(button->getContentSize().width * button->getScaleX(),
                                 button->getContentSize().height * button->getScaleY());
    }
    return button;
}

KZButton* QMPopupMenu::addHorizontalButton(const std::string& file, int tag, float scale,
                                           const char* selectedSpriteSuffix, const char* selectedSpriteFileName,
                                           int touchPriority) {
    // The order of the calls is the order in the fan, nearest to the main button first. The
    // position 0, 0 is only a placeholder until open or closeRow places the button.
    horizontalTags_.push_back(tag);
    return addButton(file, 0, 0, tag, scale, selectedSpriteSuffix, selectedSpriteFileName, 0, touchPriority);
}

KZButton* QMPopupMenu::addVerticalButton(const std::string& file, int tag, float scale,
                                         const char* selectedSpriteSuffix, const char* selectedSpriteFileName,
                                         int touchPriority) {
    verticalTags_.push_back(tag);
    return addButton(file, 0, 0, tag, scale, selectedSpriteSuffix, selectedSpriteFileName, 0, touchPriority);
}

KZButton* QMPopupMenu::addFixedHorizontalButton(const std::string& file, int tag, float scale,
                                                const char* selectedSpriteSuffix, const char* selectedSpriteFileName,
                                                int touchPriority) {
    // The tag goes into both lists: its index in the row gives the open place, its index in the
    // fixed list the closed one. With row 10, 11, 12 and fixed list 12, button 12 opens at the
    // third place and closes to the first.
    fixedHorizontalTags_.push_back(tag);
    return addHorizontalButton(file, tag, scale, selectedSpriteSuffix, selectedSpriteFileName, touchPriority);
}

KZButton* QMPopupMenu::addFixedVerticalButton(const std::string& file, int tag, float scale,
                                              const char* selectedSpriteSuffix, const char* selectedSpriteFileName,
                                              int touchPriority) {
    fixedVerticalTags_.push_back(tag);
    return addVerticalButton(file, tag, scale, selectedSpriteSuffix, selectedSpriteFileName, touchPriority);
}

KZButton* QMPopupMenu::setVerticalMoreGameButton(const std::string& file, int tag, float scale,
                                                 const char* selectedSpriteSuffix, const char* selectedSpriteFileName,
                                                 int, int touchPriority) {
    // The unnamed int parameter is ignored; the button is an ordinary fixed one of the column.
    return addFixedVerticalButton(file, tag, scale, selectedSpriteSuffix, selectedSpriteFileName, touchPriority);
}

// The buttons must exist already: both rows are placed around the new main button at once, and
// nothing moves if no button has this tag.
void QMPopupMenu::setMainButtonTag(int tag) {
    mainTag_ = tag;
    closeRow(horizontalTags_, fixedHorizontalTags_, true, true);
    closeRow(verticalTags_, fixedVerticalTags_, false, true);
}

void QMPopupMenu::setHorizontalButtonTags(const std::vector<int>& tags) {
    // Only the row is replaced. The fixed list stays, and an entry of it has an effect only while
    // its tag is in the row too.
    horizontalTags_ = tags;
    closeRow(horizontalTags_, fixedHorizontalTags_, true, true);
}

void QMPopupMenu::setVerticalButtonTags(const std::vector<int>& tags) {
    verticalTags_ = tags;
    closeRow(verticalTags_, fixedVerticalTags_, false, true);
}

int QMPopupMenu::getTagIndex(const std::vector<int>& list, int tag) {
    auto it = std::find(list.begin(), list.end(), tag);
    return it == list.end() ? -1 : static_cast<int>(it - list.begin());
}

// Makes the fan open toward the middle of the window, whichever corner the menu is in. With a
// space of 10, a main button of 50 x 40 at (900, 600) and a window of 960 x 640, the steps are -60
// across and -50 down. The comparison uses world coordinates because the button's own position is
// relative to its parent. The steps depend on the main button's size alone, so larger buttons need
// a larger buttonSpace_.
QMPopupMenu::Steps QMPopupMenu::steps(KZButton* main) const {
    float stepX = static_cast<float>(buttonSpace_) + mainSize_.width;
    float stepY = static_cast<float>(buttonSpace_) + mainSize_.height;
    engine::Node* parent = main->getParent();
    const Vec2 screen = parent != nullptr ? parent->convertToWorldSpace(main->getPosition()) : main->getPosition();
    const engine::Size& win = engine::Director::getInstance()->getWinSize();
    if (screen.x > win.width / 2) {
        stepX = -stepX;
    }
    if (screen.y > win.height / 2) {
        stepY = -stepY;
    }
    return {Vec2(stepX, 0), Vec2(0, stepY)};
}

void QMPopupMenu::open() {
    KZButton* main = getButtonByTag(mainTag_);
    if (main == nullptr) {
        return;
    }
    opened_ = true;
    const Steps s = steps(main);
    auto fan = [&](const std::vector<int>& row, const Vec2& step) {
        // Targets are built from the main button's own position, so the buttons have to share its
        // parent.
        Vec2 p = main->getPosition();
        for (int tag : row) {
            KZButton* button = getButtonByTag(tag);
            if (button == nullptr) {
                continue;  // a missing button takes no place
            }
            p = p + step;
            runTagged(button, engine::Sequence::create(
                                  {engine::Show::create(),
                                   engine::EaseBackOut::create(engine::MoveTo::create(kMoveDuration, p))}));
        }
    };
    fan(horizontalTags_, s.horizontal);
    fan(verticalTags_, s.vertical);
    refreshMainItem();
}

// Buttons outside the fixed list go home behind the main button and are hidden; fixed ones go to
// their closed place and keep their visibility. Without a main button there is no home, so nothing
// is moved.
void QMPopupMenu::closeRow(const std::vector<int>& row, const std::vector<int>& fixed, bool horizontal,
                           bool immediate) {
    KZButton* main = getButtonByTag(mainTag_);
    if (main == nullptr || row.empty()) {
        return;
    }
    const Steps s = steps(main);
    const Vec2 step = horizontal ? s.horizontal : s.vertical;
    const Vec2 home = main->getPosition();
    for (size_t i = 0; i < row.size(); ++i) {
        KZButton* button = getButtonByTag(row[i]);
        if (button == nullptr) {
            continue;
        }
        const int k = getTagIndex(fixed, row[i]);
        // k is -1 for a button that is not fixed. The first fixed one has k = 0 and lands one step
        // from the main button. Unlike in open, a missing fixed button still keeps its place,
        // since k comes from the list.
        const Vec2 target = k < 0 ? home : home + step * static_cast<float>(k + 1);
        if (immediate) {
            // A fan-out still running would carry the button out again.
            button->stopActionByTag(kTagMoveAction);
            if (k < 0) {
                button->setVisible(false);
            }
            button->setPosition(target);
            // Stacks the row under the main button with the first entry on top: if the main button
            // is at 10, the entries get 9, 8, 7.
            button->setLocalZOrder(main->getLocalZOrder() - 1 - static_cast<int>(i));
        } else if (k < 0) {
            runTagged(button, engine::Sequence::create(
                                  {engine::MoveTo::create(kMoveDuration, target), engine::Hide::create()}));
        } else {
            runTagged(button, engine::MoveTo::create(kMoveDuration, target));
        }
    }
}

void QMPopupMenu::closeAll(bool animated) {
    opened_ = false;
    closeRow(horizontalTags_, fixedHorizontalTags_, true, !animated);
    closeRow(verticalTags_, fixedVerticalTags_, false, !animated);
    refreshMainItem();
}

void QMPopupMenu::notifyMain() {
    if (KZButton* main = getButtonByTag(mainTag_)) {
        // Calls the base version on purpose: this class's override would toggle the menu again.
        // The click handler gets a null event, unlike after a real touch.
        QMToolbar::onMenuButtonClick(main, nullptr);
    }
}

void QMPopupMenu::openMenu(bool notify) {
    if (opened_) {
        return;
    }
    open();
    if (notify) {
        notifyMain();
    }
}

void QMPopupMenu::closeMenu(bool notify, bool force) {
    if (!opened_ && !force) {
        return;
    }
    // force does two things: it folds a menu that already counts as closed, and it skips the
    // animation.
    closeAll(!force);
    if (notify) {
        notifyMain();
    }
}

void QMPopupMenu::toggleMenu(bool notify) {
    if (opened_) {
        closeAll(true);
    } else {
        open();
    }
    if (notify) {
        notifyMain();
    }
}

void QMPopupMenu::removeItem(int tag) {
    KZButton* button = getButtonByTag(tag);
    if (button == nullptr) {
        return;
    }
    if (opened_) {
        // Must come before the tags are erased, because closeRow moves only buttons still listed
        // in a row. The removal then waits 0.5 s in an untagged action, which a later runTagged on
        // this button does not cancel.
        closeMenu(true, false);
        button->runAction(
            engine::Sequence::create({engine::DelayTime::create(0.5f), engine::RemoveSelf::create(true)}));
    } else {
        button->removeFromParentAndCleanup(true);
    }
    // Erased at once, even while the button is still waiting to be removed, so that reopening in
    // that time does not fan it out again.
    eraseTag(horizontalTags_, tag);
    eraseTag(verticalTags_, tag);
    eraseTag(fixedHorizontalTags_, tag);
    eraseTag(fixedVerticalTags_, tag);
}

// Reads opened_, so it has to run after the flag has changed.
void QMPopupMenu::refreshMainItem() {
    KZButton* main = getButtonByTag(mainTag_);
    if (main == nullptr || main->getKZInstanceType() != 1) {
        return;
    }
    if (opened_) {
        main->loadSpriteTextureAddSuffix("_", "opened", false);
    } else {
        main->loadSpriteTextureRemoveSuffix("_", false);
    }
}

void QMPopupMenu::onMenuButtonClick(engine::Node* node, framework::KZTouchEvent* event) {
    if (node != nullptr && node->getTag() == mainTag_) {
        // Toggles first, so the click handler called below already finds the new state. It passes
        // false because that call delivers the click; true would report it twice.
        toggleMenu(false);
    }
    QMToolbar::onMenuButtonClick(node, event);
}

void QMPopupMenu::onEnter() {
    QMToolbar::onEnter();
    // Folds both rows without animation whenever the menu enters the scene. This gives buttons
    // added beforehand their first real position, at a point where the menu has its place in the
    // tree and steps can tell which half of the window it is in.
    closeRow(horizontalTags_, fixedHorizontalTags_, true, true);
    closeRow(verticalTags_, fixedVerticalTags_, false, true);
}

}  // namespace kit
