/*
 * Pins down how GameSaveData stores picture lists, per-picture play records and day counters, and
 * how PictureList edits colon-separated lists of names. The fixture installs a fixed clock, so the
 * calendar tests move time by hand. Changes go in through the GameSaveData instance, and results
 * are read back partly through it and partly straight from the settings store, which ties the
 * tests to the exact key names and stored text. Tests that depend on local days also set TZ for
 * their own scope.
 */
#include <gtest/gtest.h>

#include "DataTestSupport.h"
#include "data/GameSaveData.h"
#include "data/PictureList.h"

using data::GameSaveData;
using data::PictureList;

namespace {

class GameSaveDataTest : public datatest::DataTest {
protected:
    // The base SetUp has to run first: it resets the singletons and installs a null time source,
    // which would throw away a clock installed earlier.
    void SetUp() override {
        DataTest::SetUp();
        clock_ = std::make_shared<engine::FixedTimeSource>();
        engine::TimeSource::install(clock_);
    }
    // Fetched anew on every call instead of being kept in a field, because a test may destroy the
    // instance halfway through.
    GameSaveData* saves() { return GameSaveData::getInstance(); }
    // The "<unset>" default tells a key that was never written from one that holds an empty
    // string, so an expected "" means the empty list was really stored.
    std::string list(const char* key) { return settings()->getStringForKey(key, "<unset>"); }
    // Noon of a local day, so the day does not depend on the zone's offset.
    void setLocalDay(int year, int month, int day) {
        // intToTime() gives 00:00:01 local standard time, so this lands on 12:00:01, or 13:00:01
        // while daylight saving time is in effect; both are inside the wanted day.
        clock_->setNowSeconds(GameSaveData::intToTime(year * 10000 + month * 100 + day) + 12 * 3600);
    }
    std::shared_ptr<engine::FixedTimeSource> clock_;
};

// Both results start from the same list; the removal is not applied to the output of putFirst.
struct ListCase {
    const char* list;
    const char* name;
    const char* first;    // after putFirst
    const char* removed;  // after remove
};

TEST(PictureListTest, EntriesAreWholeNames) {
    // Several names are prefixes of others (Import/pic_1 and Import/pic_10), so a plain substring
    // search would find or cut the wrong entry. A listed name is moved to the front, not doubled:
    // b in a:b:c gives b:a:c. Removing an unlisted name leaves the text as it was.
    const ListCase cases[] = {
        {"", "A/pic_1", "A/pic_1", ""},
        {"A/pic_1", "A/pic_1", "A/pic_1", ""},
        {"Import/pic_10:Fashion/pic_03", "Import/pic_1", "Import/pic_1:Import/pic_10:Fashion/pic_03",
         "Import/pic_10:Fashion/pic_03"},
        {"a:b:c", "b", "b:a:c", "a:c"},
        {"a:b:c", "c", "c:a:b", "a:b"},
        {"a:b:c", "a", "a:b:c", "b:c"},
        {"Fashion/pic_01:Fashion/pic_03", "Fashion/pic_03", "Fashion/pic_03:Fashion/pic_01", "Fashion/pic_01"},
        {"Fashion/pic_01:Fashion/pic_03", "Fashion/pic_01", "Fashion/pic_01:Fashion/pic_03", "Fashion/pic_03"},
        {"pic_10:pic_100", "pic_1", "pic_1:pic_10:pic_100", "pic_10:pic_100"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(PictureList::putFirst(c.list, c.name), c.first) << c.list << " + " << c.name;
        bool removed = false;
        EXPECT_EQ(PictureList::remove(c.list, c.name, removed), c.removed) << c.list << " - " << c.name;
        // The flag reported by remove() must agree with contains() on the unchanged list.
        EXPECT_EQ(removed, PictureList::contains(c.list, c.name)) << c.list << " ? " << c.name;
    }
    // The loop only compares contains() with remove(), which would still pass if both were wrong
    // in the same way, so the prefix case is also checked on its own.
    EXPECT_FALSE(PictureList::contains("Import/pic_10", "Import/pic_1"));
    EXPECT_EQ(PictureList::append("", "a"), "a");
    EXPECT_EQ(PictureList::append("a", "b"), "a:b");
}

TEST_F(GameSaveDataTest, ListsInTheSettingsStore) {
    // Three insertions at the front come out in reverse order, the latest name first.
    saves()->putNameFirstInList(GameSaveData::kWorksName, "Fashion/pic_03");
    saves()->putNameFirstInList(GameSaveData::kWorksName, "Import/pic_10");
    saves()->putNameFirstInList(GameSaveData::kWorksName, "Import/pic_1");
    EXPECT_EQ(list("worksName"), "Import/pic_1:Import/pic_10:Fashion/pic_03");
    EXPECT_TRUE(saves()->isNameInList("worksName", "Import/pic_10"));
    EXPECT_FALSE(saves()->isNameInList("worksName", "Import/pic_"));
    EXPECT_FALSE(saves()->isNameInList("importsName", "Import/pic_1"));

    // Unlike the works list, this one grows at the end. The return value says whether the name was
    // new; the repeated Import/pic_10 is refused, so the separately stored count stays at 2.
    EXPECT_TRUE(saves()->addWorkDone("Import/pic_10"));
    EXPECT_TRUE(saves()->addWorkDone("Import/pic_1"));
    EXPECT_FALSE(saves()->addWorkDone("Import/pic_10"));
    EXPECT_EQ(list("worksDoneName"), "Import/pic_10:Import/pic_1");
    EXPECT_EQ(settings()->getIntegerForKey("worksDoneCount", -1), 2);

    EXPECT_TRUE(saves()->addWorkStart("Food/pic_01"));
    EXPECT_FALSE(saves()->addWorkStart("Food/pic_01"));
    // Food/pic_0 is only the beginning of the stored Food/pic_01, so it still counts as a new
    // entry.
    EXPECT_TRUE(saves()->addWorkStart("Food/pic_0"));
    EXPECT_EQ(list("worksStartName"), "Food/pic_01:Food/pic_0");
}

TEST_F(GameSaveDataTest, RemovalResetsThePictureKeysOnlyWhenListed) {
    // The settings keys are built from both halves of the name: Fashion/pic_03 gives
    // Fashion_tc_pic_03 for time and count, and Fashion_pic_03 for the done flag.
    const std::string name = "Fashion/pic_03";
    saves()->putNameFirstInList("worksName", "Fashion/pic_01");
    saves()->putNameFirstInList("worksName", name);
    saves()->setWorkPlayTimeAndCount(name, 3.0f, 1);
    saves()->setWorkAdShownForKey(name, true);
    saves()->setWorkFirstCompleteForKey(name, true);
    saves()->setWorkDoneForKey(name, true);

    saves()->removeImportsForKey(name);  // not an import: nothing changes
    EXPECT_EQ(saves()->getWorkPlayCount(name), "1");
    EXPECT_TRUE(settings()->getBoolForKey("Fashion_ad_pic_03"));
    EXPECT_EQ(list("importsName"), "");

    saves()->removeWorksForKey(name);
    EXPECT_EQ(list("worksName"), "Fashion/pic_01");
    EXPECT_EQ(list("Fashion_tc_pic_03"), "");
    // Reading with a default of true makes the check strict: false can only come back if it was
    // actually stored, not if the key is merely absent.
    EXPECT_FALSE(settings()->getBoolForKey("Fashion_ad_pic_03", true));
    EXPECT_FALSE(settings()->getBoolForKey("Fashion_fc_pic_03", true));
    EXPECT_EQ(saves()->getWorkPlayTime(name), "0");
    // The done flag is the gallery's to clear.
    EXPECT_TRUE(saves()->getWorkDoneForKey(name));
    saves()->setWorkDoneForKey(name, false);
    EXPECT_FALSE(settings()->getBoolForKey("Fashion_pic_03", true));
}

TEST_F(GameSaveDataTest, PlayTimeAndCountAccumulate) {
    const std::string name = "Fashion/pic_03";
    EXPECT_EQ(saves()->getWorkPlayTime(name), "0");
    EXPECT_EQ(saves()->getWorkPlayCount(name), "0");
    saves()->setWorkPlayTimeAndCount(name, 12.5f, 1);
    // Time and count share one string, the time with six decimals. The second call adds to both
    // parts: 12.5 + 2.5 = 15 and 1 + 1 = 2.
    EXPECT_EQ(list("Fashion_tc_pic_03"), "12.500000:1");
    saves()->setWorkPlayTimeAndCount(name, 2.5f, 1);
    EXPECT_EQ(list("Fashion_tc_pic_03"), "15.000000:2");
    EXPECT_EQ(saves()->getWorkPlayTime(name), "15.000000");
    EXPECT_EQ(saves()->getWorkPlayCount(name), "2");

    // A name without "/" is its own key; damaged values count as 0 and never overflow.
    const std::pair<const char*, const char*> damaged[] = {
        {"garbage", "1.000000:1"},
        {"x:y", "1.000000:1"},
        {"7", "1.000000:1"},
        {"2.5:3:junk", "3.500000:4"},
        {"1e39:2147483647", "inf:2147483647"},
        {"-4:-2147483648", "-3.000000:-2147483647"},
    };
    // Adds 1.0 and 1 to each stored value. "7" has no colon, so it is not read as a time of 7;
    // "2.5:3:junk" uses its first two parts and drops the rest. 1e39 is beyond the range of a
    // float and becomes inf, while a count of 2147483647 stays there instead of wrapping to a
    // negative number.
    for (const auto& [stored, expected] : damaged) {
        settings()->setStringForKey("solo", stored);
        saves()->setWorkPlayTimeAndCount("solo", 1.0f, 1);
        EXPECT_EQ(list("solo"), expected) << stored;
    }
}

TEST_F(GameSaveDataTest, DayNumbersAndGapsInSeveralZones) {
    for (const auto& zone : datatest::kZones) {
        SCOPED_TRACE(zone.tz);
        datatest::ScopedTimeZone tz(zone.tz);
        // 00:00:01 local standard time, also in summer when daylight saving time is in effect.
        for (int day : {20240301, 20240701, 20241231}) {
            // Splits the number into its parts: 20240701 gives 2024, 7 and 1. Subtracting the
            // offset turns local time into UTC, so with -5 the expected instant is 05:00:01 UTC.
            long long utc = datatest::utcTime(day / 10000, day / 100 % 100, day % 100, 0, 0, 1);
            EXPECT_EQ(GameSaveData::intToTime(day), utc - zone.standardOffsetHours * 3600) << day;
        }
        // The gap has no sign; swapping the two days gives the same answer.
        EXPECT_EQ(GameSaveData::getTimeGap(20240301, 20240305), 4);
        EXPECT_EQ(GameSaveData::getTimeGap(20240305, 20240301), 4);
        EXPECT_EQ(GameSaveData::getTimeGap(20240305, 20240305), 0);
        // Across the spring and autumn clock changes and a leap day.
        EXPECT_EQ(GameSaveData::getTimeGap(20240309, 20240312), 3);
        // This span holds both autumn changes of 2024, 27 October for the CET rule and 3 November
        // for the EST rule, so the extra hour must not alter the day count.
        EXPECT_EQ(GameSaveData::getTimeGap(20241026, 20241104), 9);
        EXPECT_EQ(GameSaveData::getTimeGap(20240228, 20240301), 2);
        EXPECT_EQ(GameSaveData::getTimeGap(20231231, 20240101), 1);
        // Nonsense day numbers roll over instead of failing.
        EXPECT_EQ(GameSaveData::getTimeGap(20240132, 20240201), 0);
        // The value is not checked; the extreme inputs only have to get through the calculation.
        GameSaveData::getTimeGap(0, 2147483647);

        // The local day of one instant differs by zone: 03:00 UTC is still the day before in New York.
        clock_->setNowSeconds(datatest::utcTime(2024, 3, 5, 3, 0, 0));
        EXPECT_EQ(saves()->getCurDayInt(), zone.standardOffsetHours < 0 ? 20240304 : 20240305);
        clock_->setNowSeconds(datatest::utcTime(2024, 7, 5, 23, 30, 0));  // summer: the CEST day is the 6th
        EXPECT_EQ(saves()->getCurDayInt(), zone.standardOffsetHours > 0 ? 20240706 : 20240705);
    }
}

TEST_F(GameSaveDataTest, FirstGameDayAndDaysSince) {
    datatest::ScopedTimeZone tz("EST5EDT,M3.2.0,M11.1.0");
    setLocalDay(2024, 3, 9);
    // saveFirstDay() has not been called here, yet the gap is 0 and the first day is already
    // stored.
    EXPECT_EQ(saves()->getTimeGap(), 0);
    EXPECT_EQ(settings()->getIntegerForKey("firstGameDay", 0), 20240309);
    setLocalDay(2024, 3, 10);  // the day the clocks go forward
    EXPECT_EQ(saves()->getTimeGap(), 1);
    setLocalDay(2024, 3, 12);
    // Saving again on a later day must not replace the stored first day; the gap is still counted
    // from the 9th, 12 - 9 = 3.
    saves()->saveFirstDay();
    EXPECT_EQ(saves()->getTimeGap(), 3);
    EXPECT_EQ(settings()->getIntegerForKey("firstGameDay", 0), 20240309);
}

TEST_F(GameSaveDataTest, LoginDayCounters) {
    datatest::ScopedTimeZone tz("CET-1CEST,M3.5.0,M10.5.0/3");
    // Both counters answer 1 before anything has been saved.
    EXPECT_EQ(saves()->getTotalLoginDay(), 1);
    EXPECT_EQ(saves()->getChainLoginDay(), 1);
    struct LoginCase {
        int day;
        int chain;
        int total;
    };
    // A following day raises the chain, the same day again changes nothing, and a gap (2 to 5
    // March) starts the chain at 1 again. The total grows by one per new day whatever the gap.
    const LoginCase days[] = {
        {20240301, 1, 1}, {20240302, 2, 2}, {20240302, 2, 2}, {20240305, 1, 3},
        {20240306, 2, 4}, {20240330, 1, 5}, {20240331, 2, 6},  // the clocks change on the 31st
    };
    for (const auto& [day, chain, total] : days) {
        setLocalDay(day / 10000, day / 100 % 100, day % 100);
        // The two counters remember their last day under separate keys, so saving one does not
        // hide the new day from the other.
        saves()->saveChainLoginDay();
        saves()->saveTotalLoginDay();
        EXPECT_EQ(saves()->getChainLoginDay(), chain) << day;
        EXPECT_EQ(saves()->getTotalLoginDay(), total) << day;
    }
    EXPECT_EQ(settings()->getIntegerForKey("preGameDayForChain", 0), 20240331);
    EXPECT_EQ(settings()->getIntegerForKey("preGameDayForTotal", 0), 20240331);
}

TEST_F(GameSaveDataTest, RunTimeValuesStartEmptyAndDieWithTheInstance) {
    EXPECT_FALSE(saves()->getCannotTouchEveryThing());
    saves()->setPlayColoringGameCount(3);
    saves()->setClickColoringCount(4);
    saves()->setCannotTouchEveryThing(true);
    saves()->putNameFirstInList("worksName", "a/b");
    // The next saves() call builds a new instance. Values held only in memory start over, while
    // the list is still found because it lives in the settings store.
    GameSaveData::destroy();
    EXPECT_EQ(saves()->getPlayColoringGameCount(), 0);
    EXPECT_EQ(saves()->getClickColoringCount(), 0);
    EXPECT_FALSE(saves()->getCannotTouchEveryThing());
    EXPECT_TRUE(saves()->isNameInList("worksName", "a/b"));
}

}  // namespace
