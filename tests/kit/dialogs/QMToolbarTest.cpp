/*
 * Sends back key, menu key and touch input to toolbars in a test scene and checks which button or
 * callback answers. The time of the last accepted back press and the switch for the back key are
 * static, so they act across toolbars: a press taken by one is refused by the others until more
 * than 800 ms have passed. That is why the tests wait 0.9 s between presses that should both
 * count.
 */
#include "KitUiTestSupport.h"
#include "kit/dialogs/QMToolbar.h"

namespace kituitest {
namespace {

using engine::KeyCode;
using kit::QMToolbar;

class QMToolbarTest : public KitUiTest {
protected:
    /// A toolbar on the scene whose clicks are counted (with the tag of the last one).
    QMToolbar* addToolbar(engine::Node* parent = nullptr) {
        QMToolbar* toolbar = QMToolbar::create([this](engine::Node* node, framework::KZTouchEvent* event) {
            ++clicks;
            // A click may come without a node, which is recorded as -1.
            lastTag = node != nullptr ? node->getTag() : -1;
            lastHadTouch = event != nullptr;
        });
        (parent != nullptr ? parent : scene.get())->addChild(toolbar);
        return toolbar;
    }

    int clicks = 0;
    int lastTag = 0;
    bool lastHadTouch = false;
};

TEST_F(QMToolbarTest, BackKeyClicksTheBackButtonThenCallsTheCallbackOncePer800Ms) {
    QMToolbar* toolbar = addToolbar();
    toolbar->addButton("game/UI/button/back.png", 100, 100, QMToolbar::kTagBack);
    int callbacks = 0;
    toolbar->setOnBackKey([&] { ++callbacks; });

    back();
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(lastTag, QMToolbar::kTagBack);
    EXPECT_FALSE(lastHadTouch) << "a key click carries no touch event";
    EXPECT_EQ(callbacks, 1);

    // The gap since the last accepted press must be more than 800 ms.
    struct Case {
        double gapMs;
        bool accepted;
    };
    // With the last accepted press at time T, T + 800 is still refused and T + 801 taken. The
    // accepted press moves T, so the last case asks for a time 50 ms before the new T: a clock
    // that has gone back must not count as a long gap.
    for (const Case& c : {Case{400, false}, Case{800, false}, Case{801, true}, Case{-50, false}}) {
        const int before = callbacks;
        setNextFrameMs(static_cast<double>(QMToolbar::s_keyBackClickedTime) + c.gapMs);
        back();
        EXPECT_EQ(callbacks - before, c.accepted ? 1 : 0) << "gap " << c.gapMs;
    }
    // Button and callback went together: two of each, from the first press and the 801 ms case.
    EXPECT_EQ(clicks, callbacks);
}

TEST_F(QMToolbarTest, BackKeyLooksForBackThenHomeThenCloseAndNeedsAButtonOrCallback) {
    QMToolbar* plain = addToolbar();
    back();
    // As the press was not taken, the next back() needs no wait. The check counts on the time
    // being 0 when the test starts.
    EXPECT_EQ(QMToolbar::s_keyBackClickedTime, 0) << "a toolbar with nothing to do does not take the press";

    QMToolbar* toolbar = addToolbar();
    // Close is added before home, yet home is clicked first: the search goes by tag, not by the
    // order of adding.
    toolbar->addButton("game/UI/button/close.png", 0, 0, QMToolbar::kTagClose);
    toolbar->addButton("game/UI/button/home.png", 0, 0, QMToolbar::kTagHome);
    back();
    EXPECT_EQ(lastTag, QMToolbar::kTagHome);
    wait(0.9f);
    toolbar->getButtonByTag(QMToolbar::kTagHome)->removeFromParent();
    back();
    EXPECT_EQ(lastTag, QMToolbar::kTagClose);

    // A disabled or hidden button is not clicked, but the press is still taken.
    wait(0.9f);
    framework::KZButton* close = toolbar->getButtonByTag(QMToolbar::kTagClose);
    close->setEnabled(false);
    back();
    // The wait is needed although nothing was clicked, because the taken press starts the 800 ms
    // anew.
    wait(0.9f);
    close->setEnabled(true);
    close->setVisible(false);
    back();
    EXPECT_EQ(clicks, 2);
    wait(0.9f);
    toolbar->setInvisibleBackKey(true);
    back();
    EXPECT_EQ(clicks, 3) << "invisibleBackKey reaches the hidden button";
    (void)plain;
}

TEST_F(QMToolbarTest, OnlyTheFrontMostVisibleToolbarTakesAPress) {
    int sceneBacks = 0, dialogBacks = 0;
    QMToolbar* sceneKey = QMToolbar::createBackKey([&] { ++sceneBacks; });
    scene->addChild(sceneKey);
    auto* dialog = framework::KZLayer::create();
    scene->addChild(dialog, 10);
    dialog->addChild(QMToolbar::createBackKey([&] { ++dialogBacks; }));

    back();
    EXPECT_EQ(dialogBacks, 1);
    EXPECT_EQ(sceneBacks, 0) << "the press was shared: the scene's handler must ignore it";

    wait(0.9f);
    dialog->setVisible(false);  // a hidden dialog lets the press through
    back();
    EXPECT_EQ(dialogBacks, 1);
    EXPECT_EQ(sceneBacks, 1);
}

TEST_F(QMToolbarTest, BackKeySwitchedOffEverywhereWhileTheMenuKeyStillSendsAction16) {
    int backs = 0;
    scene->addChild(QMToolbar::createBackKey([&] { ++backs; }));
    QMToolbar::setBackKeyEnabled(false);
    back();
    EXPECT_EQ(backs, 0);
    key(KeyCode::KEY_MENU);
    key(KeyCode::KEY_MENU);  // within 800 ms: ignored
    ASSERT_EQ(actions.size(), 1u);
    EXPECT_EQ(actions[0], std::make_pair(16, std::string()));
    wait(0.9f);
    key(KeyCode::KEY_MENU);
    EXPECT_EQ(actions.size(), 2u);

    QMToolbar::setBackKeyEnabled(true);
    // No wait since the last menu key press: the two keys do not hold each other off.
    back();
    EXPECT_EQ(backs, 1);
}

TEST_F(QMToolbarTest, MusicButtonMutesMusicAndEffectsTogetherSwapsItsPictureAndReportsTheClick) {
    QMToolbar* toolbar = addToolbar();
    framework::KZButton* music = toolbar->addButton("button/music_def_on.png", 200, 300, QMToolbar::kTagMusic);
    frames(2);
    tap(200, 300);
    EXPECT_TRUE(musicMute);
    EXPECT_TRUE(effectMute);
    EXPECT_EQ(music->getSpriteFileName(), QMToolbar::kDefaultMusicOffFile);
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(lastTag, QMToolbar::kTagMusic);
    EXPECT_TRUE(lastHadTouch);

    // The new file for the unmuted state is stored but not shown until the next tap takes the mute
    // away.
    toolbar->setMusicButtonFile("button/menu.png", "");
    EXPECT_EQ(music->getSpriteFileName(), QMToolbar::kDefaultMusicOffFile) << "muted shows the off picture";
    wait(0.3f);
    tap(200, 300);
    EXPECT_FALSE(musicMute);
    EXPECT_FALSE(effectMute);
    EXPECT_EQ(music->getSpriteFileName(), "button/menu.png");

    // Entering the stage shows the current state.
    musicMute = true;
    // The extra reference keeps the toolbar, and with it the music button, alive while it has no
    // parent; the picture must then follow the mute state that was changed without a tap.
    engine::RefPtr<QMToolbar> keep(toolbar);
    toolbar->removeFromParentAndCleanup(false);
    scene->addChild(toolbar);
    EXPECT_EQ(music->getSpriteFileName(), QMToolbar::kDefaultMusicOffFile);
}

}  // namespace
}  // namespace kituitest
