#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <optional>

#include "engine/platform/FileUtils.h"
#include "support/TestSupport.h"

using engine::FileUtils;
using testsupport::TempDir;

TEST(FileUtils, SearchPathsResolveInOrderFrontInsertionWins) {
    TempDir dir;
    FileUtils::createDirectory(dir.file("a/game"));
    FileUtils::createDirectory(dir.file("b/game"));
    testsupport::writeFile(dir.file("a/game/x.txt"), "from a");
    testsupport::writeFile(dir.file("b/game/x.txt"), "from b");
    testsupport::writeFile(dir.file("b/game/only-b.txt"), "b only");

    FileUtils files;
    files.setResourceRoot(dir.path());
    files.setSearchPaths({"a", "b"});
    EXPECT_EQ(files.getStringFromFile("game/x.txt"), "from a");
    EXPECT_EQ(files.getStringFromFile("game/only-b.txt"), "b only");

    files.addSearchPath(dir.file("b"), false);
    ASSERT_EQ(files.getSearchPaths().size(), 2u) << "a path already present is not added again";
    EXPECT_EQ(files.getStringFromFile("game/x.txt"), "from a");
    files.addSearchPath(dir.file("b"), true);
    ASSERT_EQ(files.getSearchPaths().size(), 2u);
    EXPECT_EQ(files.getStringFromFile("game/x.txt"), "from b") << "asked to win, a present path moves to the front";

    FileUtils::createDirectory(dir.file("c/game"));
    testsupport::writeFile(dir.file("c/game/x.txt"), "from c");
    files.addSearchPath("c", true);
    EXPECT_EQ(files.getSearchPaths().front(), dir.file("c/"));
    EXPECT_EQ(files.getStringFromFile("game/x.txt"), "from c");

    // Absolute names are used as they are; missing names resolve to nothing.
    EXPECT_EQ(files.getStringFromFile(dir.file("a/game/x.txt")), "from a");
    EXPECT_EQ(files.fullPathForFilename("game/missing.txt"), "");
    std::string out = "keep";
    EXPECT_FALSE(files.getContents("game/missing.txt", out));
    EXPECT_TRUE(files.isDirectoryExist("game"));
    EXPECT_FALSE(files.isFileExist("game"));
    EXPECT_EQ(files.getFileSize("game/x.txt"), 6);
    EXPECT_EQ(files.getFileSize("game/none"), -1);
}

TEST(FileUtils, AtomicWriteReplacesWholeFileAndLeavesNoTemporaries) {
    TempDir dir;
    const std::string path = dir.file("state.txt");
    ASSERT_TRUE(FileUtils::writeFileAtomically(path, "first version, long"));
    ASSERT_TRUE(FileUtils::writeFileAtomically(path, "second"));
    EXPECT_EQ(testsupport::readFile(path), "second");
    ASSERT_TRUE(FileUtils::writeFileAtomically(path, ""));
    EXPECT_EQ(testsupport::readFile(path), "");

    size_t entries = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir.path())) {
        ++entries;
    }
    EXPECT_EQ(entries, 1u);
}

TEST(FileUtils, FailedWriteKeepsTheOldFile) {
    TempDir dir;
    const std::string path = dir.file("keep.txt");
    ASSERT_TRUE(FileUtils::writeFileAtomically(path, "precious"));
    testsupport::LogCapture log;
    // A folder that does not exist cannot take the temporary file.
    EXPECT_FALSE(FileUtils::writeFileAtomically(dir.file("nope/keep.txt"), "x"));
    // A read-only folder cannot either (skipped as root, who may write anywhere).
    if (::geteuid() != 0) {
        ::chmod(dir.path().c_str(), 0500);
        EXPECT_FALSE(FileUtils::writeFileAtomically(path, "lost"));
        ::chmod(dir.path().c_str(), 0700);
    }
    EXPECT_EQ(testsupport::readFile(path), "precious");
    EXPECT_GE(log.errorCount(), 1u);
}

