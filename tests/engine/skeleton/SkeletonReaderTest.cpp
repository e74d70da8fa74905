/*
 * Checks how atlas text and skeleton JSON are turned into data, and how faulty input is answered.
 * The atlas tests parse a text into pages and regions; the JSON tests give a reader an atlas,
 * because attachments look up their regions there. Faults fall into two groups: those in the
 * structure make the read return null with an error text, while those inside a single attachment
 * or timeline are logged and cost only that piece. The table tests open a new log capture for each
 * row, so a message from one row can't satisfy another. The last test covers the curves used
 * between animation keys.
 */
#include <gtest/gtest.h>

#include <string>

#include "SkeletonTestSupport.h"
#include "engine/skeleton/SkeletonJson.h"
#include "support/TestSupport.h"

using namespace engine;
using skeletontest::heroAtlas;
using skeletontest::heroData;

TEST(SkeletonAtlas, ReadsPagesAndRegionsInBothKeyStyles) {
    // The capture has to exist before the atlas is parsed, since the message about the rejected
    // region is logged during the parse.
    testsupport::LogCapture log;
    auto atlas = heroAtlas();
    ASSERT_TRUE(atlas);
    ASSERT_EQ(atlas->getPages().size(), 1u);
    const AtlasPage& page = atlas->getPages()[0];
    EXPECT_EQ(page.name, "hero.png");
    EXPECT_EQ(page.width, 64);
    EXPECT_EQ(page.height, 32);
    EXPECT_FALSE(page.linearFilter);

    // Width and height are those of the upright picture, while u, v, u2 and v2 describe the area
    // as stored on the page. For the rotated arm the two differ: 8x16 upright, but u2 = (48 + 16)
    // / 64 = 1 and v2 = 8 / 32 = 0.25.
    struct Case {
        const char* name;
        float x, y, w, h, origW, origH;
        bool rotate;
        float u, v, u2, v2;
    };
    const Case cases[] = {
        {"body", 0, 0, 32, 32, 32, 32, false, 0.0f, 0.0f, 0.5f, 1.0f},
        // No orig line: the picture was not trimmed.
        {"head", 32, 0, 16, 16, 16, 16, false, 0.5f, 0.0f, 0.75f, 0.5f},
        // Rotated: 8x16 stored as 16 wide, 8 high.
        {"arm", 48, 0, 8, 16, 8, 16, true, 0.75f, 0.0f, 1.0f, 0.25f},
        {"cloth", 32, 16, 16, 16, 16, 16, false, 0.5f, 0.5f, 0.75f, 1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const AtlasRegion* r = atlas->findRegion(c.name);
        ASSERT_NE(r, nullptr);
        EXPECT_FLOAT_EQ(r->x, c.x);
        EXPECT_FLOAT_EQ(r->y, c.y);
        EXPECT_FLOAT_EQ(r->width, c.w);
        EXPECT_FLOAT_EQ(r->height, c.h);
        EXPECT_FLOAT_EQ(r->originalWidth, c.origW);
        EXPECT_FLOAT_EQ(r->originalHeight, c.origH);
        EXPECT_EQ(r->rotate, c.rotate);
        EXPECT_FLOAT_EQ(r->u, c.u);
        EXPECT_FLOAT_EQ(r->v, c.v);
        EXPECT_FLOAT_EQ(r->u2, c.u2);
        EXPECT_FLOAT_EQ(r->v2, c.v2);
    }
    // "stray" reaches past the page's right and bottom edges.
    EXPECT_EQ(atlas->findRegion("stray"), nullptr);
    // A region outside the page is left out with a message; the atlas and its other regions stay
    // usable.
    EXPECT_TRUE(log.contains("stray"));
}

TEST(SkeletonAtlas, RefusesTextsItCannotPlace) {
    struct Case {
        const char* what;
        const char* text;
    };
    // The last text has a proper region but neither a size line nor a loader to supply one, so
    // there is no page size to divide by for its texture coordinates.
    const Case cases[] = {
        {"empty", ""},
        {"only blank lines", "\n\n\n"},
        {"page without size or image", "\npage.png\nformat: RGBA8888\nregion\n  xy: 0, 0\n  size: 4, 4\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testsupport::LogCapture log;
        EXPECT_EQ(SkeletonAtlas::parse(c.text, "", "bad.atlas", {}), nullptr);
        // The third argument of parse() is the name used in messages, which lets a log reader find
        // the faulty atlas.
        EXPECT_TRUE(log.contains("bad.atlas"));
    }
}

TEST(SkeletonAtlas, ReadsTheOneRegionTextsMadeForReplacedSlotPictures) {
    // Sizes written with %f and a flipped picture's negative height, as a replaced slot picture's text has.
    const char* text =
        "\nfile.png\nformat: RGBA8888\nfilter: Linear,Linear\nrepeat: none\nkzattachment\n  rotate: false\n"
        "  xy: 0, 0\n  size: 40.000000, 20.000000\n  orig: 40.000000, -20.000000\n  offset: 0, -20.000000\n"
        "  index: -1\n";
    auto atlas = SkeletonAtlas::parse(text, "", "memory", {});
    // Without a loader the page has no size; give it one through a size line instead.
    EXPECT_EQ(atlas, nullptr);
    // The size line goes in front of the format line, so it belongs to the page header and not to
    // the region. Both temporaries hold the same text, so the position found in one is valid in
    // the other.
    const std::string sized = std::string(text).insert(std::string(text).find("format"), "size: 40,20\n");
    atlas = SkeletonAtlas::parse(sized, "", "memory", {});
    ASSERT_TRUE(atlas);
    const AtlasRegion* r = atlas->findRegion("kzattachment");
    ASSERT_NE(r, nullptr);
    EXPECT_FLOAT_EQ(r->width, 40.0f);
    // The sign is kept as read, so code that uses the original height must expect negative values.
    EXPECT_FLOAT_EQ(r->originalHeight, -20.0f);
    EXPECT_FLOAT_EQ(r->offsetY, -20.0f);
    EXPECT_TRUE(atlas->getPages()[0].linearFilter);
}

TEST(SkeletonJson, ReadsBonesSlotsSkinsEventsAndAnimations) {
    auto data = heroData();
    ASSERT_TRUE(data);
    ASSERT_EQ(data->bones.size(), 4u);
    EXPECT_EQ(data->bones[2].name, "arm");
    // Parents are indices into the bone list, here the second bone. A parent stands before its
    // children, so one pass from front to back meets parents first.
    EXPECT_EQ(data->bones[2].parent, 1);
    EXPECT_FLOAT_EQ(data->bones[2].rotation, 90.0f);
    EXPECT_EQ(data->bones[3].inherit, BoneInherit::OnlyTranslation);
    ASSERT_EQ(data->slots.size(), 4u);
    EXPECT_EQ(data->slots[3].blend, SlotBlend::Additive);
    ASSERT_NE(data->defaultSkin, nullptr);
    // Attachments are looked up by slot index and name together; 3 is the additive slot checked
    // above.
    const Attachment* cape = data->defaultSkin->find(3, "cape");
    ASSERT_NE(cape, nullptr);
    EXPECT_EQ(cape->type, AttachmentType::Mesh);
    EXPECT_EQ(cape->vertexCount, 4);
    // Six indices make two triangles, enough to cover the four corners.
    EXPECT_EQ(cape->triangles.size(), 6u);
    EXPECT_EQ(cape->bones.size(), 8u);  // four vertices of one influence each

    const Animation* walk = data->findAnimation("walk");
    ASSERT_NE(walk, nullptr);
    EXPECT_FLOAT_EQ(walk->duration, 1.0f);
    // The counters are indexed by the enum's value, so the array must stay larger than the highest
    // timeline type in the fixture.
    int kinds[8] = {};
    for (const Timeline& t : walk->timelines) {
        kinds[static_cast<int>(t.type)]++;
    }
    EXPECT_EQ(kinds[static_cast<int>(TimelineType::Rotate)], 1);
    EXPECT_EQ(kinds[static_cast<int>(TimelineType::Translate)], 1);
    EXPECT_EQ(kinds[static_cast<int>(TimelineType::Color)], 1);
    EXPECT_EQ(kinds[static_cast<int>(TimelineType::Attachment)], 1);
    EXPECT_EQ(kinds[static_cast<int>(TimelineType::DrawOrder)], 1);
    EXPECT_EQ(kinds[static_cast<int>(TimelineType::Event)], 1);
    ASSERT_NE(data->findEvent("step"), nullptr);
    EXPECT_EQ(data->findEvent("step")->stringValue, "left");
    EXPECT_FLOAT_EQ(data->findAnimation("wave")->duration, 2.0f);
}

TEST(SkeletonJson, StructuralFaultsFailTheWholeRead) {
    struct Case {
        const char* what;
        std::string json;
        const char* error;
    };
    // Each row pairs a text with a part of the error it must cause. The parent "b" does exist, but
    // two places after its user, so order is what fails there. The huge number overflows a double.
    // The deep nesting has matching brackets, so the reader has to turn it down without running
    // out of stack.
    const Case cases[] = {
        {"not JSON", "{\"bones\": [", "not JSON"},
        {"an array at the top", "[1, 2]", "not a JSON object"},
        {"no bones", "{\"slots\": []}", "no \"bones\""},
        {"a missing parent", R"({"bones": [{"name": "a", "parent": "ghost"}]})", "ghost"},
        {"a parent defined after its child",
         R"({"bones": [{"name": "root"}, {"name": "a", "parent": "b"}, {"name": "b", "parent": "root"}]})",
         "not defined before it"},
        {"a bone twice", R"({"bones": [{"name": "a"}, {"name": "a"}]})", "twice"},
        {"a bone of the wrong kind", R"({"bones": [{"name": 5}]})", "no name"},
        {"a slot on a missing bone", R"({"bones": [{"name": "root"}], "slots": [{"name": "s", "bone": "x"}]})",
         "does not exist"},
        {"a huge number", R"({"bones": [{"name": "root", "x": 1e999}]})", ""},
        {"deep nesting", std::string(10000, '[') + std::string(10000, ']'), "not a JSON object"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testsupport::LogCapture log;
        // A new reader for each row keeps an earlier error text from being taken for this one.
        SkeletonJson json(heroAtlas());
        EXPECT_EQ(json.readSkeletonData(c.json, "broken.json"), nullptr);
        EXPECT_NE(json.getError().find("broken.json"), std::string::npos) << json.getError();
        // For the row with an empty expected text find() returns 0, so that row only requires a
        // null result and the file name in the error.
        EXPECT_NE(json.getError().find(c.error), std::string::npos) << json.getError();
    }
}

TEST(SkeletonJson, FaultsInsideOnePieceDropOnlyThatPiece) {
    // The object is left open here and closed by each row's text. It holds one bone and one slot,
    // so 0 is the only valid index for either.
    const std::string head = R"({"bones": [{"name": "root"}], "slots": [{"name": "s", "bone": "root"}],)";
    struct Case {
        const char* what;
        std::string rest;
        const char* logged;
    };
    // Six uv numbers mean three vertices, so triangle index 7 is out of range. Plain vertices
    // would then need six numbers; the row with [3, 0, 1] has three, so it is read as weighted,
    // and its leading 3 promises three influences that the two remaining numbers can't hold. The
    // draw order row moves the only slot by 5, past the end of a list of one.
    const Case cases[] = {
        {"an unknown region", R"("skins": {"default": {"s": {"a": {"path": "nowhere"}}}}})", "nowhere"},
        {"a triangle past the vertices",
         R"("skins": {"default": {"s": {"a": {"type": "mesh", "path": "body", "uvs": [0,0,1,0,1,1],
            "triangles": [0, 1, 7], "vertices": [0,0,1,0,1,1]}}}}})",
         "triangle index"},
        {"a weighted vertex past its data",
         R"("skins": {"default": {"s": {"a": {"type": "mesh", "path": "body", "uvs": [0,0,1,0,1,1],
            "triangles": [0, 1, 2], "vertices": [3, 0, 1]}}}}})",
         "runs past"},
        {"keys out of order", R"("animations": {"a": {"bones": {"root": {"rotate": [{"time": 1}, {"time": 0.5}]}}}}})",
         "out of order"},
        {"a negative key time", R"("animations": {"a": {"bones": {"root": {"rotate": [{"time": -1}]}}}}})", "negative"},
        {"an unknown bone", R"("animations": {"a": {"bones": {"ghost": {"rotate": [{"time": 0}]}}}}})", "ghost"},
        {"an unknown event", R"("animations": {"a": {"events": [{"time": 0, "name": "boom"}]}}})", "boom"},
        {"a draw order offset out of range",
         R"("animations": {"a": {"drawOrder": [{"time": 0, "offsets": [{"slot": "s", "offset": 5}]}]}}})",
         "out of range"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testsupport::LogCapture log;
        SkeletonJson json(heroAtlas());
        auto data = json.readSkeletonData(head + c.rest, "piece.json");
        // The faulty piece must not fail the read, so data is required even though the log holds a
        // message.
        ASSERT_TRUE(data) << json.getError();
        EXPECT_TRUE(log.contains(c.logged));
        EXPECT_TRUE(log.contains("piece.json"));
        // Only some rows define a skin, so the default skin may be null here.
        if (data->defaultSkin != nullptr) {
            EXPECT_TRUE(data->defaultSkin->attachments.empty());
        }
        // This holds whether the reader keeps the animation without timelines or leaves it out.
        for (const Animation& a : data->animations) {
            EXPECT_TRUE(a.timelines.empty());
        }
    }
}

