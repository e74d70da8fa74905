// Checks the shipped UI content against what the code asks for: every texture name, every message key in every
// language (with the same format directives as English), and every sound file of the built-in sound rows.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>

#include "data/ConfigTemplates.h"
#include "data/DataTestSupport.h"
#include "data/MessageText.h"
#include "data/XmlTable.h"
#include "engine/audio/AudioEngine.h"
#include "engine/platform/FileUtils.h"
#include "engine/platform/Image.h"
#include "engine/render/text/FontCache.h"
#include "engine/render/text/TextLayout.h"
#include "support/TestSupport.h"

namespace fs = std::filesystem;

namespace {

// Folders that hold a translated table under the same file name as the English one. The glyph test
// finds these folders by scanning the disk and expects 13 tables: these eleven plus the English
// and Chinese ones. A new language therefore needs an entry here and a higher count there.
const char* const kLanguageFolders[] = {"fr-fr", "it-it", "de-de", "es-es", "nl-nl", "ru-ru",
                                        "ko-kr", "ja-jp", "hu-hu", "pt-pt", "ar-sa"};

std::string resources() {
    return testsupport::resourcesDir();
}

// The parent of the resource folder. The ".." is resolved in the text of the path alone, without
// asking the file system, so links are not followed.
fs::path repoRoot() {
    return (fs::path(resources()) / "..").lexically_normal();
}

// A file that cannot be opened gives an empty string and no error, so callers that need the
// content must check for it.
std::string readText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Reads a table straight from its file, past the message store and its language choice, so several
// languages can be compared side by side. If two rows share a Key, the later one visited replaces
// the earlier.
std::map<std::string, std::string> messageTable(const std::string& relative) {
    data::XmlTable table;
    table.parse((fs::path(resources()) / relative).string());
    std::map<std::string, std::string> texts;
    for (const auto& [key, row] : table.queryAttributes()) {
        texts[row.convertToString("Key")] = row.convertToString("Text");
    }
    return texts;
}

/// The printf directives of a text in order ("%%" is no directive).
std::vector<std::string> directives(const std::string& text) {
    // The "%%" alternative comes first so that an escaped percent is consumed whole. In "%02d%%d"
    // the matches are "%02d" and "%%", and the last d stays plain text instead of being read as
    // "%d".
    static const std::regex directive("%(%|[-+ #0]*[0-9]*(\\.[0-9]+)?[a-zA-Z])");
    std::vector<std::string> out;
    for (auto it = std::sregex_iterator(text.begin(), text.end(), directive); it != std::sregex_iterator(); ++it) {
        if (it->str() != "%%") {
            out.push_back(it->str());
        }
    }
    return out;
}

/// Message keys written in the code: string literals "section:name" of the message sections. A key with a
/// directive ("share:%02d") is a pattern that at least one English key must match.
std::set<std::string> keysInCode() {
    // The quotes are part of the match, so the key must be the whole literal. A bare "main:"
    // prefix does not match, since at least one character must follow the colon; keys joined at
    // run time have to be listed in the test instead.
    static const std::regex literal("\"((main|notifi|share|drawpic|info|snapshot):[A-Za-z0-9_%]+)\"");
    std::set<std::string> keys;
    for (const char* dir : {"src", "apps"}) {
        for (const auto& entry : fs::recursive_directory_iterator(repoRoot() / dir)) {
            const std::string ext = entry.path().extension().string();
            if (!entry.is_regular_file() || (ext != ".cpp" && ext != ".h")) {
                continue;
            }
            const std::string code = readText(entry.path());
            for (auto it = std::sregex_iterator(code.begin(), code.end(), literal); it != std::sregex_iterator();
                 ++it) {
                // Group 1 is the key without its quotes.
                keys.insert((*it)[1].str());
            }
        }
    }
    return keys;
}

// Turns a key with a directive into a regular expression: "share:%02d" becomes "share:[0-9]+". The
// width is dropped, so any run of digits matches.
std::regex patternOf(const std::string& key) {
    std::string pattern;
    for (size_t i = 0; i < key.size(); ++i) {
        if (key[i] == '%') {
            // Steps over the width digits. For "%02d" at the end of "share:%02d", j stops at the
            // d; setting i to j and the loop's own increment then continue after it.
            size_t j = i + 1;
            while (j < key.size() && (std::isdigit(static_cast<unsigned char>(key[j])) != 0)) {
                ++j;
            }
            pattern += "[0-9]+";
            i = j;  // the conversion letter
        } else {
            // Letters, digits, "_" and ":" stand for themselves; other characters get a backslash
            // so that they cannot act as regular expression syntax.
            pattern += std::isalnum(static_cast<unsigned char>(key[i])) != 0 || key[i] == '_' || key[i] == ':'
                           ? std::string(1, key[i])
                           : "\\" + std::string(1, key[i]);
        }
    }
    return std::regex(pattern);
}

TEST(UiMessagesTest, EveryLanguageHasEveryKeyWithTheEnglishDirectives) {
    const auto english = messageTable("configXml/MessageTemplate.xml");
    // Stops here if the English table failed to load or is nearly empty, because the loops over it
    // would then check next to nothing.
    ASSERT_GT(english.size(), 30u);

    // Keys the code names and keys the screens form at run time.
    std::set<std::string> required = keysInCode();
    // These names are added by hand because the scan of the sources sees only complete literals.
    for (const char* key :
         {"main:timeshow",   "main:t_timelimit", "main:txt_startnew", "main:txt_cancel",  "main:txt_delete",
          "main:txt_keep",   "notifi:nextday",   "notifi:thirdday",   "notifi:fourthday", "notifi:34",
          "notifi:35",       "share:18",         "share:19",          "share:20",         "drawpic:tech_01",
          "drawpic:tech_02", "drawpic:tech_03",  "drawpic:tech_04",   "info:contact_us",  "snapshot:share",
          "info:credits",    "main:New"}) {
        required.insert(key);
    }
    for (const char* table : {"configXml/ClassifyItemTemplate.xml"}) {
        data::XmlTable rows;
        rows.parse((fs::path(resources()) / table).string());
        for (const auto& [key, row] : rows.queryAttributes()) {
            // A category's tagName is also the name of its message, so a new category row needs a
            // text in the tables.
            required.insert("main:" + row.convertToString("tagName"));
        }
    }
    for (const std::string& key : required) {
        // A plain key must be present exactly as written; a key with a directive goes on to the
        // pattern check.
        if (key.find('%') == std::string::npos) {
            EXPECT_EQ(english.count(key), 1u) << "English has no text for " << key;
            continue;
        }
        const std::regex pattern = patternOf(key);
        bool found = false;
        for (const auto& [k, text] : english) {
            // regex_match needs the whole key to fit, so "share:18" satisfies "share:[0-9]+" but
            // "share:18x" would not.
            found = found || std::regex_match(k, pattern);
        }
        EXPECT_TRUE(found) << "no English key matches " << key;
    }

    // The Chinese table lies beside the English one under its own file name; the other languages
    // use a folder and keep the file name.
    std::vector<std::string> tables = {"configXml/MessageTemplate_Chinese.xml"};
    for (const char* folder : kLanguageFolders) {
        tables.push_back(std::string(folder) + "/configXml/MessageTemplate.xml");
    }
    for (const std::string& table : tables) {
        const auto texts = messageTable(table);
        // Equal sizes together with the lookup of each English key below mean that the two key
        // sets are the same, with no extra keys in the translation.
        EXPECT_EQ(texts.size(), english.size()) << table;
        for (const auto& [key, text] : english) {
            auto it = texts.find(key);
            if (it == texts.end()) {
                // Records the gap and goes on, so one run reports all missing keys. The entry must
                // not be read after this, as the iterator is at the end.
                ADD_FAILURE() << table << " lacks " << key;
                continue;
            }
            EXPECT_FALSE(it->second.empty()) << table << " " << key;
            // Order counts as well as kind, because arguments are passed by position. A
            // translation that turned "%s ... %d" into "%d ... %s" would be given the wrong types.
            EXPECT_EQ(directives(it->second), directives(text)) << table << " " << key << ": " << it->second;
        }
    }
}

TEST(UiMessagesTest, TheCountDownFormatsInEveryLanguage) {
    for (const char* folder : kLanguageFolders) {
        const auto texts = messageTable(std::string(folder) + "/configXml/MessageTemplate.xml");
        std::string out;
        // The text must take three integers and pad them to two digits, so 1, 2, 3 reads 01:02:03.
        // A missing key makes at() throw, which fails the test.
        ASSERT_TRUE(data::formatIntegers(texts.at("main:timeshow"), {1, 2, 3}, out)) << folder;
        EXPECT_NE(out.find("01:02:03"), std::string::npos) << folder << ": " << out;
    }
}

// "name" or "pattern 1-99" (a %03d number range) or "pattern a,b,c" (a %s list).
std::vector<std::string> expandTextureLine(const std::string& line) {
    // Splits at white space, so neither the name nor its argument may contain a blank.
    std::istringstream in(line);
    std::string name, args;
    in >> name >> args;
    if (args.empty()) {
        return {name};
    }
    std::vector<std::string> out;
    char buffer[256];
    if (name.find("%s") != std::string::npos) {
        std::stringstream list(args);
        std::string item;
        while (std::getline(list, item, ',')) {
            // snprintf cuts a longer result at 255 characters instead of writing past the buffer.
            std::snprintf(buffer, sizeof buffer, name.c_str(), item.c_str());
            out.emplace_back(buffer);
        }
    } else {
        // atoi stops at the first character that is no digit, so "1-99" gives 1 from its start and
        // 99 from just behind the dash. Both ends belong to the range.
        const int first = std::atoi(args.c_str()), last = std::atoi(args.c_str() + args.find('-') + 1);
        for (int n = first; n <= last; ++n) {
            std::snprintf(buffer, sizeof buffer, name.c_str(), n);
            out.emplace_back(buffer);
        }
    }
    return out;
}

TEST(UiTexturesTest, EveryTextureNameExistsAndDecodes) {
    std::ifstream list(repoRoot() / "tools/content/ui/textures.txt");
    ASSERT_TRUE(list) << "tools/content/ui/textures.txt missing";
    std::vector<std::string> names;
    for (std::string line; std::getline(list, line);) {
        // Blank lines and lines starting with "#" name no texture.
        if (!line.empty() && line[0] != '#') {
            for (std::string& n : expandTextureLine(line)) {
                names.push_back(std::move(n));
            }
        }
    }
    // Frames and banners named by the tables.
    const std::pair<const char*, std::vector<const char*>> tables[] = {
        {"configXml/ClassifyItemTemplate.xml", {"titleSrc", "shadowSrc"}},
        {"configXml/AddPictureTemplate.xml", {"titleSrc", "shadowSrc"}},
    };
    for (const auto& [table, columns] : tables) {
        data::XmlTable rows;
        rows.parse((fs::path(resources()) / table).string());
        // An unreadable table would otherwise add no names and pass unnoticed.
        ASSERT_FALSE(rows.queryAttributes().empty()) << table;
        for (const auto& [key, row] : rows.queryAttributes()) {
            for (const char* column : columns) {
                names.push_back("game/UI/frame/" + row.convertToString(column) + ".png");
            }
        }
    }
    data::XmlTable banners;
    banners.parse((fs::path(resources()) / "configXml/AdsBannerTemplate.xml").string());
    for (const auto& [key, row] : banners.queryAttributes()) {
        std::stringstream list2(row.convertToString("bgSrc"));
        // bgSrc may list several banners separated by colons; each becomes its own file name.
        for (std::string item; std::getline(list2, item, ':');) {
            names.push_back("game/UI/ads/" + item + ".png");
        }
    }
    // Guards against a list that shrank or was not expanded, which would leave few files to check.
    ASSERT_GT(names.size(), 150u);
    for (const std::string& name : names) {
        const fs::path path = fs::path(resources()) / name;
        if (!fs::exists(path)) {
            ADD_FAILURE() << "missing " << name;
            continue;
        }
        // Other file types are checked for presence only.
        if (path.extension() == ".png") {
            engine::Image image;
            EXPECT_TRUE(image.initWithImageFile(path.string())) << name;
            if (name.find("numberBlock") != std::string::npos) {
                // One tile covers one 128-unit cell at scale 1.
                EXPECT_EQ(image.getWidth(), 128) << name;
                EXPECT_EQ(image.getHeight(), 128) << name;
            }
        }
    }
}

// Every text the game ships, in every language, has a real glyph in the chain: no "missing" boxes.
TEST(UiFontsTest, EveryShippedTextHasItsGlyphs) {
    // The font is named relative to the resource root, so the root is set before the font is
    // requested.
    engine::FileUtils::getInstance()->setResourceRoot(resources());
    engine::FontFreeType* font = engine::FontCache::getInstance()->getTrueTypeFont("fonts/NotoSans-Regular.ttf", 24);
    ASSERT_NE(font, nullptr);
    const fs::path root = testsupport::resourcesDir();
    std::vector<fs::path> tables = {root / "configXml/MessageTemplate.xml",
                                    root / "configXml/MessageTemplate_Chinese.xml"};
    for (const auto& entry : fs::directory_iterator(root)) {
        // Picks up the language folders by content, not by name. Entries without their own message
        // table, plain files included, are passed over.
        if (fs::exists(entry.path() / "configXml/MessageTemplate.xml")) {
            tables.push_back(entry.path() / "configXml/MessageTemplate.xml");
        }
    }
    // The English and Chinese tables plus the eleven language folders. A folder whose table went
    // missing shows up here, since the scan would just skip it.
    ASSERT_EQ(tables.size(), 13u);
    for (const fs::path& table : tables) {
        data::XmlTable rows;
        rows.parse(table.string());
        ASSERT_FALSE(rows.queryAttributes().empty()) << table;
        for (const auto& [key, row] : rows.queryAttributes()) {
            const std::string text = row.convertToString("Text");
            for (const engine::PlacedGlyph& g : engine::layoutText(*font, text, {}).glyphs) {
                // Glyph 0 is the font convention for a character that has no glyph. The failure
                // text prints the code point in hex.
                EXPECT_NE(g.glyph, 0u) << table << " " << key << ": U+" << std::hex << static_cast<unsigned>(g.ch);
            }
        }
    }
}

class UiTablesInUseTest : public datatest::DataTest {};

// The language folder goes in front of the search paths: the same table name then reads the translated table.
TEST_F(UiTablesInUseTest, ALanguageFolderInFrontServesItsTable) {
    EXPECT_EQ(data::messageText("main:txt_delete"), "Delete");
    engine::FileUtils::getInstance()->addSearchPath("fr-fr/", true);
    // Adding a search path does not change the language name, so the store would keep the English
    // rows it loaded above. Releasing it makes the next lookup read the file again.
    data::MessageTemplate::Release();
    EXPECT_EQ(data::messageText("main:txt_delete"), "Supprimer");
}

TEST_F(UiTablesInUseTest, EveryBuiltInSoundRowPlays) {
    // The last argument keeps a driver already chosen in the environment. The variable must be set
    // before the audio engine is created below.
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    engine::AudioEngine* audio = engine::AudioEngine::getInstance();
    if (audio->isSilent()) {
        engine::AudioEngine::destroyInstance();
        GTEST_SKIP() << "no audio device, not even the dummy one";
    }
    // Sounds listed here in addition to the "Common" rows. Those rows supply the other 15 of the
    // 18 files counted below.
    std::vector<std::string> files = {"sound/bgm001.ogg", "sound/notifi.mp3", "sound/wrong.mp3"};
    for (const data::SoundTemplate* row : data::SoundTemplate::Lis("Common")) {
        std::stringstream list(row->files);
        for (std::string file; std::getline(list, file, ':');) {
            files.push_back(file);
        }
    }
    EXPECT_EQ(files.size(), 18u);
    for (const std::string& file : files) {
        EXPECT_TRUE(audio->preload(file)) << file;
        // Keeps each sound below 614400 bytes.
        EXPECT_LT(fs::file_size(fs::path(resources()) / file), 600u * 1024) << file;
    }
    engine::AudioEngine::destroyInstance();
}

}  // namespace
