/*
 * Checks two dialog layout files as plain JSON, without building any node. collect() walks the
 * tree once, turns each node's position, size and anchor into a box in the root's space, and files
 * a record under the node's name. The test then compares names, kinds and parents with fixed
 * tables, holds each box against the root's size, and looks up the pictures and message keys that
 * the records refer to.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "engine/json/Json.h"
#include "support/TestSupport.h"

namespace kituitest {
namespace {

/// A node record of a layout file as the dialogs use it: its name, kind, tag, visibility, and where its box lies
/// in the root's space.
struct Record {
    std::string ctype;
    int tag = -1;
    bool visible = true;
    // Name of the enclosing node; empty for direct children of the root, as the test starts
    // collect() with an empty name.
    std::string parent;
    float left = 0, bottom = 0, right = 0, top = 0;
    std::string file;
    std::string userData;
};

// Depth-first walk that records every descendant of node, but not node itself. originX and originY
// are node's lower left corner in root space, from which its children's positions count. Scale and
// rotation play no part in the boxes.
void collect(const engine::JsonValue& node, const std::string& parent, float originX, float originY,
             std::multimap<std::string, Record>& out) {
    for (const engine::JsonValue& child : node.find("Children")) {
        Record r;
        r.ctype = child.getString("ctype", "");
        r.tag = child.getInt("Tag", -1);
        r.visible = child.getBool("VisibleForFrame", true);
        r.parent = parent;
        r.userData = child.getString("UserData", "");
        if (const engine::JsonValue file = child.find("FileData")) {
            r.file = file.getString("Path", "");
        }
        const float x = originX + child.find("Position").getFloat("X");
        const float y = originY + child.find("Position").getFloat("Y");
        float w = child.find("Size").getFloat("X"), h = child.find("Size").getFloat("Y");
        if (r.ctype == "SpriteObjectData") {
            w = h = 96;  // every button picture of these layouts is 96 x 96
        }
        const float ax = child.find("AnchorPoint").getFloat("ScaleX"),
                    ay = child.find("AnchorPoint").getFloat("ScaleY");
        // Position places the anchor point, so the corner lies back by the anchor's share of the
        // size. A 96 x 96 sprite at (100, 200) with anchor 0.5 covers 52 to 148 across and 152 to
        // 248 up, and its children are then placed from (52, 152).
        r.left = x - w * ax, r.bottom = y - h * ay, r.right = r.left + w, r.top = r.bottom + h;
        const std::string name = child.getString("Name", "");
        out.emplace(name, r);
        collect(child, name, r.left, r.bottom, out);
    }
}

TEST(ConfirmLayoutTest, BothSizesHoldEveryNodeTheDialogsLookUpInsideTheVisibleArea) {
    struct Case {
        const char* file;
        float visibleHeight;  // the shortest visible area the layout is used for
    };
    for (const Case& c : {Case{"game/json/confirm.json", 1365}, Case{"game/json/confirmPad.json", 1024}}) {
        SCOPED_TRACE(c.file);
        engine::JsonDocument doc;
        // A failed ASSERT leaves the whole test, so the second layout goes unchecked if the first
        // cannot be parsed.
        ASSERT_TRUE(doc.parse(testsupport::readFile(testsupport::resourcesDir() + "/" + c.file)));
        const engine::JsonValue root = doc.root().find("Content").find("Content").find("ObjectData");
        ASSERT_TRUE(root);
        EXPECT_STREQ(root.getString("ctype"), "LayerObjectData");
        const float w = root.find("Size").getFloat("X"), h = root.find("Size").getFloat("Y");
        EXPECT_LE(w, 768);
        EXPECT_LE(h, c.visibleHeight - 40) << "the dialog sits centred in the visible area with a margin";

        std::multimap<std::string, Record> nodes;
        collect(root, "", 0, 0, nodes);
        const std::map<std::string, std::string> kinds = {
            {"back", "SpriteObjectData"},           {"ShareButton", "SpriteObjectData"},
            {"ContinueButton", "SpriteObjectData"}, {"Yes_Button", "SpriteObjectData"},
            {"No_Button", "SpriteObjectData"},      {"clear", "SpriteObjectData"},
            {"delete", "SpriteObjectData"},         {"clear_confirm", "PanelObjectData"},
            {"delete_confirm", "PanelObjectData"},  {"picLayer", "PanelObjectData"},
        };
        for (const auto& [name, kind] : kinds) {
            // find() yields end() for a missing name, which must not be dereferenced, and just one
            // of several equal names. This assert rules out both, and the later lookups of these
            // names rely on it too.
            ASSERT_EQ(nodes.count(name), 1u) << name;
            EXPECT_EQ(nodes.find(name)->second.ctype, kind) << name;
        }
        EXPECT_EQ(nodes.find("back")->second.tag, 3103) << "the back key taps the dialog's back button";
        // Children the dialog finds under their parents.
        const std::vector<std::pair<std::string, std::string>> children = {
            {"Yes_Button", "text"},    {"No_Button", "text"},      {"clear_confirm", "icon"},
            {"clear_confirm", "text"}, {"delete_confirm", "icon"}, {"delete_confirm", "text"},
            {"picLayer", "pic"},       {"picLayer", "picArea"}};
        for (const auto& [parent, child] : children) {
            int found = 0;
            // Names such as text and icon recur under several parents, so the whole range is
            // searched and only records with the right parent count.
            for (auto [it, end] = nodes.equal_range(child); it != end; ++it) {
                found += it->second.parent == parent ? 1 : 0;
            }
            EXPECT_EQ(found, 1) << parent << "/" << child;
        }
        for (const auto& [name, r] : nodes) {
            EXPECT_GE(r.left, -1) << name;
            // Hidden nodes are checked as well. Nodes directly under the two buttons may hang up
            // to 60 below the root's bottom edge; the others get one unit of slack.
            EXPECT_GE(r.bottom, r.parent == "Yes_Button" || r.parent == "No_Button" ? -60 : -1) << name;
            EXPECT_LE(r.right, w + 1) << name;
            EXPECT_LE(r.top, h + 1) << name;
            if (!r.file.empty()) {
                EXPECT_TRUE(std::filesystem::exists(testsupport::resourcesDir() + "/" + r.file)) << r.file;
            }
            if (!r.userData.empty()) {
                // The key must stand in the template as literal text: a UserData of abc needs
                // Key="abc".
                EXPECT_NE(testsupport::readFile(testsupport::resourcesDir() + "/configXml/MessageTemplate.xml")
                              .find("Key=\"" + r.userData + "\""),
                          std::string::npos)
                    << r.userData;
            }
        }
        EXPECT_FALSE(nodes.find("Yes_Button")->second.visible) << "the dialog opens in its normal mode";
        EXPECT_FALSE(nodes.find("clear_confirm")->second.visible);
    }
}

}  // namespace
}  // namespace kituitest