TEST(Curve, MapsTimeShareToValueShare) {
    Curve linear;
    Curve stepped;
    stepped.kind = Curve::Kind::Stepped;
    // Control points on the diagonal give a straight line, so the result must equal the input.
    // This catches a solver that returns the curve parameter or mixes up the two axes.
    Curve straightBezier{Curve::Kind::Bezier, 0.25f, 0.25f, 0.75f, 0.75f};
    Curve easeInOut{Curve::Kind::Bezier, 0.5f, 0.0f, 0.5f, 1.0f};
    EXPECT_FLOAT_EQ(linear.apply(0.3f), 0.3f);
    // A stepped curve holds the start value right up to the next key, so a share of 0.99 still
    // gives 0.
    EXPECT_FLOAT_EQ(stepped.apply(0.99f), 0.0f);
    for (float t : {0.1f, 0.5f, 0.9f}) {
        EXPECT_NEAR(straightBezier.apply(t), t, 1e-4f);
    }
    // The curve is symmetric about its middle: at parameter 0.5 both axes give 0.375 + 0.125 =
    // 0.5. Before that point it lags behind time, after it it runs ahead.
    EXPECT_NEAR(easeInOut.apply(0.5f), 0.5f, 1e-4f);
    EXPECT_LT(easeInOut.apply(0.2f), 0.2f);
    EXPECT_GT(easeInOut.apply(0.8f), 0.8f);
    // The ends are held to float precision, not to the wider tolerance above, so a value lands on
    // its key without a visible jump.
    EXPECT_FLOAT_EQ(easeInOut.apply(0.0f), 0.0f);
    EXPECT_FLOAT_EQ(easeInOut.apply(1.0f), 1.0f);
}
