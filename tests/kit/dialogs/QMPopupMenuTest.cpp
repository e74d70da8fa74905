/*
 * Builds a popup menu in a test scene, works it with simulated taps, the back key and direct
 * calls, and checks where its buttons end up, which are visible and which clicks are reported. The
 * fixture makes the same four-button menu for the tests and collects the tags of reported clicks
 * in clickedTags, so their order can be compared as a list. After a tap the opened state is read
 * at once but the button places after a wait, because the rows move over time.
 */
#include <cmath>

#include "KitUiTestSupport.h"
#include "kit/dialogs/QMPopupMenu.h"

namespace kituitest {
namespace {

using engine::Vec2;
using framework::KZButton;
using kit::QMPopupMenu;
using kit::QMToolbar;

constexpr int kHome = QMToolbar::kTagHome;
constexpr int kCamera = 201;
constexpr int kShare = 202;
constexpr int kJump = 203;

class QMPopupMenuTest : public KitUiTest {
protected:
    /// A menu with its main button (96 x 96) at (x, y): horizontal row back (fixed), home; vertical row camera,
    /// share (fixed).
    QMPopupMenu* addMenu(float x, float y) {
        QMPopupMenu* menu = QMPopupMenu::create(
            [this](engine::Node* node, framework::KZTouchEvent*) { clickedTags.push_back(node->getTag()); });
        menu->setMainButton("button/menu.png", x, y);
        // The order of adding fixes the places: back and camera have index 0 in their rows and
        // stand one step from the main button when open, home and share stand two steps away.
        menu->addFixedHorizontalButton("game/UI/button/back.png", QMToolbar::kTagBack);
        menu->addHorizontalButton("game/UI/button/home.png", kHome);
        menu->addVerticalButton("game/UI/button/camera.png", kCamera);
        menu->addFixedVerticalButton("game/UI/button/share.png", kShare);
        scene->addChild(menu);
        return menu;
    }
    /// Within a hundredth of a point of where it should be.
    testing::AssertionResult at(QMPopupMenu* menu, int tag, Vec2 expected) {
        // The button is used unchecked, so the tag must belong to one the menu still holds.
        const Vec2 p = menu->getButtonByTag(tag)->getPosition();
        if (std::fabs(p.x - expected.x) < 0.01f && std::fabs(p.y - expected.y) < 0.01f) {
            return testing::AssertionSuccess();
        }
        return testing::AssertionFailure() << "button " << tag << " at " << p.x << ", " << p.y << " instead of "
                                           << expected.x << ", " << expected.y;
    }

