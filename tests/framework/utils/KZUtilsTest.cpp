/*
 * Checks the helpers of KZUtils that need neither a host nor a scene: time, folders, path checks,
 * text, number parsing, random numbers, click limits and first-run flags. Most tests walk a table
 * of inputs and expected outputs and print the input when a row fails. Tests that touch the disk
 * work in a temporary folder, and some of them point the shared FileUtils or SettingsStore at it,
 * so that setup has to come before the call under test.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/time.h>

#include "engine/platform/FileUtils.h"
#include "engine/platform/SettingsStore.h"
#include "framework/utils/KZUtils.h"
#include "support/TestSupport.h"

using framework::KZUtils;

namespace {

// Takes the system clock before and after the call, so the answer is bounded on both sides without
// assuming how long the call takes.
TEST(KZUtilsTest, MillisecondFollowsTheWallClock) {
    timeval before{};
    gettimeofday(&before, nullptr);
    std::int64_t ms = KZUtils::millisecond();
    timeval after{};
    gettimeofday(&after, nullptr);
    // Microseconds are cut down to whole milliseconds, so 5 s and 1999 us become 5001 and the
    // lower bound is never rounded up past the answer.
    EXPECT_GE(ms, static_cast<std::int64_t>(before.tv_sec) * 1000 + before.tv_usec / 1000);
    EXPECT_LE(ms, static_cast<std::int64_t>(after.tv_sec) * 1000 + after.tv_usec / 1000);
}

TEST(KZUtilsTest, WritableFolderPathCreatesEveryFolder) {
    testsupport::TempDir dir;
    auto* files = engine::FileUtils::getInstance();
    // The writable path belongs to the shared FileUtils and stays set after this test, so a test
    // that depends on it sets its own.
    files->setWritablePath(dir.path());
    EXPECT_EQ(KZUtils::getWritableFolderPath(), dir.path());
    // An empty folder and no argument both mean the writable root itself.
    EXPECT_EQ(KZUtils::getWritableFolderPath(""), dir.path());

    EXPECT_EQ(KZUtils::getWritableFolderPath("pictureData/Import"), dir.path() + "pictureData/Import/");
    // Both levels are checked, because the parent did not exist either and has to be created
    // first.
    EXPECT_TRUE(files->isDirectoryExist(dir.path() + "pictureData"));
    EXPECT_TRUE(files->isDirectoryExist(dir.path() + "pictureData/Import"));
    struct stat st {};
    ASSERT_EQ(stat((dir.path() + "pictureData/Import").c_str(), &st), 0);
    // The write bits of group and others are masked out on both sides, so 0775 passes like 0755;
    // the owner's full access and everyone's read and search bits must be there.
    EXPECT_EQ(st.st_mode & 0777 & ~0022u, 0755u & ~0022u);

    // Existing folders, a trailing or doubled "/" and repeated calls change nothing.
    EXPECT_EQ(KZUtils::getWritableFolderPath("pictureData/Import/"), dir.path() + "pictureData/Import/");
    // The doubled "/" is collapsed in the returned path too, and the answer ends in exactly one
    // "/".
    EXPECT_EQ(KZUtils::getWritableFolderPath("picture//Fashion"), dir.path() + "picture/Fashion/");
    EXPECT_TRUE(files->isDirectoryExist(dir.path() + "picture/Fashion"));

    // A file in the way: the path is still answered, and the failure is only logged.
    testsupport::writeFile(dir.path() + "blocked", "x");
    testsupport::LogCapture log;
    EXPECT_EQ(KZUtils::getWritableFolderPath("blocked/inner"), dir.path() + "blocked/inner/");
    EXPECT_FALSE(files->isDirectoryExist(dir.path() + "blocked/inner"));
    // A folder that cannot be created is logged below error level, unlike a path that tries to
    // leave the root, which counts as one error in the next test.
    EXPECT_EQ(log.errorCount(), 0u);
}

TEST(KZUtilsTest, PathsFromTablesMustStayBelowTheirFolder) {
    // ".." and "." are refused as whole path components wherever they stand, even in "a/..", which
    // would only lead back to the start; "..pic" is an ordinary name and passes. Empty text, a
    // leading "/" and a backslash are refused as well.
    const struct {
        const char* path;
        bool safe;
    } cases[] = {
        {"Fashion/pic_03", true},
        {"pictureData/Import", true},
        {"a/b/", true},
        {"..pic", true},
        {"", false},
        {"/etc", false},
        {"..", false},
        {"../x", false},
        {"a/../../x", false},
        {"a/..", false},
        {"./a", false},
        {"a\\b", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(KZUtils::isSafeRelativePath(c.path), c.safe) << c.path;
    }
    // The explicit length 3 keeps the zero byte inside the view; built from a plain C string it
    // would end after "a".
    EXPECT_FALSE(KZUtils::isSafeRelativePath(std::string_view("a\0b", 3)));

    testsupport::TempDir dir;
    engine::FileUtils::getInstance()->setWritablePath(dir.file("w"));
    testsupport::LogCapture log;
    // A refused path falls back to the writable root, so the caller still gets a usable folder and
    // nothing is created beside "w".
    EXPECT_EQ(KZUtils::getWritableFolderPath("../escaped/x"), dir.file("w/"));
    EXPECT_FALSE(engine::FileUtils::getInstance()->isDirectoryExist(dir.file("escaped")));
    EXPECT_EQ(log.errorCount(), 1u);
}

// n separators give n + 1 pieces, so "::" gives three empty ones and an empty text gives one empty
// piece, not none.
TEST(KZUtilsTest, SplitKeepsEmptyPieces) {
    const std::pair<const char*, std::vector<std::string>> cases[] = {
        {"", {""}}, {"a", {"a"}}, {"a:b", {"a", "b"}}, {"a:", {"a", ""}}, {":a", {"", "a"}}, {"::", {"", "", ""}}};
    for (const auto& [text, pieces] : cases) {
        EXPECT_EQ(KZUtils::split(text, ':'), pieces) << text;
    }
    std::vector<std::string> out{"x"};
    KZUtils::split("1,2", ',', out);
    // The overload with an output vector appends: the "x" already in it stays in front.
    EXPECT_EQ(out, (std::vector<std::string>{"x", "1", "2"}));
}

// Channel names match by exact case, so "huawei" adds nothing, and a suffix need not resemble its
// channel: XIAOMI gives ".mi". A package that already ends in its suffix is left as it is, and an
// empty package still gets one.
TEST(KZUtilsTest, FullPackageNameAddsTheChannelSuffixOnce) {
    const std::tuple<const char*, const char*, const char*> cases[] = {
        {"org.app", "HUAWEI", "org.app.huawei"},
        {"org.app", "HIAPP", "org.app.huawei.hiapp"},
        {"org.app", "M4399", "org.app.m4399"},
        {"org.app", "XIAOMI", "org.app.mi"},
        {"org.app", "ALI", "org.app.uc"},
        {"org.app", "WANDOUJIA", "org.app.wdj"},
        {"org.app", "OPPO", "org.app.nearme.gamecenter"},
        {"org.app", "VIVO", "org.app.vivo"},
        {"org.app.vivo", "VIVO", "org.app.vivo"},
        {"org.app", "", "org.app"},
        {"org.app", "huawei", "org.app"},
        {"", "VIVO", ".vivo"},
    };
    for (const auto& [package, channel, full] : cases) {
        EXPECT_EQ(KZUtils::getFullPackageName(package, channel), full) << package << " " << channel;
    }
}

TEST(KZUtilsTest, TextReplacementAndSuffixes) {
    std::string text = "a.json.json";
    EXPECT_TRUE(KZUtils::replace(text, ".json", ".atlas"));
    // Only the first occurrence is replaced; the result tells whether there was one.
    EXPECT_EQ(text, "a.atlas.json");
    EXPECT_FALSE(KZUtils::replace(text, "zzz", "y"));
    // An empty search text would match at position 0 of any string, so it has to be refused
    // explicitly.
    EXPECT_FALSE(KZUtils::replace(text, "", "y"));
    // This form leaves its input alone and returns the new text instead of a bool.
    EXPECT_EQ(KZUtils::replace(std::string("x-y-z"), "-", "+"), "x+y-z");

    const std::tuple<const char*, const char*, const char*, const char*> all[] = {
        {"a/b/c", "/", "", "abc"},
        {"aab", "ab", "b", "b"},          // a replacement that makes a new occurrence is replaced again
        {"x.x.x", ".", "..", "x..x..x"},  // `to` holds `from`: one pass instead of forever
        {"none", "q", "r", "none"},
        {"", "a", "b", ""},
    };
    // In "aab" the match at index 1 gives "ab", which matches again and gives "b". For "." to ".."
    // such rescanning would never end, so each dot there is doubled once.
    for (const auto& [in, from, to, out] : all) {
        std::string t = in;
        KZUtils::replaceAll(t, from, to);
        EXPECT_EQ(t, out) << in;
    }

    EXPECT_EQ(KZUtils::stringAddInt("_utilsTimer", 3, 1), "_utilsTimer3");
    EXPECT_EQ(KZUtils::stringAddInt("pic_", 3, 2), "pic_03");
    EXPECT_EQ(KZUtils::stringAddInt("pic_", 123, 2), "pic_123");
    // The width counts the minus sign: -4 in three places is "-04".
    EXPECT_EQ(KZUtils::stringAddInt("n", -4, 3), "n-04");
    EXPECT_TRUE(KZUtils::startWith("Common:button", "Common"));
    EXPECT_FALSE(KZUtils::startWith("Com", "Common"));
    EXPECT_TRUE(KZUtils::endWith("a.png", ".png"));
    EXPECT_FALSE(KZUtils::endWith("png", ".png"));
    EXPECT_TRUE(KZUtils::equals("a", "a"));
    EXPECT_FALSE(KZUtils::equals("a", "A"));

    const std::pair<const char*, const char*> folders[] = {
        {"game/json/main.json", "game/json/"}, {"main.json", ""}, {"/abs", "/"}, {"", ""}, {"a/", "a/"}};
    // The folder is everything up to and including the last "/", so it can be put straight before
    // a file name; without a "/" it is empty.
    for (const auto& [path, folder] : folders) {
        EXPECT_EQ(KZUtils::getFilePath(path), folder) << path;
    }

    const std::tuple<const char*, const char*, const char*> removed[] = {
        {"ui/btn_sel.png", "_sel", "ui/btn.png"},
        {"ui/btn.png", "_sel", "ui/btn.png"},
        {"ui_sel/btn.png", "_sel", "ui_sel/btn.png"},  // only within the file name
        {"ui/btn_sel", "_sel", "ui/btn_sel"},          // no extension
        {"ui/btn_sel_sel.png", "_sel", "ui/btn_sel.png"},
        {"ui/btn_sel2.png", "_sel", "ui/btn.png"},  // up to the extension
        {"a.b/c_sel", "_sel", "a.b/c_sel"},
    };
    // The cut runs from the last occurrence of the suffix in the file name to the extension:
    // "btn_sel2.png" loses "_sel2", and "btn_sel_sel.png" loses only the second "_sel". A dot in a
    // folder name, as in "a.b/c_sel", is no extension, so that path stays unchanged.
    for (const auto& [path, suffix, out] : removed) {
        EXPECT_EQ(KZUtils::removeFileSuffix(path, suffix), out) << path;
    }
    EXPECT_EQ(KZUtils::addFileSuffix("ui/btn.png", "_sel", ""), "ui/btn_sel.png");
    // A name that already carries the suffix is not given a second one.
    EXPECT_EQ(KZUtils::addFileSuffix("ui/btn_sel.png", "_sel", ""), "ui/btn_sel.png");
    EXPECT_EQ(KZUtils::addFileSuffix("ui/btn.png", "_sel", 2), "ui/btn_sel2.png");
    // The suffix goes in before the extension, so a name without one comes back unchanged.
    EXPECT_EQ(KZUtils::addFileSuffix("ui/btn", "_sel", ""), "ui/btn");
}

TEST(KZUtilsTest, NumberTextsAreReadWithoutReadingPastThem) {
    std::vector<int> ints;
    KZUtils::parseIntString("12,3,45", ints);
    EXPECT_EQ(ints, (std::vector<int>{12, 3, 45}));
    ints.clear();
    KZUtils::parseIntString("7", ints);
    EXPECT_EQ(ints, std::vector<int>{7});
    ints.clear();
    KZUtils::parseIntString("", ints);
    // Empty text adds no number at all, unlike split, which gives one empty piece for it.
    EXPECT_TRUE(ints.empty());
    KZUtils::parseIntString("1,,x,-2,", ints);
    // Once there is a comma each piece counts: empty and non-numeric pieces become 0, including
    // the one after the trailing comma, so positions in the list are kept.
    EXPECT_EQ(ints, (std::vector<int>{1, 0, 0, -2, 0}));

    const std::tuple<const char*, float, float> positions[] = {
        {"{12.5,30}", 12.5f, 30.0f}, {"{-1,2.25}", -1.0f, 2.25f}, {"{a,b}", 0.0f, 0.0f},
        {"{,}", 0.0f, 0.0f},         {"{1,", 1.0f, 0.0f},
    };
    for (const auto& [text, x, y] : positions) {
        // Starting from 99 shows that unreadable coordinates are really written as 0 and not just
        // left alone.
        float px = 99, py = 99;
        KZUtils::parsePositionCString(text, px, py);
        EXPECT_EQ(px, x) << text;
        EXPECT_EQ(py, y) << text;
    }
    // Without both an opening "{" and a comma after it, the outputs keep the caller's values, so a
    // caller can preset defaults.
    for (const char* unchanged : {"{12}", "", "{", ","}) {
        float px = 5, py = 6;
        KZUtils::parsePositionCString(unchanged, px, py);
        EXPECT_EQ(px, 5.0f) << unchanged;
        EXPECT_EQ(py, 6.0f) << unchanged;
    }
}

TEST(KZUtilsTest, RandomNumbersStayBelowTheirBound) {
    KZUtils::randomize();
    // A bound of 0 or less leaves no valid number below it, so the answer is 0.
    EXPECT_EQ(KZUtils::randomInt(0), 0);
    EXPECT_EQ(KZUtils::randomInt(-5), 0);
    std::vector<int> seen(7, 0);
    // With even odds the chance that one given value never shows up in 2000 draws is (6/7)^2000,
    // about 1 in 10^134, so a zero count means a broken range and not bad luck.
    for (int i = 0; i < 2000; ++i) {
        const int r = KZUtils::randomInt(7);
        ASSERT_GE(r, 0);
        ASSERT_LT(r, 7);
        ++seen[static_cast<size_t>(r)];
    }
    for (int count : seen) {
        EXPECT_GT(count, 0);
    }
}

TEST(KZUtilsTest, CanClickAcceptsOncePerInterval) {
    // Accepted clicks are remembered by name for the life of the process, so the clock is put into
    // the name to keep a repeated run from meeting its own old entry.
    const std::string name = "canClick" + std::to_string(KZUtils::millisecond());
    EXPECT_TRUE(KZUtils::canClick(name, 800));
    EXPECT_FALSE(KZUtils::canClick(name, 800));
    EXPECT_TRUE(KZUtils::canClick(name + "other", 800));
    // More than 0 ms later: accepted again, and that call becomes the last accepted one.
    const std::int64_t start = KZUtils::millisecond();
    // Busy wait until the clock has moved by 3 ms, which is surely more than the 1 ms interval
    // asked for next.
    while (KZUtils::millisecond() - start < 3) {
    }
    EXPECT_TRUE(KZUtils::canClick(name, 1));
    EXPECT_FALSE(KZUtils::canClick(name, 800));
}

TEST(KZUtilsTest, FilesAndFirstRunFlags) {
    testsupport::TempDir dir;
    // The length is given so that the zero byte is part of the content; a copy that treated it as
    // a C string would lose the "b".
    testsupport::writeFile(dir.file("from.bin"), std::string("a\0b", 3));
    EXPECT_TRUE(KZUtils::fileExists(dir.file("from.bin")));
    EXPECT_FALSE(KZUtils::fileExists(dir.file("nothing")));
    EXPECT_FALSE(KZUtils::fileExists(""));
    EXPECT_TRUE(KZUtils::copyFile(dir.file("from.bin"), dir.file("to.bin")));
    EXPECT_EQ(testsupport::readFile(dir.file("to.bin")), std::string("a\0b", 3));
    testsupport::LogCapture log;
    EXPECT_FALSE(KZUtils::copyFile(dir.file("nothing"), dir.file("to2.bin")));
    // A failed copy must not leave an empty target behind, since fileExists would then report it.
    EXPECT_FALSE(KZUtils::fileExists(dir.file("to2.bin")));

    ASSERT_TRUE(engine::SettingsStore::openInstanceAt(dir.file("settings.sqlite")));
    // The new store holds no flag yet, and a missing flag reads as a first run.
    EXPECT_TRUE(KZUtils::isFirstRunAfterInstall());
    EXPECT_TRUE(KZUtils::isInstallRun());
    engine::SettingsStore::getInstance()->setBoolForKey("isFirstRunAfterInstall", false);
    EXPECT_FALSE(KZUtils::isFirstRunAfterInstall());
    // The install run stays true until the end of this run, although the stored flag has just been
    // turned off.
    EXPECT_TRUE(KZUtils::isInstallRun());
    // Closed before dir goes out of scope, because the store's file lies in that folder.
    engine::SettingsStore::destroyInstance();
}

}  // namespace
