#include <fstream>
#include <string>

#include "LayoutTestSupport.h"
#include "framework/layout/KZActionTimeline.h"
#include "framework/layout/KZLayerJson1x.h"
#include "framework/layout/KZLayerJson2x.h"
#include "support/TestSupport.h"

namespace {

using engine::Node;
using framework::KZLayerJson;

class LayoutBadInputTest : public layouttest::LayoutTest {};

int depthOf(Node* node) {
    int depth = 0;
    while (node != nullptr && !node->getChildren().empty()) {
        node = node->getChildren().front();
        ++depth;
    }
    return depth;
}

TEST_F(LayoutBadInputTest, UnreadableFilesGiveNullAndSayWhy) {
    struct Case {
        const char* file;
        const char* why;
    };
    const Case cases[] = {
        {"layouts/truncated.json", "not valid JSON"},
        {"layouts/not_json.json", "not valid JSON"},
        {"layouts/absent.json", "missing"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        testsupport::LogCapture log;
        EXPECT_EQ(KZLayerJson::create(c.file), nullptr);
        EXPECT_EQ(framework::KZLayerJson2x::create(c.file), nullptr);
        EXPECT_EQ(framework::KZLayerJson1x::create(c.file), nullptr);
        EXPECT_TRUE(log.contains(c.file));
        EXPECT_TRUE(log.contains(c.why));
    }
}

TEST_F(LayoutBadInputTest, WrongTypesAndValuesAreLoggedAndTheRestIsBuilt) {
    testsupport::LogCapture log;
    KZLayerJson* layout = load(KZLayerJson::create("layouts/wrong_types.json"));
    ASSERT_NE(layout, nullptr);
    for (const char* what :
         {"member \"Size\" is a string, expected an object", "member \"Tag\" is a string",
          "member \"Name\" is a number", "member \"Alpha\" is 900", "member \"R\" is a string", "member \"G\" is -5",
          "\"../../etc/passwd\" is not a path below the resource folders", "\"/etc/passwd\" is not a path",
          "\"../outside.json\" is not a path", "blend function (99, 1)", "member \"X\" is out of range",
          "a child is not an object", "animation speed -2 is outside", "key frame 2147483647", "key frame -5",
          "key frame 50", "easing type 77", "animation \"backwards\" runs from 20 to 10",
          "member \"Property\" is a number"}) {
        EXPECT_TRUE(log.contains(what)) << what;
    }
    for (const auto& line : log.lines()) {
        if (line.level == engine::LogLevel::Error && line.tag == "KZUtils") {
            EXPECT_EQ(line.message.rfind("layouts/wrong_types.json: ", 0), 0u) << line.message;
        }
    }
    Node* wrong = layout->getSubNode("wrong");
    ASSERT_NE(wrong, nullptr);
    EXPECT_EQ(wrong->getPositionX(), 0.0f);
    EXPECT_EQ(wrong->getColor(), engine::Color3B(0, 0, 255));
    EXPECT_FALSE(wrong->isVisible());
    EXPECT_EQ(layout->getOpacity(), 255);
    EXPECT_EQ(layout->getSubNode("huge")->getPosition(), engine::Vec2(0, 0));
    EXPECT_NE(layout->getSubButton("wrongButton"), nullptr);
    EXPECT_NE(layout->getSubLabel("wrongLabel"), nullptr);
    EXPECT_EQ(layout->getSubLayerJson("escapeNested")->getChildrenCount(), 0u);
    EXPECT_EQ(layout->getSubSprite("escape")->getSpriteFileName(), "");
    // The clamped animation still plays safely.
    framework::KZActionTimeline* t = layout->getActionTimeline();
    ASSERT_NE(t, nullptr);
    EXPECT_FLOAT_EQ(t->getTimeSpeed(), 1.0f);
    EXPECT_EQ(t->getAnimationInfo("beyond").end, 30);
    EXPECT_EQ(t->getAnimationInfo("negative").start, 0);
    ASSERT_NE(layout->playAnimation("backwards", false, true, nullptr, nullptr), nullptr);
    ASSERT_NE(layout->playAllAnimation(false, false, nullptr, nullptr), nullptr);
    frames(60);
}

TEST_F(LayoutBadInputTest, CyclesOfNestedLayoutsStopAtTheRepeat) {
    testsupport::LogCapture log;
    KZLayerJson* layout = load(KZLayerJson::create("layouts/cycle_a.json"));
    ASSERT_NE(layout, nullptr);
    KZLayerJson* b = layout->getSubLayerJson("toB");
    ASSERT_NE(b, nullptr);
    EXPECT_NE(b->getSubNode("bSprite"), nullptr);
    ASSERT_NE(b->getSubLayerJson("toA"), nullptr);
    EXPECT_EQ(b->getSubLayerJson("toA")->getChildrenCount(), 0u);
    EXPECT_TRUE(log.contains("layouts/cycle_b.json: nested layout \"layouts/cycle_a.json\" includes itself"));

    KZLayerJson* self = load(KZLayerJson::create("layouts/self_nested.json"));
    ASSERT_NE(self, nullptr);
    EXPECT_EQ(self->getSubLayerJson("me")->getChildrenCount(), 0u);
}

TEST_F(LayoutBadInputTest, MissingFilesKeepThePlaceholder) {
    testsupport::LogCapture log;
    KZLayerJson* layout = load(KZLayerJson::create("layouts/missing_image.json"));
    ASSERT_NE(layout, nullptr);
    EXPECT_TRUE(log.contains("layouts/missing_image.json: image \"layouts/no_such_image.png\" is missing"));
    EXPECT_TRUE(log.contains("layouts/no_such_layout.json"));
    ASSERT_NE(layout->getSubSprite("ghost"), nullptr);
    EXPECT_EQ(layout->getSubSprite("ghost")->getPosition(), engine::Vec2(4, 5));
    EXPECT_EQ(layout->getSubLayerJson("ghostLayout")->getChildrenCount(), 0u);

    EXPECT_NE(load(KZLayerJson::create("layouts/no_content.json")), nullptr);
    EXPECT_TRUE(log.contains("layouts/no_content.json: no \"Content\".\"Content\" object"));
}

TEST_F(LayoutBadInputTest, DeepNestingIsCutAtTheLimit) {
    testsupport::TempDir dir;
    constexpr int kDepth = 10000;
    std::string v2 = R"({"Content":{"Content":{"ObjectData":)";
    std::string v1 = R"({"widgetTree":)";
    for (int i = 0; i < kDepth; ++i) {
        v2 += R"({"ctype":"SingleNodeObjectData","Name":"n","Children":[)";
        v1 += R"({"classname":"Panel","options":{"name":"n"},"children":[)";
    }
    for (int i = 0; i < kDepth; ++i) {
        v2 += "]}";
        v1 += "]}";
    }
    v2 += "}}}";
    v1 += "}";
    std::ofstream(dir.file("deep2.json")) << v2;
    std::ofstream(dir.file("deep1.json")) << v1;
    for (const char* name : {"deep2.json", "deep1.json"}) {
        SCOPED_TRACE(name);
        testsupport::LogCapture log;
        KZLayerJson* layout = load(KZLayerJson::create(dir.file(name)));
        ASSERT_NE(layout, nullptr);
        EXPECT_EQ(depthOf(layout), KZLayerJson::kMaxDepth);
        EXPECT_TRUE(log.contains("nodes nest deeper than"));
        frames(1);
    }
}

}  // namespace
