/*
 * Opens message boxes above a tappable layer, drives them with simulated taps and keys, and
 * separately checks how a request's text becomes a box. A picked button comes back as a zero-based
 * index, which messageBoxAnswer turns into the reply text. The fixture keeps both the picked
 * indexes and the taps that got past the box, so a test sees what was answered and what leaked
 * through.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/director/Director.h"
#include "framework/nodes/KZLayer.h"
#include "framework/touch/FrameworkTestSupport.h"
#include "host/HostText.h"
#include "host/MessageBoxDialog.h"
#include "kit/dialogs/QMModalDialog.h"
#include "kit/dialogs/QMToolbar.h"

namespace {

using host::MessageBoxDialog;

class MessageBoxDialogTest : public frameworktest::TouchTest {
protected:
    void SetUp() override {
        TouchTest::SetUp();
        // Both toolbar fields are static, so values left by an earlier test in the same process
        // would carry over into this one.
        kit::QMToolbar::s_backKeyEnabled = true;
        kit::QMToolbar::s_keyBackClickedTime = 0;
        // Something under the box that counts the taps reaching it.
        framework::KZLayer* under = framework::KZLayer::create();
        under->setContentSize({768, 1663});
        under->setClickAble(true);
        under->setOnClick([this](engine::Node*, framework::KZTouchEvent&) { ++underTaps; });
        scene->addChild(under);
    }

    kit::QMModalDialog* open(const std::vector<std::string>& buttons) {
        kit::QMModalDialog* box =
            MessageBoxDialog::show("Title", "A message long enough to wrap onto a second line of the box", buttons,
                                   [this](int index) { chosen.push_back(index); });
        wait(0.6f);
        return box;
    }
    /// Taps the middle of the box's button (1-based).
    void tapButton(kit::QMModalDialog* box, int number) {
        // Nodes are named from 1 but answers count from 0: tapping "button2" puts 1 into chosen.
        engine::Node* button = box->getContentNode()->getChildByName("button" + std::to_string(number));
        ASSERT_NE(button, nullptr);
        const engine::Size size = button->getContentSize();
        const engine::Vec2 at = button->convertToWorldSpace({size.width / 2, size.height / 2});
        tap(at.x, at.y);
    }

    std::vector<int> chosen;
    int underTaps = 0;
};

TEST_F(MessageBoxDialogTest, AButtonAnswersOnceWithItsIndexAndClosesTheBox) {
    kit::QMModalDialog* box = open({"Keep", "Delete", "Cancel"});
    ASSERT_NE(box, nullptr);
    tapButton(box, 2);
    EXPECT_EQ(chosen, std::vector<int>{1});
    wait(0.8f);
    EXPECT_EQ(box->getParent(), nullptr) << "the box removes itself once closed";
    // About the middle of the 768 x 1663 layer, where the box stood. A second answer would
    // lengthen chosen; instead the layer below counts the tap.
    tap(384, 831);
    EXPECT_EQ(chosen, std::vector<int>{1});
    EXPECT_EQ(underTaps, 1) << "once closed, the scene takes touches again";
}

TEST_F(MessageBoxDialogTest, TheBackKeyPicksTheLastButtonAndTouchesOutsideAreSwallowed) {
    kit::QMModalDialog* box = open({"Yes", "No"});
    ASSERT_NE(box, nullptr);
    tap(20, 20);
    tap(384, 831);  // the box's text, between its buttons' rows
    EXPECT_TRUE(chosen.empty());
    EXPECT_EQ(underTaps, 0);
    engine::Director::getInstance()->queueKey(engine::KeyCode::KEY_BACK, true);
    engine::Director::getInstance()->queueKey(engine::KeyCode::KEY_BACK, false);
    frames(2);
    EXPECT_EQ(chosen, std::vector<int>{1});
    // For code 3 the second button, index 1, gives "0" and the first gives "1".
    EXPECT_EQ(host::messageBoxAnswer(3, chosen[0]), "0");
}

TEST(MessageBoxRequestTest, CallOutTextsGiveTheBoxAndChoicesTheAnswer) {
    struct Case {
        int code;
        std::string text;
        std::string title, message;
        std::vector<std::string> buttons;
    };
    // With codes 3 and 7 only the first bar splits title from message, so later bars stay in the
    // message. Text without a bar is all message and takes the default title. Code 27 splits at
    // each bar and keeps at most three buttons, dropping "Four"; with none given it falls back to
    // OK, and an empty text leaves the title empty.
    const Case cases[] = {
        {3, "Delete?|It cannot be undone", "Delete?", "It cannot be undone", {"Yes", "No"}},
        {3, "Only a message", "PixelArt", "Only a message", {"Yes", "No"}},
        {7, "Note|a | in the text", "Note", "a | in the text", {"OK"}},
        {27, "T|M|One|Two|Three|Four", "T", "M", {"One", "Two", "Three"}},
        {27, "T|M", "T", "M", {"OK"}},
        {27, "", "", "", {"OK"}},
    };
    for (const Case& c : cases) {
        const host::MessageBoxRequest box = host::parseMessageBox(c.code, c.text, "PixelArt");
        EXPECT_EQ(box.title, c.title) << c.text;
        EXPECT_EQ(box.message, c.message) << c.text;
        EXPECT_EQ(box.buttons, c.buttons) << c.text;
    }
    EXPECT_EQ(host::messageBoxAnswer(3, 0), "1");
    EXPECT_EQ(host::messageBoxAnswer(7, 0), "1");
    EXPECT_EQ(host::messageBoxAnswer(27, 2), "3");
}

}  // namespace
