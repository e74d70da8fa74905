/*
 * Exercises the keyed table stores: when they read their file, how rows become records, how
 * lookups and section lists behave, and when loaded data is dropped. A file reader that counts
 * reads is installed for each test, so the cases can tell a cached lookup from a reload. Stores
 * keep their state in statics, so a test that rewrites a table after a lookup must call Release
 * before it can see the new rows. Most cases write small tables of their own; others read the
 * shipped ones or the built-in rows.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <map>

#include "DataTestSupport.h"
#include "data/MessageText.h"

using data::ClassifyItemTemplate;
using data::CommonTemplate;
using data::ConfigLanguageSetting;
using data::HotUpdateInfoTemplate;
using data::MessageTemplate;
using data::SoundTemplate;

namespace {

// Counts how often each table file is read, to see when a store loads.
class CountingFileUtils : public engine::FileUtils {
public:
    // Borrowed from the fixture and not owned. It must be set before the first read, because
    // readFile uses it without a check.
    std::map<std::string, int>* reads = nullptr;

protected:
    // Counts by bare file name, so the same table in two folders shares one counter. A path
    // without a slash counts under its full text, since npos + 1 is 0. The count goes up before
    // the read, so failed reads are included.
    bool readFile(const std::string& fullPath, std::string& out) override {
        size_t slash = fullPath.rfind('/');
        ++(*reads)[fullPath.substr(slash + 1)];
        return engine::FileUtils::readFile(fullPath, out);
    }
};

class ConfigStoreTest : public datatest::DataTest {
protected:
    void SetUp() override {
        DataTest::SetUp();
        auto counting = std::make_unique<CountingFileUtils>();
        counting->reads = &reads_;
        // Installed after the base class has set up, with the counter map already attached, so no
        // read can meet a null pointer.
        engine::FileUtils::setInstance(std::move(counting));
    }
    void TearDown() override {
        // Takes the counting reader out while reads_, which it points to, still exists.
        engine::FileUtils::setInstance(nullptr);
        DataTest::TearDown();
    }
    std::map<std::string, int> reads_;
};

TEST_F(ConfigStoreTest, ShippedTablesHoldTheRowsTheCatalogueReads) {
    // The same count drives the loop below; adding a category means changing both along with the
    // list of keys further down.
    EXPECT_EQ(HotUpdateInfoTemplate::Tem("totalClassify")->info, "12");
    EXPECT_EQ(HotUpdateInfoTemplate::Tem("beginTime")->info, "20270101");
    for (int i = 1; i <= 12; ++i) {
        char key[32];
        // Pads to three digits, giving classify001 to classify012.
        std::snprintf(key, sizeof key, "classify%03d", i);
        const ClassifyItemTemplate* row = ClassifyItemTemplate::Tem(key);
        ASSERT_NE(row, nullptr) << key;
        EXPECT_TRUE(MessageTemplate::Exist("main:" + row->tagName)) << row->tagName;
        // Equal numbers of colons mean equal numbers of entries, so each picture has its release
        // day: two colons on both sides stand for three pictures and three days.
        EXPECT_EQ(std::count(row->pics.begin(), row->pics.end(), ':'),
                  std::count(row->timePieces.begin(), row->timePieces.end(), ':'))
            << key;
    }
    ASSERT_NE(data::AddPictureTemplate::Tem("addPic"), nullptr);
    ASSERT_NE(data::AdsBannerTemplate::Tem("types"), nullptr);
    for (const char* key : {"main:timeshow", "main:t_timelimit"}) {
        EXPECT_NE(MessageTemplate::Tem(key), nullptr) << key;
    }

    // Noon on the date in the beginTime row. The clock is fixed before the manager is fetched, so
    // the expected release does not depend on the day the test runs.
    engine::TimeSource::install(std::make_shared<engine::FixedTimeSource>(datatest::utcTime(2027, 1, 1, 12)));
    data::PicDataManager* manager = data::PicDataManager::getInstance();
    EXPECT_EQ(manager->getPicKeys(),
              (std::vector<std::string>{"Animals", "Fashion", "Food", "Fun", "People", "Plants", "Valentine", "Cute",
                                        "Emoji", "Places", "Festivals", "Games"}));
    EXPECT_EQ(manager->getPicItems()["Animals"].pics.size(), 13u);
    EXPECT_EQ(manager->getReleasePicFileName(), "Animals/pic_10");
    EXPECT_EQ(manager->getAdsBanners().first, (std::vector<std::string>{"1", "2", "3"}));
}

TEST_F(ConfigStoreTest, TemFindsRecordsAndRemembersUnknownKeys) {
    // One table covers four cases: a plain row, a row without a Key, escaped markup and a repeated
    // Key. Of the two "main:a" rows, the first one keeps its place.
    writeTable("MessageTemplate.xml", tableXml({"Key=\"main:a\" Text=\"Alpha\"", "Text=\"keyless\"",
                                                "Key=\"main:b\" Text=\"&lt;Beta&gt;\"", "Key=\"main:a\" Text=\"x\""}));
    ASSERT_NE(MessageTemplate::Tem("main:a"), nullptr);
    EXPECT_EQ(MessageTemplate::Tem("main:a")->Text, "Alpha");
    EXPECT_EQ(MessageTemplate::Tem("main:b")->Text, "<Beta>");
    // A row whose first attribute is not "Key" still makes a record, filed under its (empty) "Key".
    ASSERT_NE(MessageTemplate::Tem(""), nullptr);
    EXPECT_EQ(MessageTemplate::Tem("")->Text, "keyless");

    // The order of these checks matters. Exist is false until Tem has asked for the key; Tem
    // returns null but files the key, and from then on Exist answers true. Exist therefore does
    // not prove that there is a record, and a caller must still test the pointer from Tem.
    EXPECT_FALSE(MessageTemplate::Exist("main:none"));
    EXPECT_FALSE(data::isMessageExisit("main:none"));
    EXPECT_TRUE(data::isMessageExisit("main:b"));
    EXPECT_EQ(MessageTemplate::Tem("main:none"), nullptr);
    EXPECT_TRUE(MessageTemplate::Exist("main:none"));
    EXPECT_TRUE(data::isMessageExisit("main:none"));
    // With no record to show, the key itself serves as the text.
    EXPECT_EQ(data::messageText("main:none"), "main:none");
    EXPECT_EQ(data::messageText("main:a"), "Alpha");
    // One read serves all the lookups above, the misses included.
    EXPECT_EQ(reads_["MessageTemplate.xml"], 1);
}

TEST_F(ConfigStoreTest, RowsAreFiledByKeyInTableKeyOrder) {
    // Both rows carry "Key" k; the table orders them by their first attribute, so row "a" is filed first and wins.
    writeTable("HotUpdateInfoTemplate.xml",
               tableXml({"id=\"b\" Key=\"k\" info=\"from b\"", "id=\"a\" Key=\"k\" info=\"from a\""}));
    ASSERT_NE(HotUpdateInfoTemplate::Tem("k"), nullptr);
    EXPECT_EQ(HotUpdateInfoTemplate::Tem("k")->info, "from a");
    // The first attribute decides the order of rows but is no name to look them up by.
    EXPECT_EQ(HotUpdateInfoTemplate::Tem("a"), nullptr);
}

TEST_F(ConfigStoreTest, BadTablesGiveEmptyStores) {
    const std::pair<const char*, const char*> bad[] = {
        {"empty", ""},
        {"not XML", "\x89PNG\r\n\x1a\n binary"},
        {"no table element", "<TABLE><r Key=\"main:a\" Text=\"x\"/></TABLE>"},
        {"broken", "<XML_TABLE><r Key=\"main:a\" Text=\"x\"></XML_TABLE>"},
    };
    for (const auto& [name, xml] : bad) {
        writeTable("MessageTemplate.xml", xml);
        // Without the release, the store would answer from the previous case and not read the
        // table just written.
        MessageTemplate::Release();
        EXPECT_EQ(MessageTemplate::Tem("main:a"), nullptr) << name;
        EXPECT_EQ(MessageTemplate::mapdata.size(), 1u) << name;  // only the key just asked for
    }
    // A table missing everywhere, the shipped folder included.
    engine::FileUtils::getInstance()->setSearchPaths({dir_.file("nowhere")});
    // The search paths and the resource root both have to point nowhere, or the lookup would still
    // find the shipped table.
    engine::FileUtils::getInstance()->setResourceRoot(dir_.file("nowhere"));
    ClassifyItemTemplate::Release();
    EXPECT_EQ(ClassifyItemTemplate::Tem("classify001"), nullptr);
}

TEST_F(ConfigStoreTest, ReloadsWhenTheLanguageNameChangesAndAfterRelease) {
    writeTable("MessageTemplate.xml", tableXml({"Key=\"main:t_timelimit\" Text=\"English text\""}));
    writeTable("MessageTemplate_Chinese.xml", tableXml({"Key=\"main:t_timelimit\" Text=\"Chinese text\""}));
    EXPECT_EQ(MessageTemplate::Tem("main:t_timelimit")->Text, "English text");
    EXPECT_EQ(MessageTemplate::Tem("main:t_timelimit")->Text, "English text");
    EXPECT_EQ(reads_["MessageTemplate.xml"], 1);
    EXPECT_EQ(MessageTemplate::lastLoadLanguage, "English");

    // Changing the language reads nothing by itself; the next lookup notices that the name differs
    // from the one last loaded.
    ConfigLanguageSetting::instance()->setCurLanguage(1);
    EXPECT_EQ(MessageTemplate::Tem("main:t_timelimit")->Text, "Chinese text");
    EXPECT_EQ(reads_["MessageTemplate_Chinese.xml"], 1);

    // French has no table of its own: the same file name is read again (a language folder may now shadow it).
    ConfigLanguageSetting::instance()->setCurLanguage(2);
    EXPECT_EQ(MessageTemplate::Tem("main:t_timelimit")->Text, "English text");
    EXPECT_EQ(reads_["MessageTemplate.xml"], 2);

    // Dutch and an unknown number share the name "Default": no reload between them.
    ConfigLanguageSetting::instance()->setCurLanguage(6);
    // Going from French to Default changes the name and causes the third read. The switch to 99
    // keeps the name Default, so the count stays at 3.
    MessageTemplate::Tem("main:t_timelimit");
    ConfigLanguageSetting::instance()->setCurLanguage(99);
    MessageTemplate::Tem("main:t_timelimit");
    EXPECT_EQ(reads_["MessageTemplate.xml"], 3);

    // Fills the list buffer, so that the checks after Release can show it being emptied.
    MessageTemplate::Lis("main");
    EXPECT_EQ(MessageTemplate::arr.size(), 1u);
    MessageTemplate::Release();
    EXPECT_TRUE(MessageTemplate::mapdata.empty());
    EXPECT_TRUE(MessageTemplate::arr.empty());
    EXPECT_FALSE(MessageTemplate::isInstance);
    EXPECT_EQ(MessageTemplate::lastLoadLanguage, "Default");
    MessageTemplate::Tem("main:t_timelimit");
    // The current name is Default, and Release has reset lastLoadLanguage to Default as well. A
    // comparison of names would thus see no change; the cleared isInstance is what tells the store
    // to load again.
    EXPECT_EQ(reads_["MessageTemplate.xml"], 4);
}

TEST_F(ConfigStoreTest, LisSelectsWholeKeySections) {
    // The list comes back sorted by key.
    const std::vector<std::string> expected = {"Common:back",    "Common:button", "Common:camera", "Common:clean",
                                               "Common:click",   "Common:close",  "Common:popup",  "Common:put",
                                               "Common:refresh", "Common:score"};
    for (const char* prefix : {"Common", "Common:"}) {
        std::vector<std::string> keys;
        for (const SoundTemplate* sound : SoundTemplate::Lis(prefix)) {
            keys.push_back(sound->key);
        }
        EXPECT_EQ(keys, expected) << prefix;
    }
    // A prefix must end where a section ends: "Com" is the start of "Common" but no section of its
    // own. A complete key, as on the next line, selects its single row.
    EXPECT_TRUE(SoundTemplate::Lis("Com").empty());
    EXPECT_EQ(SoundTemplate::Lis("Common:button").size(), 1u);

    // Keys asked for without a record are not listed; the buffer is shared and overwritten.
    EXPECT_EQ(SoundTemplate::Tem("Common:zzz"), nullptr);
    const auto& list = SoundTemplate::Lis("Common");
    // The miss on "Common:zzz" is filed in the store, yet the list still has its ten rows without
    // a null among them.
    EXPECT_EQ(list.size(), 10u);
    SoundTemplate::Lis("Common:put");
    // The reference taken above now shows the result of the later call. Code that needs a list
    // beyond the next Lis call must copy it.
    EXPECT_EQ(list.size(), 1u);

    testsupport::LogCapture log;
    // An empty prefix does not mean all rows: the list is empty and one error is logged.
    EXPECT_TRUE(SoundTemplate::Lis("").empty());
    EXPECT_EQ(log.errorCount(), 1u);
}

TEST_F(ConfigStoreTest, SoundRowsAreBuiltIn) {
    const SoundTemplate* clean = SoundTemplate::Tem("Common:clean");
    ASSERT_NE(clean, nullptr);
    // Several files in one row are separated by colons; the playMode checked below applies to the
    // row as a whole.
    EXPECT_EQ(clean->files,
              "sound/clean1.mp3:sound/clean2.mp3:sound/clean3.mp3:sound/clean4.mp3:sound/clean5.mp3:sound/clean6.mp3");
    for (const SoundTemplate* sound : SoundTemplate::Lis("Common")) {
        EXPECT_EQ(sound->playMode, "NoRepetitionRandom");
        EXPECT_EQ(sound->duration, 0.0f);
        EXPECT_EQ(sound->delay, 0.0f);
        EXPECT_FALSE(sound->loop);
        EXPECT_EQ(sound->blockedBy, "");
        EXPECT_EQ(sound->volume, 1.0f);
        EXPECT_TRUE(sound->files.starts_with("sound/")) << sound->key;
    }
    EXPECT_EQ(SoundTemplate::Tem("Common:button")->files, "sound/button.mp3");
}

TEST_F(ConfigStoreTest, CommonRowsFollowTheBuildAndThePlatform) {
    auto value = [](const char* key) {
        const CommonTemplate* row = CommonTemplate::Tem(key);
        return row != nullptr ? row->value : std::string("<none>");
    };
    std::string storeUrl = value("Google:THIS_APP_STORE_URL");
    ASSERT_TRUE(storeUrl.starts_with("market://details?id=")) << storeUrl;
    // Cuts the package name out of the short address, so the long one can be checked against it
    // without writing the name into the test.
    std::string package = storeUrl.substr(std::string("market://details?id=").size());
    EXPECT_FALSE(package.empty());
    EXPECT_FALSE(value("Google:THIS_APP_ID").empty());
    std::string longUrl = value("Google:THIS_APP_STORE_URL_LONG");
    EXPECT_TRUE(longUrl.ends_with("?id=" + package)) << longUrl;

    std::string feedback = value("Google:EMAIL_FEEDBACK");
    EXPECT_EQ(std::count(feedback.begin(), feedback.end(), '|'), 1) << feedback;
    EXPECT_NE(feedback.find('@'), std::string::npos) << feedback;
    EXPECT_TRUE(feedback.ends_with("(Android) V")) << feedback;

    std::string share = value("Google:EMAIL_SHARE");
    EXPECT_TRUE(share.starts_with("|")) << share;
    EXPECT_TRUE(share.ends_with("|")) << share;
    // Three bars make four fields. With one bar at the start and one at the end, the first and
    // last fields are empty and the two in the middle hold text.
    EXPECT_EQ(std::count(share.begin(), share.end(), '|'), 3) << share;
    size_t slot = share.find("%s");
    ASSERT_NE(slot, std::string::npos);
    // Exactly one "%s" may occur, searched for from just behind the first.
    EXPECT_EQ(share.find("%s", slot + 1), std::string::npos);

    // A channel adds its package suffix; the store that has no details page gets the placeholder address.
    CommonTemplate::setPlatformFactsProvider([] { return CommonTemplate::PlatformFacts{"HUAWEI", "Huawei_Hiapp"}; });
    // The rows were built with the earlier platform facts, so they must be dropped before the new
    // provider has an effect.
    CommonTemplate::Release();
    EXPECT_EQ(value("Google:THIS_APP_STORE_URL"), storeUrl + ".huawei");
    EXPECT_NE(value("Google:THIS_APP_STORE_URL_LONG"), longUrl);
    EXPECT_EQ(value("Google:THIS_APP_STORE_URL_LONG").find("?id="), std::string::npos);
}

}  // namespace