TEST(FileUtils, AFileTooLargeToReadWholeIsRefusedWithAReason) {
    TempDir dir;
    const std::string path = dir.file("huge.bin");
    testsupport::writeFile(path, "x");
    // Sparse: no disk space is used, only the size says what a whole read would need.
    ASSERT_EQ(::truncate(path.c_str(), static_cast<off_t>(FileUtils::kMaxReadBytes + 1)), 0);
    testsupport::LogCapture log;
    std::string out = "old";
    EXPECT_FALSE(FileUtils::getInstance()->getContents(path, out));
    EXPECT_TRUE(log.contains("too large"));
}

TEST(FileUtils, WritablePathFollowsOverrideAndIsCreated) {
    TempDir dir;
    FileUtils files;
    files.setWritablePath(dir.file("w/deeper"));
    EXPECT_EQ(files.getWritablePath(), dir.file("w/deeper/"));
    EXPECT_TRUE(files.isDirectoryExist(dir.file("w/deeper")));

    EXPECT_TRUE(FileUtils::createDirectory(dir.file("x/y/z")));
    testsupport::writeFile(dir.file("x/y/z/f"), "1");
    EXPECT_TRUE(FileUtils::renameFile(dir.file("x/y/z/f"), dir.file("x/g")));
    EXPECT_TRUE(FileUtils::removeFile(dir.file("x/g")));
    EXPECT_FALSE(FileUtils::removeFile(dir.file("x/g")));
    EXPECT_TRUE(FileUtils::removeDirectory(dir.file("x")));
    EXPECT_FALSE(files.isDirectoryExist(dir.file("x")));
}

TEST(FileUtils, WritablePathDefaultsFromTheEnvironment) {
    TempDir dir;
    auto saved = [](const char* name) {
        const char* value = std::getenv(name);
        return value ? std::optional<std::string>(value) : std::nullopt;
    };
    const auto savedXdg = saved("XDG_DATA_HOME");
    const auto savedHome = saved("HOME");
    ::setenv("HOME", dir.file("home").c_str(), 1);
    struct Case {
        const char* name;
        std::string xdg;
        std::string expected;
    };
    const Case cases[] = {
        {"absolute XDG_DATA_HOME", dir.file("xdg"), dir.file("xdg/pixelart/")},
        {"empty XDG_DATA_HOME", "", dir.file("home/.local/share/pixelart/")},
        {"relative XDG_DATA_HOME is ignored", "relative/data", dir.file("home/.local/share/pixelart/")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ::setenv("XDG_DATA_HOME", c.xdg.c_str(), 1);
        FileUtils files;
        files.setApplicationName("pixelart");
        EXPECT_EQ(files.getWritablePath(), c.expected);
        EXPECT_TRUE(files.isDirectoryExist(c.expected));
    }
    EXPECT_FALSE(std::filesystem::exists("relative")) << "nothing is created beside the current folder";
    for (const auto& [name, value] : {std::pair{"XDG_DATA_HOME", savedXdg}, std::pair{"HOME", savedHome}}) {
        if (value) {
            ::setenv(name, value->c_str(), 1);
        } else {
            ::unsetenv(name);
        }
    }
}

namespace {
class UpperCaseFiles : public FileUtils {
protected:
    bool readFile(const std::string& fullPath, std::string& out) override {
        if (!FileUtils::readFile(fullPath, out)) {
            return false;
        }
        for (char& c : out) {
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        }
        return true;
    }
};
}  // namespace

TEST(FileUtils, ReadHookAppliesToEveryWholeFileRead) {
    TempDir dir;
    testsupport::writeFile(dir.file("f.txt"), "abc");
    FileUtils::getInstance()->addSearchPath(dir.path(), true);
    FileUtils::setInstance(std::make_unique<UpperCaseFiles>());
    EXPECT_EQ(FileUtils::getInstance()->getStringFromFile("f.txt"), "ABC") << "search paths are kept on replacement";
    FileUtils::setInstance(nullptr);
    EXPECT_EQ(FileUtils::getInstance()->getStringFromFile("f.txt"), "abc");
}