    std::vector<int> clickedTags;
};

TEST_F(QMPopupMenuTest, TheRowsFanOutTowardsTheMiddleOfTheWindowAndFoldBack) {
    struct Case {
        Vec2 main;
        float sx, sy;  // direction of the horizontal and the vertical row
    };
    // A row runs away from the window edge the main button is near: at x = 700 the horizontal row
    // goes towards smaller x, at y = 60 the vertical row towards larger y.
    for (const Case& c : {Case{{60, 60}, 1, 1}, Case{{700, 1600}, -1, -1}, Case{{700, 60}, -1, 1}}) {
        SCOPED_TRACE(testing::Message() << "main at " << c.main.x << ", " << c.main.y);
        QMPopupMenu* menu = addMenu(c.main.x, c.main.y);
        // Button width plus the gap: 106, so with the main button at 60 the places are 166 and
        // 272.
        const float step = 96 + 10;
        frames(1);
        // Folded on entering: the non-fixed buttons hidden behind the main button, the fixed ones one step out.
        EXPECT_FALSE(menu->getButtonByTag(kHome)->isVisible());
        EXPECT_TRUE(at(menu, kHome, c.main));
        EXPECT_TRUE(menu->getButtonByTag(QMToolbar::kTagBack)->isVisible());
        EXPECT_TRUE(at(menu, QMToolbar::kTagBack, c.main + Vec2(c.sx * step, 0)));
        EXPECT_TRUE(at(menu, kShare, c.main + Vec2(0, c.sy * step)));
        EXPECT_LT(menu->getButtonByTag(kHome)->getLocalZOrder(),
                  menu->getButtonByTag(QMToolbar::kTagBack)->getLocalZOrder())
            << "nearer buttons lie above farther ones";

        tap(c.main.x, c.main.y);
        EXPECT_TRUE(menu->isOpened());
        EXPECT_EQ(menu->getButtonByTag(menu->getMainTag())->getSpriteFileName(), "button/menu_opened.png");
        wait(0.25f);
        EXPECT_TRUE(at(menu, QMToolbar::kTagBack, c.main + Vec2(c.sx * step, 0)));
        EXPECT_TRUE(at(menu, kHome, c.main + Vec2(2 * c.sx * step, 0)));
        EXPECT_TRUE(at(menu, kCamera, c.main + Vec2(0, c.sy * step)));
        // Share gives way to camera: with the main button at y = 60 it moves from 166 when folded
        // to 272 when open, while back, first in its row, keeps its place in both states.
        EXPECT_TRUE(at(menu, kShare, c.main + Vec2(0, 2 * c.sy * step)));
        EXPECT_TRUE(menu->getButtonByTag(kHome)->isVisible());

        tap(c.main.x, c.main.y);
        EXPECT_FALSE(menu->isOpened());
        EXPECT_EQ(menu->getButtonByTag(menu->getMainTag())->getSpriteFileName(), "button/menu.png");
        wait(0.25f);
        EXPECT_FALSE(menu->getButtonByTag(kCamera)->isVisible());
        EXPECT_TRUE(at(menu, kCamera, c.main));
        EXPECT_TRUE(menu->getButtonByTag(kShare)->isVisible());
        EXPECT_TRUE(at(menu, kShare, c.main + Vec2(0, c.sy * step))) << "fixed index 0 folds to one step";
        EXPECT_EQ(clickedTags, std::vector<int>({QMToolbar::kTagPopupMain, QMToolbar::kTagPopupMain}));
        // The fixture lives through the three cases, so the recorded clicks and the old menu must
        // go before the next menu is built.
        clickedTags.clear();
        menu->removeFromParent();
        wait(0.3f);
    }
}

TEST_F(QMPopupMenuTest, AMissingTagTakesNoPlaceAndSettingARowFoldsItAtOnce) {
    QMPopupMenu* menu = addMenu(60, 60);
    // No button carries tag 999. It still counts as an entry of the row, but home moves up to the
    // first place at 166 instead of the second at 272.
    menu->setHorizontalButtonTags({999, kHome});
    EXPECT_EQ(menu->getHorizontalButtonCount(), 2);
    menu->openMenu(true);
    wait(0.25f);
    EXPECT_TRUE(at(menu, kHome, Vec2(60 + 106, 60)));
    EXPECT_EQ(clickedTags, std::vector<int>({QMToolbar::kTagPopupMain}));
    menu->setVerticalButtonTags({kCamera});
    EXPECT_FALSE(menu->getButtonByTag(kCamera)->isVisible());
    EXPECT_TRUE(at(menu, kCamera, Vec2(60, 60)));
    EXPECT_TRUE(menu->isOpened()) << "setting a row folds the buttons, not the menu";
}

TEST_F(QMPopupMenuTest, AutoCloseFoldsOnATouchElsewhereThatStillReachesWhatLiesBelow) {
    int below = 0;
    auto* under = framework::KZLayer::create();
    scene->addChild(under, -1);
    countingButton(under, 400, 800, 0, &below);
    QMPopupMenu* menu = addMenu(60, 60);
    menu->setAutoCloseMenu(true);
    frames(1);
    tap(60, 60);
    ASSERT_TRUE(menu->isOpened());
    tap(400, 800);
    EXPECT_FALSE(menu->isOpened());
    EXPECT_EQ(below, 1);
    // The second entry comes from the automatic folding, which is reported like a click on the
    // main button although the tap landed elsewhere.
    EXPECT_EQ(clickedTags, std::vector<int>({QMToolbar::kTagPopupMain, QMToolbar::kTagPopupMain}));

    menu->setAutoCloseMenu(false);
    tap(60, 60);
    wait(0.3f);
    tap(400, 800);
    EXPECT_TRUE(menu->isOpened());
    EXPECT_EQ(below, 2);
}

TEST_F(QMPopupMenuTest, TheBackKeyClicksTheFoldedHiddenBackButton) {
    QMPopupMenu* menu = addMenu(60, 60);
    menu->setHorizontalButtonTags({kHome});  // back stays a child but leaves the row
    frames(1);
    KZButton* homeButton = menu->getButtonByTag(kHome);
    ASSERT_FALSE(homeButton->isVisible());
    // With back gone the key falls to home, which is clicked although it is hidden, without a call
    // to setInvisibleBackKey.
    menu->getButtonByTag(QMToolbar::kTagBack)->removeFromParent();
    back();
    EXPECT_EQ(clickedTags, std::vector<int>({kHome}));
}

TEST_F(QMPopupMenuTest, RemovingAnItemOfAnOpenMenuFoldsItAndRemovesTheButtonHalfASecondLater) {
    QMPopupMenu* menu = addMenu(60, 60);
    menu->addVerticalButton("game/UI/button/jump.png", kJump);
    frames(1);
    menu->openMenu(false);
    wait(0.25f);
    // The row loses its entry at once (three down to two), but the button stays while the menu
    // folds: still there after 0.4 s, gone after 0.6 s.
    menu->removeItem(kJump);
    EXPECT_FALSE(menu->isOpened());
    EXPECT_EQ(menu->getVerticalButtonCount(), 2);
    // Opening with false and the folding by removeItem leave one entry between them, so one of the
    // two goes unreported.
    EXPECT_EQ(clickedTags, std::vector<int>({QMToolbar::kTagPopupMain}));
    wait(0.4f);
    EXPECT_NE(menu->getButtonByTag(kJump), nullptr);
    wait(0.2f);
    EXPECT_EQ(menu->getButtonByTag(kJump), nullptr);

    menu->removeItem(kShare);  // folded: at once
    EXPECT_EQ(menu->getButtonByTag(kShare), nullptr);
    EXPECT_EQ(QMPopupMenu::getTagIndex({1, 2, 3}, 3), 2);
    EXPECT_EQ(QMPopupMenu::getTagIndex({1, 2, 3}, 4), -1);
}

}  // namespace
}  // namespace kituitest
