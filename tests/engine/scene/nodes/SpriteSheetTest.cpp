/*
 * Feeds sprite sheets and tile maps, written here as XML text, to their readers and checks both
 * what is read and what is refused. The sheet tests go through the one shared SpriteFrameCache,
 * from raw text or from files in a temporary folder, and look the frames up by name afterwards.
 * Since that cache outlives a single test, the fixture destroys it after each one. Damaged input
 * has to come back as false or null, and a refused sheet must leave no frame behind.
 */
#include <gtest/gtest.h>

#include "engine/scene/SpriteFrame.h"
#include "engine/scene/SpriteFrameCache.h"
#include "engine/scene/TMXTiledMap.h"
#include "engine/scene/detail/Plist.h"
#include "support/TestSupport.h"

namespace {

using namespace engine;

// Wraps the entries of the frames dictionary in a whole plist document with the given format
// number. The text goes in unescaped, so a caller can pass damaged entries as easily as good ones.
std::string plist(const std::string& frames, int format) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict><key>frames</key><dict>" + frames +
           "</dict><key>metadata</key><dict><key>format</key><integer>" + std::to_string(format) +
           "</integer><key>textureFileName</key><string>sheet.png</string></dict></dict></plist>";
}

class SpriteSheetTest : public ::testing::Test {
protected:
    // Frames left in the singleton would otherwise be found by the next test, which counts on
    // starting from an empty cache.
    void TearDown() override { SpriteFrameCache::destroyInstance(); }
    SpriteFrameCache& cache() { return *SpriteFrameCache::getInstance(); }
};

// The three common frame formats give the same frame: a 4x2 picture stored rotated at (2, 1), trimmed from 6x2
// and shifted right by 1.
TEST_F(SpriteSheetTest, ReadsFrameFormats) {
    struct Case {
        int format;
        std::string frame;
        bool rotated;
    };
    // Formats 0 and 1 carry no rotation key here, so they expect false. Format 0 gives the
    // original height as -2 and the expected size is still 6x2, so the sign has to be dropped.
    // Format 2 has spaces inside its braces, which the reader must accept.
    const Case cases[] = {
        {0,
         "<key>x</key><integer>2</integer><key>y</key><integer>1</integer><key>width</key><integer>4</integer>"
         "<key>height</key><integer>2</integer><key>offsetX</key><real>1</real><key>offsetY</key><real>0</real>"
         "<key>originalWidth</key><integer>6</integer><key>originalHeight</key><integer>-2</integer>",
         false},
        {1,
         "<key>frame</key><string>{{2,1},{4,2}}</string><key>offset</key><string>{1,0}</string>"
         "<key>sourceSize</key><string>{6,2}</string>",
         false},
        {2,
         "<key>frame</key><string>{{2, 1}, {4, 2}}</string><key>offset</key><string>{1,0}</string>"
         "<key>rotated</key><true/><key>sourceSize</key><string>{6,2}</string>",
         true},
        {3,
         "<key>textureRect</key><string>{{2,1},{4,2}}</string><key>spriteOffset</key><string>{1,0}</string>"
         "<key>textureRotated</key><true/><key>spriteSourceSize</key><string>{6,2}</string>"
         "<key>aliases</key><array><string>other.png</string></array>",
         true},
    };
    for (const Case& c : cases) {
        // Every format uses the name a.png, so the cache is emptied first; otherwise the lookup
        // below could return the frame of the format before.
        cache().removeSpriteFrames();
        std::string error;
        ASSERT_TRUE(cache().addSpriteFramesWithData(plist("<key>a.png</key><dict>" + c.frame + "</dict>", c.format),
                                                    nullptr, "sheet.png", &error))
            << c.format << ": " << error;
        SpriteFrame* f = cache().getSpriteFrameByName("a.png");
        ASSERT_NE(f, nullptr) << c.format;
        // The rectangle keeps the upright 4x2 size for the rotated formats too; only isRotated
        // tells that the stored picture is turned.
        EXPECT_EQ(f->getRect(), Rect(2, 1, 4, 2)) << c.format;
        EXPECT_EQ(f->getOffset(), Vec2(1, 0)) << c.format;
        EXPECT_EQ(f->getOriginalSize(), Size(6, 2)) << c.format;
        EXPECT_EQ(f->isRotated(), c.rotated) << c.format;
        EXPECT_EQ(f->getTextureFilename(), "sheet.png");
    }
    // The cache is emptied at the top of the loop, not at its end, so the frames of format 3 are
    // still here. The alias must give the very same frame object, as pointers are compared.
    EXPECT_EQ(cache().getSpriteFrameByName("other.png"), cache().getSpriteFrameByName("a.png"));  // alias
}

