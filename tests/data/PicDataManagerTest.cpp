/*
 * Checks how PicDataManager turns the configuration tables into a picture catalogue, when pictures
 * are released, and what the countdown and banners show meanwhile. The fixture writes a small set
 * of tables and a fixed clock; a test then rewrites tables or moves the clock and calls fresh() to
 * build a manager from the new state. The settings store is not cleared by fresh(), so a stored
 * release or day carries over to the next manager within the same test, which several tests rely
 * on.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "DataTestSupport.h"
#include "data/PicDataManager.h"

using data::PicDataManager;

namespace {

// Equals the pieceTime written by the fixture, so one release index is one day in releaseOf().
constexpr long long kDay = 86400;

class PicDataManagerTest : public datatest::DataTest {
protected:
    void SetUp() override {
        DataTest::SetUp();
        // Two months before the schedule begins on 1 March, so tests that care about releases move
        // the clock themselves.
        clock_ = std::make_shared<engine::FixedTimeSource>(datatest::utcTime(2024, 1, 1));
        engine::TimeSource::install(clock_);
        writeInfo("3", "20240301", "86400");
        // The third row repeats the class name Animal with other pictures, to show what happens to
        // duplicates, and the Food row leaves out its title and shadow images.
        writeTable("ClassifyItemTemplate.xml",
                   tableXml({"Key=\"classify001\" className=\"Animal\" tagName=\"animal\" titleSrc=\"t1\" "
                             "shadowSrc=\"s1\" pics=\"Animal/pic_01:Animal/pic_02\" timePieces=\"0:1\"",
                             "Key=\"classify002\" className=\"Food\" tagName=\"food\" pics=\"Food/pic_01\" "
                             "timePieces=\"3\"",
                             "Key=\"classify003\" className=\"Animal\" tagName=\"again\" pics=\"X/pic_01\" "
                             "timePieces=\"0\""}));
        // Pictures and release indexes are paired by position: pic_02 and pic_04 both have index
        // 2, while pic_03 comes earlier with index 1.
        writeNew("New/pic_01:New/pic_02:New/pic_03:New/pic_04", "0:2:1:2");
        writeTable("AdsBannerTemplate.xml", tableXml({"Key=\"types\" banners=\"1:3:4:2\" bgSrc=\"a:b:c:d\""}));
        writeTable("MessageTemplate.xml", tableXml({"Key=\"main:timeshow\" Text=\"%d h %02d m %02d s\"",
                                                    "Key=\"main:t_timelimit\" Text=\"Released!\""}));
    }

    void writeInfo(const char* total, const char* begin, const char* piece) {
        // The whole table is written anew, so a test that wants to change one value has to pass
        // the other two as well.
        writeTable("HotUpdateInfoTemplate.xml", tableXml({std::string("Key=\"totalClassify\" info=\"") + total + "\"",
                                                          std::string("Key=\"beginTime\" info=\"") + begin + "\"",
                                                          std::string("Key=\"pieceTime\" info=\"") + piece + "\""}));
    }
    void writeNew(const std::string& pics, const std::string& pieces) {
        writeTable("AddPictureTemplate.xml", tableXml({"Key=\"addPic\" titleSrc=\"tn\" shadowSrc=\"sn\" pics=\"" +
                                                       pics + "\" timePieces=\"" + pieces + "\""}));
    }

    // A manager built from the tables as they are now, on the test clock.
    PicDataManager* fresh() {
        // Both steps are needed: without the first the old manager would be returned, without the
        // second the new one could be built from tables already read. Pointers from an earlier
        // call must not be used afterwards, so tests assign the result again.
        PicDataManager::destroyInstance();
        datatest::releaseAllStores();
        return PicDataManager::getInstance();
    }
    void setNow(long long seconds) { clock_->setNowSeconds(seconds); }
    // Local standard time of the schedule's days.
    static long long releaseOf(int index) { return PicDataManager::intToTime(20240301) + index * kDay; }

    std::shared_ptr<engine::FixedTimeSource> clock_;
};

TEST_F(PicDataManagerTest, BuildsCategoriesAndTheNewCategory) {
    PicDataManager* manager = fresh();
    // Keys and tags have one entry per row, duplicates included, while the items are a map by
    // class name; three rows therefore give three keys but two items.
    EXPECT_EQ(manager->getPicKeys(), (std::vector<std::string>{"Animal", "Food", "Animal"}));
    EXPECT_EQ(manager->getClassTags(), (std::vector<std::string>{"animal", "food", "again"}));
    auto items = manager->getPicItems();
    ASSERT_EQ(items.size(), 2u);
    // The first category of a name keeps its lists.
    EXPECT_EQ(items["Animal"].pics, (std::vector<std::string>{"Animal/pic_01", "Animal/pic_02"}));
    EXPECT_EQ(items["Animal"].timePieces, (std::vector<std::string>{"0", "1"}));
    EXPECT_EQ(items["Animal"].titleSrc, "t1");
    EXPECT_EQ(items["Animal"].shadowSrc, "s1");
    EXPECT_EQ(items["Food"].titleSrc, "");
    EXPECT_EQ(manager->getTimePiece(), 86400);
    EXPECT_EQ(manager->getBeginTime(), PicDataManager::intToTime(20240301));

    auto fresher = manager->getNewPics();
    EXPECT_EQ(fresher.pics.size(), 4u);
    EXPECT_EQ(fresher.titleSrc, "tn");
    EXPECT_TRUE(manager->checkIsNewPic("New/pic_03"));
    EXPECT_FALSE(manager->checkIsNewPic("New/pic_0"));

    // A reset must replace the lists, not add to them, or there would be six entries here.
    manager->resetData();
    EXPECT_EQ(manager->getPicKeys().size(), 3u);
    EXPECT_EQ(manager->getClassTags().size(), 3u);

    manager->setPicKeys({"x"});
    manager->setClassTags({"y"});
    manager->setBeginTime(5);
    manager->setTimePiece(6);
    EXPECT_EQ(manager->getPicKeys(), std::vector<std::string>{"x"});
    EXPECT_EQ(manager->getClassTags(), std::vector<std::string>{"y"});
    EXPECT_EQ(manager->getBeginTime(), 5);
    EXPECT_EQ(manager->getTimePiece(), 6);
}

TEST_F(PicDataManagerTest, SplitKeepsEmptyPieces) {
    const std::pair<const char*, std::vector<std::string>> cases[] = {
        {"", {""}}, {"a:b", {"a", "b"}}, {"a:", {"a", ""}}, {":", {"", ""}}, {"a::b", {"a", "", "b"}}};
    for (const auto& [text, pieces] : cases) {
        // The entry put in beforehand shows that split() appends to the output without clearing
        // it. Empty text still adds one empty piece.
        std::vector<std::string> out{"kept"};
        PicDataManager::split(text, ':', out);
        std::vector<std::string> want{"kept"};
        want.insert(want.end(), pieces.begin(), pieces.end());
        EXPECT_EQ(out, want) << text;
    }
}

TEST_F(PicDataManagerTest, ReleasesPicturesStepByStepInLocalStandardTime) {
    for (const auto& zone : datatest::kZones) {
        SCOPED_TRACE(zone.tz);
        datatest::ScopedTimeZone tz(zone.tz);
        // Built after TZ is set, because the begin time comes from a local day and has to match
        // this zone's start.
        PicDataManager* manager = fresh();
        // 00:00:01 standard time on 1 March as UTC: 05:00:01 the same day for offset -5, and
        // 23:00:01 the day before for offset 1.
        long long start = datatest::utcTime(2024, 3, 1, 0, 0, 1) - zone.standardOffsetHours * 3600;
        ASSERT_EQ(manager->getBeginTime(), start);

        // Index i is due at start + i days, and that second itself already counts. Index "0" is
        // shown even before the start, whereas "" and "x", which are no numbers, wait for it. "-2"
        // was due two days before the start and so is visible throughout.
        const std::pair<long long, std::vector<bool>> moments[] = {
            // now, then shown? for "0", "1", "3", "", "x", "-2"
            {start - 1, {true, false, false, false, false, true}},
            {start, {true, false, false, true, true, true}},
            {start + kDay - 1, {true, false, false, true, true, true}},
            {start + kDay, {true, true, false, true, true, true}},  // 2024-03-02 00:00:01 standard time
            {start + 3 * kDay, {true, true, true, true, true, true}},
        };
        for (const auto& [now, shown] : moments) {
            setNow(now);
            // The clock counts seconds, the manager answers in milliseconds.
            EXPECT_EQ(manager->getNowTime(), now * 1000);
            const char* pieces[] = {"0", "1", "3", "", "x", "-2"};
            for (size_t i = 0; i < 6; ++i) {
                EXPECT_EQ(manager->checkPicCanShow(pieces[i]), shown[i]) << "index " << pieces[i] << " at " << now;
            }
        }
    }
}

TEST_F(PicDataManagerTest, FarFutureIndexesStayUnreleased) {
    PicDataManager* manager = fresh();
    setNow(datatest::utcTime(2030, 1, 1));
    // 30000 steps of a day: the index times the step no longer fits 32 bits.
    EXPECT_FALSE(manager->checkPicCanShow("30000"));
    EXPECT_FALSE(manager->checkPicCanShow("2147483647"));
    writeInfo("3", "20240301", "2147483647");
    manager = fresh();
    // The largest index times the largest step is about 4.6e18, which still fits a signed 64-bit
    // integer; the negative index lies equally far in the past.
    EXPECT_FALSE(manager->checkPicCanShow("2147483647"));
    EXPECT_TRUE(manager->checkPicCanShow("-2147483647"));
}

TEST_F(PicDataManagerTest, NextReleaseAndCountDown) {
    datatest::ScopedTimeZone tz("EST5EDT,M3.2.0,M11.1.0");
    // Between the release of index 1 and index 2: the first picture with index 2 is next.
    setNow(releaseOf(1) + 10);
    PicDataManager* manager = fresh();
    EXPECT_EQ(manager->getReleasePicFileName(), "New/pic_02");
    // The release time is kept in milliseconds as a double, which holds whole numbers of this size
    // exactly.
    EXPECT_EQ(settings()->getDoubleForKey("nextReleaseTime"), static_cast<double>(releaseOf(2) * 1000));

    // 3723 seconds are 3600 + 2 * 60 + 3. Hours are not cut at 24, so the next case shows 100 h.
    setNow(releaseOf(2) - 3723);
    EXPECT_EQ(manager->getReleasePicCountDown(), "1 h 02 m 03 s");
    setNow(releaseOf(2) - 100 * 3600);
    EXPECT_EQ(manager->getReleasePicCountDown(), "100 h 00 m 00 s");

    // Due: one call answers the release text and moves on; nothing else is scheduled.
    setNow(releaseOf(2));
    EXPECT_EQ(manager->getReleasePicCountDown(), "Released!");
    EXPECT_EQ(manager->getReleasePicFileName(), "");
    // A stored 0 means that nothing is scheduled; the default of -1 shows that the 0 was really
    // written.
    EXPECT_EQ(settings()->getDoubleForKey("nextReleaseTime", -1), 0.0);
    EXPECT_EQ(manager->getReleasePicCountDown(), "");

    // The stored release survives a restart while it is still ahead.
    writeNew("New/pic_01:New/pic_05:New/pic_06", "0:4:5");
    setNow(releaseOf(3));
    manager = fresh();
    // Nothing was scheduled any more, so the new table is searched: indexes 4 and 5 are both ahead
    // of day 3, and the nearer one wins.
    EXPECT_EQ(manager->getReleasePicFileName(), "New/pic_05");
    writeNew("New/pic_01", "0");
    manager = fresh();
    // The table now offers only New/pic_01, so this name can come only from the settings store.
    EXPECT_EQ(manager->getReleasePicFileName(), "New/pic_05");
    setNow(releaseOf(4) - 60);
    EXPECT_EQ(manager->getReleasePicCountDown(), "0 h 01 m 00 s");
    // Five seconds late still yields the release text, and only once.
    setNow(releaseOf(4) + 5);
    EXPECT_EQ(manager->getReleasePicCountDown(), "Released!");
    EXPECT_EQ(manager->getReleasePicCountDown(), "");
}

TEST_F(PicDataManagerTest, CountDownWithBadOrMissingTexts) {
    // Index 2 is due one day after index 1, so 10 seconds past index 1 leaves 23:59:50. That is
    // also the plain form used when the text is missing or its format is refused; "%d%%" is valid
    // and takes just the hours.
    setNow(releaseOf(1) + 10);
    const std::pair<const char*, const char*> texts[] = {
        {"Key=\"main:timeshow\" Text=\"%s %s %s\"", "23:59:50"},
        {"Key=\"main:timeshow\" Text=\"%d %d %d %d\"", "23:59:50"},
        {"Key=\"main:timeshow\" Text=\"%lld%n\"", "23:59:50"},
        {"Key=\"main:timeshow\" Text=\"%99999d\"", "23:59:50"},
        {"Key=\"main:timeshow\" Text=\"%d%%\"", "23%"},
        {"Key=\"other\" Text=\"x\"", "23:59:50"},
    };
    for (const auto& [row, shown] : texts) {
        writeTable("MessageTemplate.xml", tableXml({row}));
        PicDataManager* manager = fresh();
        EXPECT_EQ(manager->getReleasePicCountDown(), shown) << row;
    }
    setNow(releaseOf(2));
    // Uses the manager of the last round, with its release still pending. Its message table has no
    // main:t_timelimit row, so the key itself is shown.
    EXPECT_EQ(PicDataManager::getInstance()->getReleasePicCountDown(), "main:t_timelimit");
}

TEST_F(PicDataManagerTest, DamagedStoredReleaseIsRecomputed) {
    setNow(releaseOf(1) + 10);
    for (double stored : {std::nan(""), -5.0, 1e300, -1e300}) {
        // Stored before fresh(), so that the new manager finds the damaged value when it starts.
        settings()->setDoubleForKey("nextReleaseTime", stored);
        PicDataManager* manager = fresh();
        std::string pic = manager->getReleasePicFileName();
        // 1e300 can pass for a release that is still ahead, so the name is left open in that case;
        // the other values must lead back to New/pic_02.
        EXPECT_TRUE(pic == "New/pic_02" || stored == 1e300) << stored;
        manager->getReleasePicCountDown();
    }
}

TEST_F(PicDataManagerTest, NoFutureReleaseMeansNoCountDown) {
    // Index 0 is already due and the empty index gives no later date, so there is nothing to wait
    // for.
    writeNew("New/pic_01:New/pic_02", "0:");
    setNow(releaseOf(0));
    PicDataManager* manager = fresh();
    EXPECT_EQ(settings()->getDoubleForKey("nextReleaseTime", -1), 0.0);
    EXPECT_EQ(manager->getReleasePicFileName(), "");
    EXPECT_EQ(manager->getReleasePicCountDown(), "");
    // Banner types 1:3:4:2 with nothing pending: 1 and 2.
    auto [types, images] = manager->getAdsBanners();
    // Types 3 and 4 drop out while no release is pending. The images follow their types, so type 2
    // keeps d from the fourth position.
    EXPECT_EQ(types, (std::vector<std::string>{"1", "2"}));
    EXPECT_EQ(images, (std::vector<std::string>{"a", "d"}));
}

TEST_F(PicDataManagerTest, BannersShowTheCountDownWhileAReleaseIsPending) {
    // Index 1 is still ahead at this moment, so type 3 stays, while 5 and 6 are left out. The
    // trailing colon adds an empty type, and positions beyond the two images get an empty image
    // name.
    writeTable("AdsBannerTemplate.xml", tableXml({"Key=\"types\" banners=\"3:5:6:7:2:\" bgSrc=\"x:y\""}));
    setNow(releaseOf(0));
    PicDataManager* manager = fresh();
    auto [types, images] = manager->getAdsBanners();
    EXPECT_EQ(types, (std::vector<std::string>{"3", "7", "2", ""}));
    EXPECT_EQ(images, (std::vector<std::string>{"x", "", "", ""}));
}

TEST_F(PicDataManagerTest, DayChangeOncePerNewDay) {
    datatest::ScopedTimeZone tz("CET-1CEST,M3.5.0,M10.5.0/3");
    // One hour past intToTime() is 01:00:01 standard time, which on the 31st is just before the
    // clocks go forward.
    setNow(PicDataManager::intToTime(20240330) + 3600);
    PicDataManager* manager = fresh();
    EXPECT_FALSE(manager->checkIsChangeDay());  // first call stores the day
    EXPECT_EQ(settings()->getIntegerForKey("curDateInt"), 20240330);
    EXPECT_FALSE(manager->checkIsChangeDay());
    setNow(PicDataManager::intToTime(20240331) + 3600);
    EXPECT_TRUE(manager->checkIsChangeDay());
    EXPECT_FALSE(manager->checkIsChangeDay());
    // A clock that goes back a day changes nothing.
    setNow(PicDataManager::intToTime(20240330) + 3600);
    EXPECT_FALSE(manager->checkIsChangeDay());
    // The stored day does not move back with the clock, so reaching the 31st again is not reported
    // as a second change. getCurDayInt() follows the clock instead.
    EXPECT_EQ(settings()->getIntegerForKey("curDateInt"), 20240331);
    EXPECT_EQ(manager->getCurDayInt(), 20240330);
}

TEST_F(PicDataManagerTest, MissingAndInconsistentRowsDoNotBreakTheCatalogue) {
    // More categories announced than there are rows, a gap in the numbering, lists of different lengths.
    writeInfo("2000000000", "20240301", "86400");
    writeTable(
        "ClassifyItemTemplate.xml",
        tableXml({"Key=\"classify001\" className=\"A\" tagName=\"a\" pics=\"A/pic_01:A/pic_02\" timePieces=\"0\"",
                  "Key=\"classify003\" className=\"C\" tagName=\"c\" pics=\"\" timePieces=\"\"",
                  "Key=\"classify3\" className=\"Z\"", "Key=\"classifyX\" className=\"Z\""}));
    writeNew("New/pic_01", "5:1:1");
    setNow(releaseOf(0));
    PicDataManager* manager = fresh();
    // Only classify001 and classify003 fit the three-digit numbering. The gap at 002 does not end
    // the search, and the rows with class name Z are ignored.
    EXPECT_EQ(manager->getPicKeys(), (std::vector<std::string>{"A", "C"}));
    EXPECT_EQ(manager->getPicItems()["C"].pics, std::vector<std::string>{""});
    // Only index 5 has a picture beside it; the two surplus indexes of 1 would be due sooner but
    // belong to no picture.
    EXPECT_EQ(manager->getReleasePicFileName(), "New/pic_01");
    // The missing row's key asked for before the build: present in the store, but still no category.
    PicDataManager::destroy();
    datatest::releaseAllStores();
    EXPECT_EQ(data::ClassifyItemTemplate::Tem("classify002"), nullptr);
    EXPECT_EQ(PicDataManager::getInstance()->getPicKeys(), (std::vector<std::string>{"A", "C"}));

    // Every table missing: an empty catalogue, no release, no banners.
    for (const char* name : {"HotUpdateInfoTemplate.xml", "ClassifyItemTemplate.xml", "AddPictureTemplate.xml",
                             "AdsBannerTemplate.xml", "MessageTemplate.xml"}) {
        // An empty table is written instead of deleting the file, because the search path would
        // otherwise lead on to the shipped table of the same name.
        writeTable(name, "<XML_TABLE/>");
    }
    manager = fresh();
    EXPECT_TRUE(manager->getPicKeys().empty());
    EXPECT_TRUE(manager->getPicItems().empty());
    EXPECT_TRUE(manager->getNewPics().pics.empty());
    EXPECT_EQ(manager->getBeginTime(), 0);
    EXPECT_TRUE(manager->getAdsBanners().first.empty());
    // The release stored by the previous catalogue is still ahead, so it keeps counting (in the plain format, as
    // the message table is empty now).
    EXPECT_EQ(manager->getReleasePicCountDown(), "120:00:00");
    // With a begin time of 0 the schedule lies far in the past, so index 1 counts as released.
    EXPECT_TRUE(manager->checkPicCanShow("1"));
}

}  // namespace
