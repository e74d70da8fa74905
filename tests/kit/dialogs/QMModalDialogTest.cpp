/*
 * Drives QMModalDialog and QMModalDialogEx through opening, closing, touches and the back key on a
 * 768 x 1663 window with a virtual clock. The fixture puts a counting button under the dialogs and
 * builds panels as their content. open() adds a dialog to the scene and shows it, wait() moves
 * time on, and the tests then read scale, position, mask opacity and callback counts. Several end
 * times are checked just before and just after they are due, so an animation that ends early or
 * late fails. Click counters and the sound list are shared by all dialogs of one test.
 */
#include <algorithm>
#include <cmath>

#include "KitUiTestSupport.h"
#include "engine/scene/Layer.h"
#include "framework/nodes/KZSprite.h"
#include "kit/dialogs/QMModalDialog.h"

namespace kituitest {
namespace {

using engine::Vec2;
using framework::KZButton;
using framework::KZLayer;
using kit::QMModalDialog;
using kit::QMModalDialogEx;
using kit::QMToolbar;

// Half of the 768 x 1663 window.
constexpr float kCentreX = 384, kCentreY = 831.5f;

class QMModalDialogTest : public KitUiTest {
protected:
    void SetUp() override {
        KitUiTest::SetUp();
        // A return in the base SetUp ends only that function, so the skip has to be tested again
        // before the scene is used.
        if (IsSkipped()) {
            return;
        }
        // Something on the scene under every dialog: a button away from the content.
        under = KZLayer::create();
        scene->addChild(under);
        countingButton(under, 100, 100, 0, &underClicks);
    }

    /// A 400 x 300 panel at the window's centre, as a dialog's layout is placed, with a close button (tag 3103,
    /// counting its clicks) at its top right. Its scale is `scale`.
    KZLayer* panel(float scale = 1.0f, bool withClose = true) {
        KZLayer* p = KZLayer::create();
        p->setContentSize({400, 300});
        p->setIgnoreAnchorPointForPosition(false);
        p->setAnchorPoint({0.5f, 0.5f});
        // At scale 1 the panel covers 184 to 584 across and 681.5 to 981.5 up, so the point (100,
        // 100) used by the tests lies outside it and on the button of `under`.
        p->setPosition(kCentreX, kCentreY);
        p->setScale(scale);
        p->setCustomizeTouchRect(engine::Rect(0, 0, 400, 300), true);
        if (withClose) {
            // At scale 1 this is the window's centre plus (150, 100). Each panel with a close
            // button overwrites the member, so it refers to the latest one; a panel without one
            // leaves it alone.
            closeButton = countingButton(p, 350, 250, QMToolbar::kTagBack, &closeClicks, &closeNullEvents);
        }
        return p;
    }
    // Adds the dialog to the scene before showing it, and returns it with its own type so that
    // create() can be nested in the call. A higher z lays one dialog over another.
    template <typename Dialog>
    Dialog* open(Dialog* dialog, int type, int z = 10) {
        scene->addChild(dialog, z);
        dialog->show(type);
        return dialog;
    }
    /// Actions started between frames take their first (empty) step in the next one; the times below count from
    /// the end of that frame.
    void startActions() { frames(1); }
    static float scaleOf(QMModalDialog* d) { return d->getContentNode()->getScaleX(); }
    static int maskOpacity(QMModalDialog* d) { return d->getMaskLayer()->getOpacity(); }