// Damaged sheets are refused whole with a reason: nothing of them is added.
TEST_F(SpriteSheetTest, RefusesDamagedSheets) {
    const std::string good = "<key>good.png</key><dict><key>frame</key><string>{{0,0},{1,1}}</string></dict>";
    // Well-formed XML with 40 dictionaries inside one another, used below as the value of the
    // frames key.
    std::string deep;
    for (int i = 0; i < 40; ++i) {
        deep += "<dict><key>k</key>";
    }
    deep += "<string/>";
    for (int i = 0; i < 40; ++i) {
        deep += "</dict>";
    }
    // Where good.png comes before bad.png, the first frame could be read without trouble, so these
    // cases show that one bad entry discards the valid ones before it too. The cut at 120
    // characters falls inside the entry of good.png itself. The format 1e30 and the coordinate
    // 99999999999 are both numbers, but too large for a 32-bit integer.
    const std::string cases[] = {
        "",
        "not xml at all",
        "<plist><dict><key>frames</key></dict></plist>",           // key without value
        "<plist><array/></plist>",                                 // no top dictionary
        "<plist><dict><key>metadata</key><dict/></dict></plist>",  // no frames
        plist(good + "<key>bad.png</key><dict><key>frame</key><string>{{0,0},{1}}</string></dict>", 2),
        plist(good + "<key>bad.png</key><dict><key>frame</key><string>{{0,0},{1,1},{2,2}}</string></dict>", 2),
        plist(good + "<key>bad.png</key><dict><key>frame</key><string>{{nan,0},{1,1}}</string></dict>", 2),
        plist(good + "<key>bad.png</key><dict><key>x</key><integer>1</integer></dict>", 0),
        plist(good + "<key>bad.png</key><string>x</string>", 2),
        plist(good + "<key>bad.png</key><dict><key>frame</key><string>{{0,0},{-1,1}}</string></dict>", 2),
        plist(good, 7),  // unknown format
        "<plist><dict><key>frames</key><dict>" + good +
            "</dict><key>metadata</key><dict><key>format</key><real>1e30</real></dict></dict></plist>",
        plist(good + "<key>bad.png</key><dict><key>x</key><integer>99999999999</integer></dict>", 0),
        plist(good, 2).substr(0, 120),  // truncated
        "<plist><dict><key>frames</key>" + deep + "</dict></plist>",
    };
    for (const std::string& text : cases) {
        std::string error;
        EXPECT_FALSE(cache().addSpriteFramesWithData(text, nullptr, "sheet.png", &error)) << text;
        EXPECT_FALSE(error.empty()) << text;
        // The cache is not cleared between cases, so a frame let in by one case would also fail
        // the ones after it.
        EXPECT_EQ(cache().getSpriteFrameCount(), 0u) << text;
    }
}

TEST_F(SpriteSheetTest, LoadsFilesOnceAndRemovesTheirFrames) {
    testsupport::TempDir dir;
    // Only the plist is written, not the sheet.png it names, so the frames have to load without
    // the image being there.
    testsupport::writeFile(dir.file("ui.plist"),
                           plist("<key>a.png</key><dict><key>frame</key><string>{{0,0},{2,2}}</string></dict>"
                                 "<key>b.png</key><dict><key>frame</key><string>{{2,0},{2,2}}</string></dict>",
                                 2));
    // The text stops right after the frames key, with its elements still open.
    testsupport::writeFile(dir.file("broken.plist"), "<plist><dict><key>frames</key>");
    ASSERT_TRUE(cache().addSpriteFramesWithFile(dir.file("ui.plist")));
    EXPECT_TRUE(cache().isSpriteFramesWithFileLoaded(dir.file("ui.plist")));
    // Asking again for a loaded file counts as success, and the count stays at the two frames of
    // the sheet.
    EXPECT_TRUE(cache().addSpriteFramesWithFile(dir.file("ui.plist")));
    EXPECT_EQ(cache().getSpriteFrameCount(), 2u);
    // The texture named in the metadata sits beside the plist.
    EXPECT_EQ(cache().getSpriteFrameByName("a.png")->getTextureFilename(), dir.file("sheet.png"));
    {
        // The pool drains at the closing brace and gives up its hold on the new frame. Without
        // that, removeUnusedSpriteFrames at the end could still see the frame as in use and keep
        // it.
        AutoreleasePool pool;  // the cache's reference becomes the only one
        cache().addSpriteFrame(SpriteFrame::create("x.png", Rect(0, 0, 1, 1)), "own");
    }
    {
        testsupport::LogCapture log;
        EXPECT_FALSE(cache().addSpriteFramesWithFile(dir.file("broken.plist")));
        EXPECT_FALSE(cache().addSpriteFramesWithFile(dir.file("missing.plist")));
        // One error for each failed load: the file that cannot be parsed and the file that does
        // not exist.
        EXPECT_EQ(log.errorCount(), 2u);
    }
    cache().removeSpriteFramesFromFile(dir.file("ui.plist"));
    EXPECT_EQ(cache().getSpriteFrameByName("a.png"), nullptr);
    // This frame was added directly and not by ui.plist, so removing the file's frames must not
    // touch it. It goes only with the next call, as nothing but the cache holds it.
    EXPECT_NE(cache().getSpriteFrameByName("own"), nullptr);
    cache().removeUnusedSpriteFrames();
    EXPECT_EQ(cache().getSpriteFrameCount(), 0u);
}

