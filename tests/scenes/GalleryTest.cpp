// The gallery end to end: the game run headless through the real window layer, script and input path, with the
// scripted host, in the languages that lay it out differently and on a catalogue with broken entries. Each run
// writes its screenshots to out/gallery/ under the test's working folder.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "data/MessageText.h"
#include "engine/app/AppRunner.h"
#include "engine/director/Director.h"
#include "engine/director/Scheduler.h"
#include "engine/director/ViewMetrics.h"
#include "engine/platform/Image.h"
#include "engine/platform/SettingsStore.h"
#include "engine/render/text/Font.h"
#include "engine/render/text/TextLayout.h"
#include "engine/render/text/Utf8.h"
#include "engine/scene/Label.h"
#include "engine/scene/Scene.h"
#include "framework/layout/KZLayerJsonEx.h"
#include "framework/scroll/KZScrollLayer.h"
#include "framework/touch/KZBase.h"
#include "scenes/AppDelegate.h"
#include "scenes/AppRunTestSupport.h"
#include "scenes/GameSession.h"
#include "scenes/P001.h"
#include "support/TestSupport.h"

namespace fs = std::filesystem;
using engine::Vec2;
using scenes::P001;

namespace {

constexpr int kMessageBox = 7;

/// A tile as the player sees it: its picture, where it is on screen (design points) and whether it says that its
/// picture cannot be opened.
struct Tile {
    std::string name;
    Vec2 centre;
    bool unavailable = false;
    std::string text;  // the unavailable mark's text, "" without one
};

/// What a test reads of the main scene during a run.
struct Gallery {
    bool rightToLeft = false;
    float visibleWidth = 0;
    std::map<std::string, float> footX;  // foot button -> its x on screen
    float newTitleX = 0;
    std::string newTitle;
    engine::Label* newTitleLabel = nullptr;  // only valid within the frame it was read in
    std::vector<Tile> newRow, animalsRow, works;
    bool pictureOpen = false;
    std::string currentPicture;
};

std::string userString(engine::Node* node) {
    return framework::KZBase::convertToKZBase(node)->getUserString();
}

Vec2 centreOf(engine::Node* node) {
    const engine::Size size = node->getContentSize();
    return node->convertToWorldSpace(Vec2(size.width / 2, size.height / 2));
}

Tile tileOf(engine::Node* node) {
    Tile tile{userString(node), centreOf(node), false, ""};
    if (engine::Node* mark = node->getChildByName("unavailable")) {
        tile.unavailable = mark->isVisible();
        if (auto* label = mark->getChildByName<engine::Label>("unavailableText")) {
            tile.text = label->getString();
        }
    }
    return tile;
}

/// The first-row tiles (item1 of each column) of a category row, in the order of the catalogue.
std::vector<Tile> firstRowOf(P001& main, const std::string& row) {
    std::vector<Tile> tiles;
    for (const auto& item : main.getCategoryList()->getItems()) {
        if (item->getContentNode()->getName() != row) {
            continue;
        }
        auto* list = item->getContentNode()->getChildByName<framework::KZScrollLayer>("picScrollLayer");
        std::vector<engine::Node*> columns;
        for (const auto& column : list->getItems()) {
            columns.push_back(column->getContentNode());
        }
        if (main.isRightToLeft()) {
            std::reverse(columns.begin(), columns.end());  // the list holds them last to first
        }
        for (engine::Node* column : columns) {
            tiles.push_back(tileOf(column->getChildByName("item1")));
        }
    }
    return tiles;
}

Gallery read(P001& main) {
    Gallery g;
    framework::KZLayerJsonEx* layout = main.getSceneJson();
    g.rightToLeft = main.isRightToLeft();
    g.visibleWidth = main.getVisibleSize().width;
    for (const char* name : {"button_pic", "button_mine", "button_photo"}) {
        g.footX[name] = centreOf(layout->getSubSprite(name)).x;
    }
    engine::Node* newRow = main.getCategoryList()->getItems()[0]->getContentNode();
    engine::Node* title = newRow->getChildByName("title");
    g.newTitleX = centreOf(title->getChildByName("frame")).x;
    g.newTitleLabel = title->getChildByName<engine::Label>("text");
    g.newTitle = g.newTitleLabel != nullptr ? g.newTitleLabel->getString() : "";
    g.newRow = firstRowOf(main, "New");
    g.animalsRow = firstRowOf(main, "Animals");
    if (auto* grid = main.getWorksContent()->getChildByName<framework::KZScrollLayer>("scrollLayer")) {
        for (const auto& row : grid->getItems()) {
            for (engine::Node* tile : row->getContentNode()->getChildren()) {
                g.works.push_back(tileOf(tile));
            }
        }
    }
    g.pictureOpen = main.getGameScene() != nullptr && main.getGameScene()->isPictureOpen();
    g.currentPicture = main.getCurrentPicture();
    return g;
}

/// The application object with a per-frame probe on the main scene (from the frame it exists on).
class ProbedApp : public scenes::AppDelegate {
public:
    explicit ProbedApp(std::function<void(P001&, double)> probe) : probe_(std::move(probe)) {}
    bool applicationDidFinishLaunching() override {
        if (!AppDelegate::applicationDidFinishLaunching()) {
            return false;
        }
        ticker_ = engine::RefPtr<engine::Scene>::adopt(new engine::Scene());
        engine::Director::getInstance()->getScheduler().scheduleUpdate(ticker_.get(), 0, false, [this](float dt) {
            elapsed_ += dt;
            if (auto* main = scenes::GameSession::getInstance()->getP001<P001>()) {
                probe_(*main, elapsed_);
            }
        });
        return true;
    }

private:
    std::function<void(P001&, double)> probe_;
    engine::RefPtr<engine::Scene> ticker_;
    double elapsed_ = 0;
};

std::string tapAt(const Vec2& at) {
    return "tap " + std::to_string(at.x) + " " + std::to_string(at.y) + "\n";
}

class GalleryTest : public scenetest::AppRunTest {
protected:
    /// Plays the script on a fresh player folder (holding `seed`); the probe sees the main scene every frame. The
    /// screenshots go to out/gallery/SHOTS. False when the run failed, which without a GL context is a skip.
    bool run(const std::string& language, const std::string& script, const std::string& shots,
             std::function<void(P001&, double)> probe, const std::string& resources = {}) {
        TearDown();
        SetUp();
        const std::string data = dir.file("data-" + std::to_string(++runs) + "/");
        fs::create_directories(data);
        if (!seed.empty()) {
            auto store = engine::SettingsStore::openAt(data + "settings.sqlite");
            for (const auto& [key, value] : seed) {
                store->setStringForKey(key, value);
            }
        }
        engine::AppOptions options = scriptOptions(script);
        options.shotsDir = fs::absolute("out/gallery/" + shots).string();
        if (!resources.empty()) {
            options.resourcesDir = resources;
        }
        options.dataDir = data;
        options.language = language;
        ProbedApp app(std::move(probe));
        result = engine::runApp(options, identity(), app, "");
        return result.exitCode == 0;
    }
    int messageBoxes(const std::string& text) const {
        int n = 0;
        for (const auto& call : host.callsWithCode(kMessageBox)) {
            n += call.text.find(text) != std::string::npos ? 1 : 0;
        }
        return n;
    }

