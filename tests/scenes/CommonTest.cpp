/*
 * Checks the scene helpers that need no running game: the visible area on tall screens, key and
 * text splitting, scaling to a box, label cloning, hit tests and reminder times. Most tests are
 * tables or small node trees whose expected numbers can be worked out by hand. Only the label
 * tests need the shipped resources, because they load a real font. The reminder tests pass the
 * current time in, so they don't depend on the clock.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "engine/platform/FileUtils.h"
#include "engine/scene/Label.h"
#include "engine/scene/Node.h"
#include "scenes/Common.h"
#include "scenes/GameUtils.h"
#include "scenes/QMLocalNotification.h"
#include "support/TestSupport.h"

using engine::Rect;
using scenes::Common;
using scenes::GameUtils;
using scenes::QMLocalNotification;

namespace {

// Tall screens lose their insets: portrait at the top and bottom, landscape at the sides and the bottom; the
// window's edge values are strict and every other area passes unchanged.
TEST(CommonTest, TallScreensLoseTheirInsets) {
    struct Case {
        Rect in, out;
    };
    // The correction applies when the long side lies strictly between 1660 and 1665. In portrait,
    // 1663 high becomes 1663 - 90.11 - 71.00 = 1501.89, and the origin moves up by the bottom
    // inset of 71.00 from wherever it was. In landscape the width loses 90.11 on both sides and
    // the height loses 43.01 at the bottom. A square of 1662 is treated as portrait.
    const Case cases[] = {
        {Rect(0, 0, 768, 1663), Rect(0, 70.99835968f, 768, 1663 - 90.1133041f - 70.99835968f)},
        {Rect(10, 20, 768, 1664.9f), Rect(10, 20 + 70.99835968f, 768, 1664.9f - 90.1133041f - 70.99835968f)},
        {Rect(0, 0, 1663, 768), Rect(90.1133041f, 43.008003f, 1663 - 180.2266082f, 768 - 43.008003f)},
        {Rect(0, 0, 768, 1660), Rect(0, 0, 768, 1660)},
        {Rect(0, 0, 768, 1665), Rect(0, 0, 768, 1665)},
        {Rect(0, 319.5f, 768, 1024), Rect(0, 319.5f, 768, 1024)},
        {Rect(0, 0, 1662, 1662), Rect(0, 70.99835968f, 1662, 1662 - 90.1133041f - 70.99835968f)},
    };
    for (const Case& c : cases) {
        const Rect got = Common::correctVisibleRect(c.in);
        EXPECT_NEAR(got.origin.x, c.out.origin.x, 1e-3) << c.in.size.width << "x" << c.in.size.height;
        EXPECT_NEAR(got.origin.y, c.out.origin.y, 1e-3) << c.in.size.width << "x" << c.in.size.height;
        EXPECT_NEAR(got.size.width, c.out.size.width, 1e-3) << c.in.size.width << "x" << c.in.size.height;
        EXPECT_NEAR(got.size.height, c.out.size.height, 1e-3) << c.in.size.width << "x" << c.in.size.height;
    }
}

TEST(GameUtilsHelpersTest, SplitKeepsEveryPiece) {
    struct Case {
        const char* text;
        const char* separators;
        std::vector<std::string> pieces;
    };
    const Case cases[] = {
        {"", ":", {""}},      {"a:b", ":", {"a", "b"}},         {"a:", ":", {"a", ""}}, {"a::b", ":", {"a", "", "b"}},
        {":", ":", {"", ""}}, {"a,b:c", ",:", {"a", "b", "c"}},
    };
    for (const Case& c : cases) {
        // The list starts with an entry to show that split appends to it and doesn't clear it.
        std::vector<std::string> out = {"kept"};
        // Every character of the separator text splits on its own, and n separators give n + 1
        // pieces, so neighbouring or trailing ones produce empty pieces.
        GameUtils::split(c.text, c.separators, out);
        std::vector<std::string> expected = {"kept"};
        expected.insert(expected.end(), c.pieces.begin(), c.pieces.end());
        EXPECT_EQ(out, expected) << '"' << c.text << '"';
    }
}

TEST(GameUtilsHelpersTest, NeighbourKeysClampAtZero) {
    // The key is two numbers of two digits, each with its own step: 03 - 1 = 02 and 05 + 2 = 07.
    EXPECT_EQ(GameUtils::getNearString("0305", -1, 2), "0207");
    EXPECT_EQ(GameUtils::getNearString("0000", -1, 0), "0000");
    // There is no upper clamp: 99 + 1 is written as 100, so the key grows to five characters.
    EXPECT_EQ(GameUtils::getNearString("9999", 1, 0), "10099");
    // 10 - 11 would be -1 and is held at 0, while the first half stays 12.
    EXPECT_EQ(GameUtils::getNearString("1210", 0, -11), "1200");
}

TEST(GameUtilsHelpersTest, PicturesFitTheirBoxKeepingTheirShape) {
    engine::RefPtr<engine::Node> sprite = engine::RefPtr<engine::Node>::adopt(new engine::Node());
    sprite->setContentSize(engine::Size(200, 100));
    GameUtils::fixPicScaleByArea(sprite.get(), engine::Size(100, 100));
    // The smaller ratio wins: 100/200 = 0.5 for the width against 100/100 = 1 for the height.
    EXPECT_FLOAT_EQ(sprite->getScaleX(), 0.5f);
    EXPECT_FLOAT_EQ(sprite->getScaleY(), 0.5f);
    GameUtils::fixPicScaleByArea(sprite.get(), engine::Size(400, 100));
    // The width would allow 400/200 = 2, but the height allows only 1.
    EXPECT_FLOAT_EQ(sprite->getScaleX(), 1.0f);
    // Nothing to measure: left alone instead of an infinite scale.
    sprite->setContentSize(engine::Size(0, 0));
    GameUtils::fixPicScaleByArea(sprite.get(), engine::Size(400, 100));
    // The scale is still the 1 of the call before, which shows that nothing was written.
    EXPECT_FLOAT_EQ(sprite->getScaleX(), 1.0f);
}

class LabelHelpersTest : public ::testing::Test {
protected:
    // The font path is relative, so the resource root must be set before a label is created.
    void SetUp() override { engine::FileUtils::getInstance()->setResourceRoot(testsupport::resourcesDir()); }
    engine::Label* label(const std::string& text) {
        engine::Label* made = engine::Label::createWithTTF(text, "fonts/NotoSans-Regular.ttf", 40);
        return made;
    }
};

TEST_F(LabelHelpersTest, LabelsShrinkToTheirBoxAndNeverGrow) {
    engine::RefPtr<engine::Label> wide(label("A title far too wide for the box"));
    ASSERT_NE(wide.get(), nullptr);
    const engine::Size size = wide->getContentSize();
    // The box gives ratios of 2/3 for the width and 4 for the height; the smaller one is applied
    // to both axes so that the letters keep their shape.
    GameUtils::fixLabelScaleByArea(wide.get(), engine::Size(size.width * 2 / 3, size.height * 4));
    EXPECT_NEAR(wide->getScaleX(), 2.0f / 3.0f, 1e-4);
    EXPECT_NEAR(wide->getScaleY(), 2.0f / 3.0f, 1e-4);
    // Too tall rather than too wide: the height decides.
    engine::RefPtr<engine::Label> tall(label("Hi"));
    const engine::Size tallSize = tall->getContentSize();
    GameUtils::fixLabelScaleByArea(tall.get(), engine::Size(tallSize.width * 10, tallSize.height / 2));
    EXPECT_NEAR(tall->getScaleY(), 0.5f, 1e-4);
    engine::RefPtr<engine::Label> small(label("ok"));
    GameUtils::fixLabelScaleByArea(small.get(), engine::Size(1000, 1000));
    // The box is far larger than the text, yet the scale stops at 1.
    EXPECT_FLOAT_EQ(small->getScaleX(), 1.0f);
}

TEST_F(LabelHelpersTest, AClonedLabelCopiesTheLookAndHasNoParent) {
    engine::RefPtr<engine::Node> parent = engine::RefPtr<engine::Node>::adopt(new engine::Node());
    engine::Label* source = label("Animals");
    ASSERT_NE(source, nullptr);
    // The source gets a parent so that the clone's missing one means something.
    parent->addChild(source);
    source->setTextColor(engine::Color4B(10, 20, 30, 255));
    source->setOpacity(128);
    // Different values for the two axes show that the clone takes each over separately.
    source->setScale(0.5f, 2.0f);
    source->setRotationSkewX(10);
    source->setLocalZOrder(7);
    engine::RefPtr<engine::Label> clone(GameUtils::cloneTTFLabel(source));
    ASSERT_NE(clone.get(), nullptr);
    EXPECT_EQ(clone->getParent(), nullptr);
    EXPECT_EQ(clone->getString(), "Animals");
    EXPECT_EQ(clone->getTTFConfig().fontFilePath, source->getTTFConfig().fontFilePath);
    EXPECT_EQ(clone->getTTFConfig().fontSize, 40.0f);
    EXPECT_EQ(clone->getTextColor().g, 20);
    EXPECT_EQ(clone->getOpacity(), 128);
    EXPECT_FLOAT_EQ(clone->getScaleY(), 2.0f);
    EXPECT_FLOAT_EQ(clone->getRotationSkewX(), 10.0f);
    EXPECT_EQ(clone->getLocalZOrder(), 7);
    EXPECT_EQ(GameUtils::cloneTTFLabel(nullptr), nullptr);
}

TEST(GameUtilsHelpersTest, HitTestsUseTheBoundingBoxInTheParent) {
    engine::RefPtr<engine::Node> parent = engine::RefPtr<engine::Node>::adopt(new engine::Node());
    auto* child = new engine::Node();
    parent->addChild(child);
    // The parent holds its own reference after addChild, so the one from new is given up here and
    // the child lives as long as the parent.
    child->release();
    child->setContentSize(engine::Size(100, 50));
    child->setPosition(engine::Vec2(200, 300));
    EXPECT_TRUE(GameUtils::isPointInsideNode(engine::Vec2(250, 320), child, engine::Size()));
    // The child sits at y 300 and is 50 high, so its box can't reach above 350 and 360 misses it.
    EXPECT_FALSE(GameUtils::isPointInsideNode(engine::Vec2(250, 360), child, engine::Size()));
    EXPECT_FALSE(GameUtils::isPointInsideNode(engine::Vec2(0, 0), nullptr, engine::Size()));
}

// The reminder times of the day they are left at, midnight counting from 06:00:01.
TEST(QMLocalNotificationTest, RemindersFallOnTheirTimeOfDay) {
    struct Case {
        int secondOfDay, day, delay;
    };
    // Time of day plus delay gives the moment of the reminder. From 05:00 (18000), day 2 is 18000
    // + 61200 = 79200, which is 22:00 the same day, and day 3 is 129600, noon of the next. From
    // 06:00:01 until 22:00 day 2 is simply 24 hours later; at 23:00 it is 22:00 the next day. The
    // second after 06:00:00 starts a new day: day 3 then moves from the next noon to the one
    // after, 108000 to 194399.
    const Case cases[] = {
        {18000, 2, 61200}, {18000, 3, 111600}, {18000, 4, 219600}, {36000, 2, 86400}, {36000, 3, 180000},
        {82800, 2, 82800}, {82800, 8, 586800}, {21600, 2, 57600},  {21601, 2, 86400}, {79199, 2, 86400},
        {79200, 2, 86400}, {21600, 3, 108000}, {21601, 3, 194399}, {0, 2, 79200},     {0, 5, 302400},
    };
    const std::int64_t midnight = 1767225600;  // 2026-01-01 00:00 as read in UTC
    for (const Case& c : cases) {
        EXPECT_EQ(QMLocalNotification::getNotificationDelay(midnight + c.secondOfDay, c.day), c.delay)
            << "at " << c.secondOfDay << " day " << c.day;
    }
}

TEST(QMLocalNotificationTest, AMessageOfSeveralPiecesGivesOneOfThem) {
    std::set<std::string> seen;
    // The piece is picked at random, so many draws are collected; with an even pick, missing one
    // of three in 200 draws is practically impossible.
    for (int i = 0; i < 200; ++i) {
        seen.insert(QMLocalNotification::pickMessagePiece("a|||b|||c"));
    }
    EXPECT_EQ(seen, (std::set<std::string>{"a", "b", "c"}));
    seen.clear();
    for (int i = 0; i < 100; ++i) {
        seen.insert(QMLocalNotification::pickMessagePiece("a|||"));
    }
    // A separator at the end leaves an empty last piece, and that piece can be picked as well.
    EXPECT_EQ(seen, (std::set<std::string>{"a", ""}));
    // Only three bars in a row separate; a single bar is part of the message.
    EXPECT_EQ(QMLocalNotification::pickMessagePiece("one | two"), "one | two");
}

}  // namespace
