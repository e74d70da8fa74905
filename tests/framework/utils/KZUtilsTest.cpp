#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/time.h>

#include "engine/platform/FileUtils.h"
#include "framework/utils/KZUtils.h"
#include "support/TestSupport.h"

using framework::KZUtils;

namespace {

TEST(KZUtilsTest, MillisecondFollowsTheWallClock) {
    timeval before{};
    gettimeofday(&before, nullptr);
    std::int64_t ms = KZUtils::millisecond();
    timeval after{};
    gettimeofday(&after, nullptr);
    EXPECT_GE(ms, static_cast<std::int64_t>(before.tv_sec) * 1000 + before.tv_usec / 1000);
    EXPECT_LE(ms, static_cast<std::int64_t>(after.tv_sec) * 1000 + after.tv_usec / 1000);
}

TEST(KZUtilsTest, WritableFolderPathCreatesEveryFolder) {
    testsupport::TempDir dir;
    auto* files = engine::FileUtils::getInstance();
    files->setWritablePath(dir.path());
    EXPECT_EQ(KZUtils::getWritableFolderPath(), dir.path());
    EXPECT_EQ(KZUtils::getWritableFolderPath(""), dir.path());

    EXPECT_EQ(KZUtils::getWritableFolderPath("pictureData/Import"), dir.path() + "pictureData/Import/");
    EXPECT_TRUE(files->isDirectoryExist(dir.path() + "pictureData"));
    EXPECT_TRUE(files->isDirectoryExist(dir.path() + "pictureData/Import"));
    struct stat st {};
    ASSERT_EQ(stat((dir.path() + "pictureData/Import").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777 & ~0022u, 0755u & ~0022u);

    // Existing folders, a trailing or doubled "/" and repeated calls change nothing.
    EXPECT_EQ(KZUtils::getWritableFolderPath("pictureData/Import/"), dir.path() + "pictureData/Import/");
    EXPECT_EQ(KZUtils::getWritableFolderPath("picture//Fashion"), dir.path() + "picture/Fashion/");
    EXPECT_TRUE(files->isDirectoryExist(dir.path() + "picture/Fashion"));

    // A file in the way: the path is still answered, and the failure is only logged.
    testsupport::writeFile(dir.path() + "blocked", "x");
    testsupport::LogCapture log;
    EXPECT_EQ(KZUtils::getWritableFolderPath("blocked/inner"), dir.path() + "blocked/inner/");
    EXPECT_FALSE(files->isDirectoryExist(dir.path() + "blocked/inner"));
    EXPECT_EQ(log.errorCount(), 0u);
}

TEST(KZUtilsTest, PathsFromTablesMustStayBelowTheirFolder) {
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
    EXPECT_FALSE(KZUtils::isSafeRelativePath(std::string_view("a\0b", 3)));

    testsupport::TempDir dir;
    engine::FileUtils::getInstance()->setWritablePath(dir.file("w"));
    testsupport::LogCapture log;
    EXPECT_EQ(KZUtils::getWritableFolderPath("../escaped/x"), dir.file("w/"));
    EXPECT_FALSE(engine::FileUtils::getInstance()->isDirectoryExist(dir.file("escaped")));
    EXPECT_EQ(log.errorCount(), 1u);
}

TEST(KZUtilsTest, SplitKeepsEmptyPieces) {
    const std::pair<const char*, std::vector<std::string>> cases[] = {
        {"", {""}}, {"a", {"a"}}, {"a:b", {"a", "b"}}, {"a:", {"a", ""}}, {":a", {"", "a"}}, {"::", {"", "", ""}}};
    for (const auto& [text, pieces] : cases) {
        EXPECT_EQ(KZUtils::split(text, ':'), pieces) << text;
    }
    std::vector<std::string> out{"x"};
    KZUtils::split("1,2", ',', out);
    EXPECT_EQ(out, (std::vector<std::string>{"x", "1", "2"}));
}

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

}  // namespace