TEST(PlistTest, ParsesPointsAndRects) {
    Vec2 p;
    Rect r;
    // Spaces around the numbers and a minus sign are allowed.
    EXPECT_TRUE(detail::parsePlistPoint("{ -1.5 , 2 }", p));
    EXPECT_EQ(p, Vec2(-1.5f, 2));
    EXPECT_TRUE(detail::parsePlistRect("{{1,2},{3,4}}", r));
    EXPECT_EQ(r, Rect(1, 2, 3, 4));
    // Refused are empty text, too few or too many numbers, text that is no number, and 1e999,
    // which overflows even a double.
    for (const char* bad : {"", "{}", "{1}", "{1,2,3}", "{a,b}", "{1e999,1}"}) {
        EXPECT_FALSE(detail::parsePlistPoint(bad, p)) << bad;
    }
}

// A map of 3x2 tiles, each 8x4. The last ground tile, 2147483650, is 2 with the highest of its 32
// bits set, which TMX uses as a flip flag. The packed layer holds base64 data instead of a csv
// list.
const char* kMap = R"(<?xml version="1.0"?>
<map version="1.0" orientation="orthogonal" width="3" height="2" tilewidth="8" tileheight="4">
 <tileset firstgid="1" name="t" tilewidth="8" tileheight="4"><image source="tiles.png" width="16" height="4"/></tileset>
 <layer name="ground" width="3" height="2"><data encoding="csv">1,2,0,
2,1,2147483650</data></layer>
 <layer name="packed" width="3" height="2"><data encoding="base64">AAAA</data></layer>
</map>)";

TEST(TMXTiledMapTest, ReadsSizesLayersAndTiles) {
    testsupport::LogCapture log;
    RefPtr<TMXTiledMap> map = TMXTiledMap::createWithXML(kMap, "/maps/");
    ASSERT_TRUE(map);
    EXPECT_EQ(map->getMapSize(), Size(3, 2));
    EXPECT_EQ(map->getTileSize(), Size(8, 4));
    // Map size times tile size: 3 x 8 = 24 wide and 2 x 4 = 8 high.
    EXPECT_EQ(map->getContentSize(), Size(24, 8));
    EXPECT_EQ(map->getLayerNames(), (std::vector<std::string>{"ground", "packed"}));
    EXPECT_EQ(map->getTileGIDAt("ground", 1, 0), 2u);
    EXPECT_EQ(map->getTileGIDAt("ground", 2, 1), 2u);  // flip flags masked off
    // Column 3 lies outside the map and must give 0. An unchecked index of 0 x 3 + 3 would land on
    // the first tile of the next row, which is 2.
    EXPECT_EQ(map->getTileGIDAt("ground", 3, 0), 0u);
    // The packed layer is still listed by name, but its tile reads as 0, the same as an empty
    // cell.
    EXPECT_EQ(map->getTileGIDAt("packed", 0, 0), 0u);
    // Besides missing or zero sizes, these hold a map of 10,000,000,000 cells, tile lists one
    // short or one too long for the layer, a tile that is no number, and tilesets whose own tile
    // size is zero, negative or not a number.
    const std::string damaged[] = {
        "",
        "<map/>",
        "<map width=\"2\" height=\"2\" tilewidth=\"0\" tileheight=\"4\"/>",
        "<map width=\"100000\" height=\"100000\" tilewidth=\"8\" tileheight=\"8\"/>",
        "<map width=\"2\" height=\"1\" tilewidth=\"8\" tileheight=\"8\"><layer><data encoding=\"csv\">1</data>"
        "</layer></map>",
        "<map width=\"1\" height=\"1\" tilewidth=\"8\" tileheight=\"8\"><layer><data encoding=\"csv\">1,2</data>"
        "</layer></map>",
        "<map width=\"1\" height=\"1\" tilewidth=\"8\" tileheight=\"8\"><layer><data encoding=\"csv\">x</data>"
        "</layer></map>",
        "<map width=\"1\" height=\"1\" tilewidth=\"8\" tileheight=\"8\"><tileset tilewidth=\"0\"/></map>",
        "<map width=\"1\" height=\"1\" tilewidth=\"8\" tileheight=\"8\"><tileset tileheight=\"-4\"/></map>",
        "<map width=\"1\" height=\"1\" tilewidth=\"8\" tileheight=\"8\"><tileset tilewidth=\"nan\"/></map>",
    };
    for (const std::string& text : damaged) {
        EXPECT_EQ(TMXTiledMap::createWithXML(text, ""), nullptr) << text;
    }
    EXPECT_EQ(TMXTiledMap::create("no/such.tmx"), nullptr);
}

}  // namespace