    KZLayer* under = nullptr;
    KZButton* closeButton = nullptr;
    // Summed over all panels of a test. closeNullEvents counts those of the closeClicks that came
    // without a touch.
    int underClicks = 0, closeClicks = 0, closeNullEvents = 0;
};

TEST_F(QMModalDialogTest, ShowBouncesTheContentInAndDarkensTheMaskAtOnce) {
    QMModalDialog* d = QMModalDialog::create(panel(2.0f), false);
    ASSERT_NE(d, nullptr);
    EXPECT_FALSE(d->isShowing());
    EXPECT_FALSE(d->getContent()->isEnabled()) << "a hidden dialog's content takes no touches";
    int shown = 0;
    d->setOnDialogShown([&](QMModalDialog* dialog) {
        ++shown;
        EXPECT_EQ(dialog, d);
    });
    open(d, 1);
    startActions();
    EXPECT_TRUE(d->isShowing());
    EXPECT_FALSE(d->isShown());
    EXPECT_TRUE(d->getContent()->isEnabled());
    EXPECT_TRUE(closeButton->isEnabled()) << "the enabled state saved by init comes back, all the way down";
    EXPECT_EQ(d->getMaskLayer()->getContentSize(), engine::Size(768, 1663));

    // Type 1: from s x 0.5 to s x 1.2 in 0.2 s, s x 0.8 at 0.3 s, s at 0.4 s (s = the content's own scale 2).
    wait(0.2f);
    EXPECT_NEAR(scaleOf(d), 2.4f, 1e-3);
    wait(0.1f);
    EXPECT_NEAR(scaleOf(d), 1.6f, 1e-3);
    // At 0.3 s the bounce still has its last leg to run; the callback comes only when the content
    // is back at its own scale.
    EXPECT_EQ(shown, 0);
    wait(0.1f);
    EXPECT_NEAR(scaleOf(d), 2.0f, 1e-3);
    EXPECT_EQ(shown, 1);
    EXPECT_TRUE(d->isShown());
    wait(0.1f);
    EXPECT_EQ(maskOpacity(d), 150) << "the base dialog's mask fades in over maskDuration (0.5 s)";

    // An unknown type leaves the content hidden and the dialog never shown.
    QMModalDialog* other = open(QMModalDialog::create(panel(), false), 7);
    wait(1.0f);
    EXPECT_TRUE(other->isShowing());
    EXPECT_FALSE(other->getContentNode()->isVisible());
    EXPECT_FALSE(other->isShown());
}

TEST_F(QMModalDialogTest, CloseTellsTheOwnerAtOnceRunsOnceAndHidesAfterSixTenthsAndIsReusable) {
    QMModalDialog* d = open(QMModalDialog::create(panel(), false), 2);
    wait(0.6f);
    int closes = 0;
    d->setOnDialogClose([&](QMModalDialog*) { ++closes; });
    // -1 keeps the type given to show(), here 2. The 2 read below therefore also shows that the
    // ignored close(1) did not replace it.
    d->close(-1);
    d->close(1);
    EXPECT_EQ(closes, 1) << "close while closing is ignored";
    EXPECT_EQ(d->getAnimationType(), 2);
    wait(0.3f);
    d->show(1);  // ignored while it is still visible
    // A show() that took effect would have switched the content on again, as it does at the first
    // opening.
    EXPECT_FALSE(d->getContent()->isEnabled());
    // This makes 0.55 s since close(), and the next wait 0.65 s: one reading on either side of the
    // 0.6 s at which the dialog hides.
    wait(0.25f);
    EXPECT_TRUE(d->isShowing());
    wait(0.1f);
    EXPECT_FALSE(d->isShowing());
    EXPECT_EQ(d->getParent(), scene.get()) << "kept without removeOnClose";
    EXPECT_EQ(maskOpacity(d), 0);

    // Created once, shown again (with new data in its content).
    closeButton->setUserString("second");
    // The second showing has to bring back scale 1 and full opacity, whatever state the closing
    // animation left the content in.
    d->show(1);
    wait(0.5f);
    EXPECT_TRUE(d->isShown());
    EXPECT_NEAR(scaleOf(d), 1.0f, 1e-3);
    EXPECT_EQ(d->getContentNode()->getOpacity(), 255);

    QMModalDialog* removed = open(QMModalDialog::create(panel(), true), 1);
    // The raw pointer dangles once the dialog is removed, so its end is watched through a weak
    // one. The assert at 0.65 s guards the getParent() call that follows it.
    engine::WeakPtr<QMModalDialog> weak(removed);
    wait(0.5f);
    removed->close(-1);
    wait(0.65f);
    ASSERT_TRUE(weak);
    EXPECT_EQ(removed->getParent(), scene.get());
    wait(0.1f);
    EXPECT_FALSE(weak) << "removeOnClose removes the dialog at 0.7 s";
}

TEST_F(QMModalDialogTest, TheDialogSwallowsEveryTouchOutsideItsContentWhileOpen) {
    QMModalDialog* d = open(QMModalDialog::create(panel(), false), 1);
    int outside = 0;
    d->setOnClickOutside([&](engine::Node*, framework::KZTouchEvent&) { ++outside; });
    wait(0.5f);
    tap(100, 100);
    EXPECT_EQ(underClicks, 0);
    EXPECT_EQ(outside, 1);
    tap(kCentreX, kCentreY);  // inside the content, not on its button
    EXPECT_EQ(outside, 1) << "the content's own rectangle is never the dialog's";
    tap(kCentreX + 150, kCentreY + 100);
    EXPECT_EQ(closeClicks, 1);
    // A real tap hands the callback a touch; only clicks made by the back key count as null
    // events.
    EXPECT_EQ(closeNullEvents, 0);

    d->setClickOutsideClose(true);
    tap(100, 100);
    EXPECT_EQ(underClicks, 0);
    EXPECT_EQ(closeClicks, 2) << "a click outside acts like the back key: a tap on the close button";
    d->setClickOutsideClose(false);
    tap(100, 100);
    EXPECT_EQ(underClicks, 0) << "without a callback the dialog still swallows";
    EXPECT_EQ(closeClicks, 2);

    d->close(-1);
    wait(0.65f);
    tap(100, 100);
    EXPECT_EQ(underClicks, 1) << "a hidden dialog lets touches through";
}

TEST_F(QMModalDialogTest, TheBackKeyTapsTheCloseButtonOnlyWhileItCanBeTapped) {
    QMModalDialog* d = open(QMModalDialog::create(panel(), false), 1);
    wait(0.5f);
    back();
    EXPECT_EQ(closeClicks, 1);
    EXPECT_EQ(closeNullEvents, 1) << "the back key's click comes without a touch event";
    EXPECT_TRUE(d->getContent()->isEnabled()) << "the button's callback decides; the dialog does not close itself";

    // Keeps the presses apart in time: QMToolbar holds the time of a back key click, which the
    // fixture clears only between tests.
    wait(0.9f);
    closeButton->setEnabled(false);
    back();
    wait(0.9f);
    closeButton->setEnabled(true);
    closeButton->setVisible(false);
    back();
    // Neither a disabled nor an invisible close button is clicked. Nor does the dialog then close
    // itself, as it does when it has no such button at all.
    EXPECT_EQ(closeClicks, 1);
    EXPECT_TRUE(d->getContent()->isEnabled());

    // Without a close button (tag 3103 or 3104) the back key closes the dialog.
    QMModalDialog* plain = open(QMModalDialog::create(panel(1.0f, false), false), 1, 20);
    wait(0.9f);
    back();
    EXPECT_FALSE(plain->getContent()->isEnabled());
    EXPECT_TRUE(d->getContent()->isEnabled());
}

TEST_F(QMModalDialogTest, TheBackKeyClosesOnlyTheTopDialogOfAStack) {
    QMModalDialog* bottom = open(QMModalDialog::create(panel(1.0f, false), false), 1, 10);
    wait(0.5f);
    QMModalDialog* top = open(QMModalDialog::create(panel(1.0f, false), false), 1, 20);
    wait(0.5f);
    int sceneBacks = 0;
    // The scene's handler is added last, yet the first two presses must go to the dialogs, one
    // each from the top down, before it hears the third.
    scene->addChild(QMToolbar::createBackKey([&] { ++sceneBacks; }));

    back();
    EXPECT_FALSE(top->getContent()->isEnabled());
    EXPECT_TRUE(bottom->getContent()->isEnabled());
    wait(0.9f);  // the top one has hidden by now
    back();
    EXPECT_FALSE(bottom->getContent()->isEnabled());
    EXPECT_EQ(sceneBacks, 0);
    wait(0.9f);
    back();
    EXPECT_EQ(sceneBacks, 1) << "with every dialog closed the scene's handler hears the key";

    // Switched off, the back key leaves an open dialog alone.
    bottom->show(1);
    wait(0.9f);
    // This state is class-wide and would reach into other tests, but the fixture sets it back to
    // true before and after each one.
    QMToolbar::setBackKeyEnabled(false);
    back();
    EXPECT_TRUE(bottom->getContent()->isEnabled());
}

TEST_F(QMModalDialogTest, KeyEscapeCloseCanBeSwitchedOff) {
    QMModalDialog* d = open(QMModalDialog::create(panel(1.0f, false), false), 1);
    ASSERT_NE(d->getBackKey(), nullptr);
    d->setKeyEscapeClose(false);
    EXPECT_EQ(d->getBackKey(), nullptr);
    wait(0.5f);
    back();
    EXPECT_TRUE(d->getContent()->isEnabled());
    // Switching the option off dropped the key handler; switching it on again has to work on a
    // dialog that is already open.
    d->setKeyEscapeClose(true);
    back();
    EXPECT_FALSE(d->getContent()->isEnabled());
    EXPECT_EQ(QMModalDialog::create(nullptr, false), nullptr);
}

TEST_F(QMModalDialogTest, ExDropsTheContentFromAboveWithSoundsAndALateMask) {
    QMModalDialogEx* d = QMModalDialogEx::create(panel(), false);
    int shown = 0, done = 0;
    d->setOnDialogShown([&](QMModalDialog*) { ++shown; });
    d->setOnDialogCloseDone([&](QMModalDialog*) { ++done; });
    open(d, 6);
    startActions();
    EXPECT_EQ(sounds, std::vector<std::string>({"play Common:popup"}));
    engine::Node* n = d->getContentNode();
    // Window height 1663, half the panel's height 150 and a gap of 10 give 1823, so the panel's
    // lower edge starts 10 points above the window.
    EXPECT_FLOAT_EQ(n->getPositionY(), 1663 + 150 + 10) << "starts above the window";
    wait(0.3f);
    // The drop runs from 1823 down to 781.5 in 0.3 s, then springs back up to 831.5, which it
    // reaches at 0.5 s.
    EXPECT_NEAR(n->getPositionY(), kCentreY - 50, 0.01) << "overshoots 50 points below its place";
    EXPECT_EQ(maskOpacity(d), 0);
    wait(0.15f);
    EXPECT_EQ(shown, 0);
    EXPECT_EQ(maskOpacity(d), 0) << "the mask waits maskDuration (0.5 s)";
    wait(0.05f);
    EXPECT_NEAR(n->getPositionY(), kCentreY, 0.01);
    EXPECT_EQ(shown, 1);
    wait(0.5f);
    // This is 1.0 s after the start, halfway through the fade to 150. The opacity gains 150 a
    // second, so a tolerance of 3 allows for 0.02 s of frame rounding.
    EXPECT_NEAR(maskOpacity(d), 75, 3) << "then darkens over one second";
    wait(0.55f);
    EXPECT_EQ(maskOpacity(d), 150);

    d->close(-1);
    startActions();
    EXPECT_EQ(sounds.back(), "play Common:close");
    // Closing runs the drop backwards: 0.2 s down to 781.5, then up and out by 0.5 s. The callback
    // must still be silent at 0.45 s.
    wait(0.2f);
    EXPECT_NEAR(n->getPositionY(), kCentreY - 50, 0.01);
    wait(0.25f);
    EXPECT_EQ(done, 0);
    wait(0.05f);
    EXPECT_EQ(done, 1);
    EXPECT_NEAR(n->getPositionY(), 1663 + 150 + 10, 0.01) << "left above the window";
}

TEST_F(QMModalDialogTest, ExAnimationTypesEndAtTheirTimesAndScales) {
    // One row for each animation type; type 6 is covered by the test above.
    struct Case {
        int type;
        float shownAt;   // seconds after show
        float scale;     // the content's scale when shown (its own scale is 2)
        float closedAt;  // seconds after close until onDialogCloseDone; negative: never
    };
    // Type 10 ends at scale 1 although the content's own scale is 2. Type 11 has no duration. Type
    // 12 is never shown and never reports that its close is done.
    const Case cases[] = {{1, 0.4f, 2, 0.4f},  {2, 0.5f, 2, 0.5f},  {3, 0.3f, 2, 0.3f}, {4, 0.5f, 2, 0.3f},
                          {5, 0.2f, 2, 0.2f},  {7, 0.5f, 2, 0.5f},  {8, 0.4f, 2, 0.4f}, {9, 0.5f, 2, 0.5f},
                          {10, 0.5f, 1, 0.5f}, {11, 0.0f, 2, 0.0f}, {12, -1, 2, -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "type " << c.type);
        QMModalDialogEx* d = QMModalDialogEx::create(panel(2.0f), true);
        int shown = 0, done = 0;
        d->setOnDialogShown([&](QMModalDialog*) { ++shown; });
        d->setOnDialogCloseDone([&](QMModalDialog*) { ++done; });
        open(d, c.type);
        if (c.shownAt > 0) {
            // For a shownAt of 0.4 the counter is read at 0.35 s and again at 0.45 s. Types 11 and
            // 12 have no earlier moment to check, so they get the later reading only. Closing is
            // timed in the same way.
            wait(c.shownAt - 0.05f);
            EXPECT_EQ(shown, 0);
        }
        wait(0.1f);
        EXPECT_EQ(shown, c.shownAt >= 0 ? 1 : 0);
        if (c.shownAt >= 0) {
            EXPECT_NEAR(scaleOf(d), c.scale, 1e-3);
            EXPECT_TRUE(d->getContentNode()->isVisible());
        } else {
            EXPECT_FALSE(d->getContentNode()->isVisible());
        }
        wait(0.5f);
        d->close(-1);
        if (c.closedAt > 0) {
            wait(c.closedAt - 0.05f);
            EXPECT_EQ(done, 0);
        }
        wait(0.1f);
        EXPECT_EQ(done, c.closedAt >= 0 ? 1 : 0);
        // The callbacks hold references to this pass's shown and done, so the closing must be over
        // before those go out of scope. The wait also gives removeOnClose time to take a closed
        // dialog off the scene before the next one opens.
        wait(1.0f);
    }
    // Type 11 cuts its own sounds off.
    EXPECT_NE(std::find(sounds.begin(), sounds.end(), "stop Common:popup"), sounds.end());
    EXPECT_NE(std::find(sounds.begin(), sounds.end(), "stop Common:close"), sounds.end());
}

TEST_F(QMModalDialogTest, ExNamedButtonsPopInOneAfterAnother) {
    KZLayer* content = panel();
    framework::KZSprite* sprites[2];
    const char* names[2] = {"Yes_Button", "No_Button"};
    for (int i = 0; i < 2; ++i) {
        sprites[i] = framework::KZSprite::create("game/UI/button/yes.png");
        sprites[i]->setName(names[i]);
        sprites[i]->setScale(0.5f);
        // Saved after setScale(), so that the pop returns to 0.5 and not to 1.
        sprites[i]->saveCurrentScale();
        content->addChild(sprites[i]);
    }
    QMModalDialogEx* d = QMModalDialogEx::create(content, false);
    // No child has this name, yet it still takes index 0. Yes_Button at index 1 therefore pops
    // from 0.45 s to 0.75 s, and No_Button at index 2 from 0.7 s to 1.0 s.
    d->addAniButton("missing");
    d->addAniButton("Yes_Button");
    d->addAniButton("No_Button");
    d->setAddButtonInterval(0.25f);
    open(d, 4);
    // Index i waits i x 0.25 + 0.2 s, then grows to 1.1 and back to its saved scale in 0.3 s.
    wait(0.45f);
    EXPECT_EQ(sprites[0]->getScaleX(), 0.0f);
    wait(0.3f);
    EXPECT_GT(sprites[0]->getScaleX(), 0.0f);
    wait(0.1f);
    EXPECT_NEAR(sprites[0]->getScaleX(), 0.5f, 1e-3);
    // At 0.85 s the second button is only halfway through its pop, while the first has finished.
    EXPECT_LT(sprites[1]->getScaleX(), 0.5f);
    wait(0.25f);
    EXPECT_NEAR(sprites[1]->getScaleX(), 0.5f, 1e-3);
}

TEST_F(QMModalDialogTest, LayoutContentComesFromTheLoaderHookWithThePadVariantOnPadScreens) {
    struct Case {
        float w, h;
        const char* expected;
    };
    // The shape of the screen decides, not its size: widths of 0.75 and 0.74 of the height give
    // the pad file, while 0.76, 0.739 and the tall window's 0.46 give the plain one.
    for (const Case& c : {Case{768, 1663, "game/json/confirm.json"}, Case{768, 1024, "game/json/confirmPad.json"},
                          Case{740, 1000, "game/json/confirmPad.json"}, Case{760, 1000, "game/json/confirm.json"},
                          Case{739, 1000, "game/json/confirm.json"}}) {
        EXPECT_EQ(QMModalDialog::layoutFileFor("game/json/confirm.json", c.w, c.h), c.expected) << c.w << "x" << c.h;
    }
    // Pad goes in front of the extension, or at the end of a name that has none.
    EXPECT_EQ(QMModalDialog::layoutFileFor("game/json/confirm", 768, 1024), "game/json/confirmPad");

    EXPECT_NE(QMModalDialogEx::createFromLayout("game/json/confirm.json", false), nullptr)
        << "the shipped layout builds through the real layout reader";
    std::string asked;
    // Holds a reference to the local asked, so it must not outlive this test; the hook set further
    // down replaces it, and TearDown restores the defaults.
    kit::QMKitBridge::createLayout = [&](const std::string& file) -> engine::Node* {
        asked = file;
        return panel();
    };
    QMModalDialogEx* d = QMModalDialogEx::createFromLayout("game/json/confirm.json", false);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(asked, "game/json/confirm.json") << "the test window is 768 x 1663";
    kit::QMKitBridge::createLayout = [](const std::string&) -> engine::Node* { return engine::Node::create(); };
    EXPECT_EQ(QMModalDialogEx::createFromLayout("game/json/confirm.json", false), nullptr)
        << "a node without the touch model is no dialog content";
}

}  // namespace
}  // namespace kituitest