    std::map<std::string, std::string> seed;  // settings the player folder starts with
    int runs = 0;
};

/// The glyphs of the label's text as it lays them out, left to right on screen.
std::vector<engine::PlacedGlyph> glyphsOf(engine::Label& label) {
    engine::TextLayoutOptions options;
    options.dimensions = label.getDimensions();
    options.hAlign = label.getHorizontalAlignment();
    options.vAlign = label.getVerticalAlignment();
    std::vector<engine::PlacedGlyph> glyphs = engine::layoutText(*label.getFont(), label.getString(), options).glyphs;
    std::sort(glyphs.begin(), glyphs.end(), [](const auto& a, const auto& b) { return a.x < b.x; });
    return glyphs;
}

engine::Font* fontOf(engine::Label& label, const engine::PlacedGlyph& glyph) {
    engine::Font* font = label.getFont();
    return glyph.font == 0 ? font : font->getFallback(glyph.font - 1u);
}

// Arabic reads from right to left where its layout says so: the foot bar starts at the right, the category rows
// start at the right with their title there and go on to the left, the works grid fills from the right, and the
// titles are shaped and in visual order. Japanese keeps the left-to-right gallery and has all its glyphs.
TEST_F(GalleryTest, ArabicLaysTheGalleryOutRightToLeftAndJapaneseLeftToRight) {
    struct Case {
        const char* language;
        bool rightToLeft;
    };
    seed["worksName"] = "Animals/pic_02:Cute/pic_03:Food/pic_02";
    for (const Case c : {Case{"ar-sa", true}, Case{"ja-jp", false}}) {
        SCOPED_TRACE(c.language);
        Gallery seen;
        std::vector<engine::PlacedGlyph> title;
        std::vector<engine::Font*> titleFonts;
        std::string missing;
        auto probe = [&](P001& main, double t) {
            if (t < 3.4 || !seen.newRow.empty()) {
                return;
            }
            seen = read(main);
            title = glyphsOf(*seen.newTitleLabel);
            for (const auto& g : title) {
                titleFonts.push_back(fontOf(*seen.newTitleLabel, g));
            }
        };
        Gallery works;
        auto worksProbe = [&](P001& main, double t) {
            if (t > 4.0) {
                works = read(main);
            }
        };
        const std::string tapWorks = tapAt(Vec2(384, 141));  // the middle foot button in both directions
        if (!run(c.language, "wait 3.5\nscreenshot gallery.png\nquit\n", c.language, probe)) {
            TESTSUPPORT_NEED_GL("the game did not run headless (exit " + std::to_string(result.exitCode) + ")");
        }
        ASSERT_TRUE(run(c.language, "wait 3.5\n" + tapWorks + "wait 0.5\nscreenshot works.png\nquit\n", c.language,
                        [&](P001& main, double t) { worksProbe(main, t); }));

        ASSERT_FALSE(seen.newRow.empty());
        EXPECT_EQ(seen.rightToLeft, c.rightToLeft);
        const float mid = seen.visibleWidth / 2;
        // Foot bar: pictures, works, imports in reading order.
        EXPECT_NEAR(seen.footX["button_mine"], mid, 1);
        EXPECT_EQ(seen.footX["button_pic"] > mid, c.rightToLeft);
        EXPECT_EQ(seen.footX["button_photo"] < mid, c.rightToLeft);
        // The rows: the title and the first tile at the start side, each next tile further along.
        EXPECT_EQ(seen.newTitleX > mid, c.rightToLeft);
        for (const std::vector<Tile>* row : {&seen.newRow, &seen.animalsRow}) {
            ASSERT_GE(row->size(), 3u);
            EXPECT_EQ(row->front().centre.x > mid, c.rightToLeft) << row->front().name;
            EXPECT_GT(row->front().centre.x, 0);
            EXPECT_LT(row->front().centre.x, seen.visibleWidth);
            for (size_t i = 1; i < row->size(); ++i) {
                const float step = (*row)[i].centre.x - (*row)[i - 1].centre.x;
                EXPECT_NEAR(std::abs(step), 280, 1) << (*row)[i].name;  // one column, no overlap
                EXPECT_EQ(step < 0, c.rightToLeft) << (*row)[i].name;
            }
        }
        EXPECT_EQ(seen.animalsRow.front().name, "Animals/pic_01");
        // The works grid: two columns, the first work at the start side.
        ASSERT_EQ(works.works.size(), 3u);
        EXPECT_EQ(works.works[0].name, "Animals/pic_02");
        EXPECT_EQ(works.works[0].centre.x > mid, c.rightToLeft);
        EXPECT_EQ(works.works[1].centre.x < mid, c.rightToLeft);
        EXPECT_NEAR(works.works[0].centre.x, seen.visibleWidth - works.works[1].centre.x, 1);

        // The title: the language's text, every glyph a real one of a font that has it.
        EXPECT_EQ(seen.newTitle, data::messageText("main:New"));
        const std::u32string text = engine::utf8ToUtf32(seen.newTitle);
        ASSERT_EQ(title.size(), text.size());
        for (size_t i = 0; i < title.size(); ++i) {
            EXPECT_NE(title[i].glyph, 0u) << i;
            ASSERT_NE(titleFonts[i], nullptr);
            EXPECT_NE(titleFonts[i]->getGlyphIndex(title[i].ch), 0u) << i;
        }
        if (c.rightToLeft) {
            // Visual order is the reverse of the text's, and the letters take their joined forms: the first letter
            // of "جديد" (on the right) is not drawn with its glyph standing alone.
            for (size_t i = 0; i < title.size(); ++i) {
                EXPECT_EQ(title[i].ch, text[text.size() - 1 - i]) << i;
            }
            EXPECT_NE(title.back().glyph, titleFonts.back()->getGlyphIndex(text.front()));
        } else {
            for (size_t i = 0; i < title.size(); ++i) {
                EXPECT_EQ(title[i].ch, text[i]) << i;
            }
        }
    }
}

/// A copy of the shipped resources in which one catalogue entry has lost its files, one has a picture file cut
/// short and one an image cut short.
std::string brokenCatalogue(const testsupport::TempDir& dir) {
    const fs::path copy = dir.file("resources");
    fs::copy(testsupport::resourcesDir(), copy, fs::copy_options::recursive);
    fs::remove(copy / "game/picture/Animals/pic_01.png");
    fs::remove(copy / "game/pictureData/Animals/pic_01.qm1");
    fs::resize_file(copy / "game/pictureData/Animals/pic_03.qm1", 3000);
    fs::resize_file(copy / "game/picture/Animals/pic_05.png", 200);
    return copy.string() + "/";
}

// A tile whose picture has lost its files, whose picture file is cut short or whose image is damaged says so once
// the gallery has read them. Taps on them open nothing and tell the player why, each time; the other tiles still
// open their pictures.
TEST_F(GalleryTest, ABrokenCatalogueEntryShowsItAndOpensNothing) {
    const std::string resources = brokenCatalogue(dir);
    Gallery before;
    int settled = 0;
    auto look = [&](P001& main, double t) {
        if (t < 3.4 || !before.newRow.empty()) {
            return;
        }
        // The files are read off the main thread; what was found reaches the tiles a frame later.
        while (main.isCheckingPictures()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        if (++settled == 2) {
            before = read(main);
        }
    };
    if (!run("en", "wait 3.5\nscreenshot marked.png\nquit\n", "broken", look, resources)) {
        TESTSUPPORT_NEED_GL("the game did not run headless (exit " + std::to_string(result.exitCode) + ")");
    }
    ASSERT_GE(before.animalsRow.size(), 4u);
    const std::map<std::string, bool> marked = {
        {"Animals/pic_01", true}, {"Animals/pic_03", true}, {"Animals/pic_05", true}, {"Animals/pic_07", false}};
    for (const Tile& tile : before.animalsRow) {
        if (marked.count(tile.name) != 0) {
            EXPECT_EQ(tile.unavailable, marked.at(tile.name)) << tile.name;
            EXPECT_EQ(tile.text, tile.unavailable ? "Unavailable" : "") << tile.name;
        }
    }
    // The same picture in the "New" row says so too; the row's other tiles are fine.
    const Tile* missingInNew = nullptr;
    const Tile* good = nullptr;
    for (const Tile& tile : before.newRow) {
        if (tile.name == "Animals/pic_01") {
            missingInNew = &tile;
        } else if (good == nullptr && marked.count(tile.name) == 0 && tile.centre.x < before.visibleWidth) {
            good = &tile;
        }
        if (tile.name != "Animals/pic_01") {
            EXPECT_FALSE(tile.unavailable) << tile.name;
        }
    }
    ASSERT_NE(missingInNew, nullptr);
    EXPECT_TRUE(missingInNew->unavailable);
    ASSERT_NE(good, nullptr);

    // Now through taps: the missing one, the cut-short picture file (twice), the damaged image, then a good one.
    const Vec2 missing = before.animalsRow[0].centre, cut = before.animalsRow[1].centre,
               damaged = before.animalsRow[2].centre;
    std::vector<Gallery> frames;
    std::vector<double> times;
    auto watch = [&](P001& main, double t) {
        if (t >= 3.4) {
            frames.push_back(read(main));
            times.push_back(t);
        }
    };
    const std::string script = "wait 3.5\n" + tapAt(missing) + "wait 0.3\n" + tapAt(cut) + "wait 0.3\n" + tapAt(cut) +
                               "wait 0.3\n" + tapAt(damaged) + "wait 0.3\nscreenshot refused.png\n" +
                               tapAt(good->centre) + "wait 1\nscreenshot opened.png\nquit\n";
    ASSERT_TRUE(run("en", script, "broken", watch, resources));
    ASSERT_FALSE(frames.empty());
    const double goodTap = 3.5 + 4 * 0.3;  // the refused taps and their waits come first
    for (size_t i = 0; i < frames.size(); ++i) {
        if (times[i] < goodTap) {
            EXPECT_FALSE(frames[i].pictureOpen) << "at " << times[i];
            EXPECT_EQ(frames[i].currentPicture, "") << "at " << times[i];
        }
    }
    const Gallery& last = frames.back();
    for (const Tile& tile : last.animalsRow) {
        if (tile.name == "Animals/pic_03") {
            EXPECT_TRUE(tile.unavailable);
        }
    }
    EXPECT_EQ(messageBoxes(data::messageText("main:t_cannotopen")), 4);
    EXPECT_TRUE(last.pictureOpen);
    EXPECT_EQ(last.currentPicture, good->name);
    // Nothing refused became a work.
    const std::string worksList = engine::SettingsStore::getInstance()->getStringForKey("worksName", "");
    for (const char* name : {"Animals/pic_01", "Animals/pic_03", "Animals/pic_05"}) {
        EXPECT_EQ(worksList.find(name), std::string::npos) << worksList;
    }

    // The shot shows the mark: the tile's middle is the mark's flat grey, not a picture.
    engine::Image shot;
    ASSERT_TRUE(shot.initWithImageFile(fs::absolute("out/gallery/broken/refused.png").string()));
    const auto view = engine::ViewMetrics::compute(
        engine::Size(static_cast<float>(shot.getWidth()), static_cast<float>(shot.getHeight())),
        engine::Size(768, 1663), engine::ResolutionPolicy::NO_BORDER);
    for (const Vec2& at : {missing, damaged}) {
        const Vec2 p = view.designToView(at + Vec2(0, 60));  // clear of the text
        const uint8_t* px = shot.getData() + (static_cast<size_t>(p.y) * shot.getWidth() + static_cast<size_t>(p.x)) *
                                                 shot.getBytesPerPixel();
        EXPECT_NEAR(px[0], 236, 3);
        EXPECT_NEAR(px[1], 238, 3);
        EXPECT_NEAR(px[2], 242, 3);
    }
}

}  // namespace
