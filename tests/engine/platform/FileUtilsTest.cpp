/*
 * Checks name lookup, whole-file reads and replacing writes on real files, with a temporary folder
 * for each test. Lookup tests mostly use their own FileUtils object, while the read hook is tested
 * on the shared instance. Write tests compare folder listings as well as contents, because a
 * leftover temporary counts as a failure just as a damaged file does. The file size limit and the
 * environment belong to the whole process, so the tests that change them put them back. The last
 * two tests run writers and lookups on several threads at once.
 */
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <thread>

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
    // Relative entries are taken from the resource root, so "a" stands for the folder a inside the
    // temporary one.
    files.setSearchPaths({"a", "b"});
    EXPECT_EQ(files.getStringFromFile("game/x.txt"), "from a");
    EXPECT_EQ(files.getStringFromFile("game/only-b.txt"), "b only");

    // The same folder as the entry "b", now given as an absolute path. It counts as present, so
    // entries are compared in their resolved form.
    files.addSearchPath(dir.file("b"), false);
    ASSERT_EQ(files.getSearchPaths().size(), 2u) << "a path already present is not added again";
    EXPECT_EQ(files.getStringFromFile("game/x.txt"), "from a");
    files.addSearchPath(dir.file("b"), true);
    ASSERT_EQ(files.getSearchPaths().size(), 2u);
    EXPECT_EQ(files.getStringFromFile("game/x.txt"), "from b") << "asked to win, a present path moves to the front";

    FileUtils::createDirectory(dir.file("c/game"));
    testsupport::writeFile(dir.file("c/game/x.txt"), "from c");
    files.addSearchPath("c", true);
    // The stored entry is absolute and ends in a slash, though "c" was given.
    EXPECT_EQ(files.getSearchPaths().front(), dir.file("c/"));
    EXPECT_EQ(files.getStringFromFile("game/x.txt"), "from c");

    // Absolute names are used as they are; missing names resolve to nothing.
    EXPECT_EQ(files.getStringFromFile(dir.file("a/game/x.txt")), "from a");
    EXPECT_EQ(files.fullPathForFilename("game/missing.txt"), "");
    std::string out = "keep";
    EXPECT_FALSE(files.getContents("game/missing.txt", out));
    // Folders are looked up through the search paths too, but a folder does not pass as a file.
    EXPECT_TRUE(files.isDirectoryExist("game"));
    EXPECT_FALSE(files.isFileExist("game"));
    // The front entry is now c, whose text "from c" has 6 bytes. A missing file gives -1, which
    // keeps it apart from an empty one with 0.
    EXPECT_EQ(files.getFileSize("game/x.txt"), 6);
    EXPECT_EQ(files.getFileSize("game/none"), -1);
}

TEST(FileUtils, AtomicWriteReplacesWholeFileAndLeavesNoTemporaries) {
    TempDir dir;
    const std::string path = dir.file("state.txt");
    ASSERT_TRUE(FileUtils::writeFileAtomically(path, "first version, long"));
    // Shorter than the first text, so any of the old tail left in the file would show.
    ASSERT_TRUE(FileUtils::writeFileAtomically(path, "second"));
    EXPECT_EQ(testsupport::readFile(path), "second");
    // Empty content is a valid write: it leaves an empty file and does not remove it.
    ASSERT_TRUE(FileUtils::writeFileAtomically(path, ""));
    EXPECT_EQ(testsupport::readFile(path), "");

    size_t entries = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir.path())) {
        ++entries;
    }
    // The listing includes hidden names, so a temporary left by any of the three writes would
    // raise the count.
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
        // Mode 0500 stops new names from being created in the folder, although keep.txt itself
        // stays writable. The mode is put back afterwards because files in the folder could not be
        // removed without it.
        EXPECT_FALSE(FileUtils::writeFileAtomically(path, "lost"));
        ::chmod(dir.path().c_str(), 0700);
    }
    EXPECT_EQ(testsupport::readFile(path), "precious");
    // Only the first failure happens for root, so one error is the most that can be asked in every
    // case.
    EXPECT_GE(log.errorCount(), 1u);
}

namespace {

// Sorted because directory iteration has no fixed order; hidden names are included.
std::vector<std::string> namesIn(const std::string& dir) {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir)) {
        names.push_back(e.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

// Makes writes beyond the given size fail as on a full disk, while alive.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        ::getrlimit(RLIMIT_FSIZE, &old_);
        // By default SIGXFSZ ends the process. Ignored, it lets the write fail with "File too
        // large" instead, so this must come before the limit is lowered.
        previous_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = old_;
        // Only the soft limit changes. The hard one stays, so the destructor may raise the limit
        // again without privileges.
        limit.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &old_);
        // Restored after the limit, so that the limit is never in force with the default signal
        // action.
        std::signal(SIGXFSZ, previous_);
    }

private:
    rlimit old_{};
    void (*previous_)(int) = nullptr;
};

}  // namespace

TEST(FileUtils, SeveralFilesAreReplacedAllTogetherOrNotAtAll) {
    TempDir dir;
    const std::string a = dir.file("pic.qm1"), b = dir.file("pic.qm2"), c = dir.file("pic.png");
    ASSERT_TRUE(FileUtils::writeFilesTogether({{a, "old a"}, {b, "old b"}}));
    const std::string big(64 * 1024, 'x');

    struct Case {
        const char* name;
        std::vector<engine::FileToWrite> files;
        // Must appear in both the returned error text and the log.
        const char* reason;
    };
    // A folder under the name of a target file, which a file cannot replace.
    std::filesystem::create_directory(dir.file("in-the-way.png"));
    // In each case a file that could be written comes before the one that fails, so the test would
    // notice if "new a" had already replaced "old a".
    const Case cases[] = {
        {"the second file does not fit", {{a, "new a"}, {b, big}, {c, "new c"}}, "File too large"},
        {"a folder where a file goes", {{a, "new a"}, {b, "new b"}, {dir.file("in-the-way.png"), "c"}}, "folder"},
        {"a folder that does not exist", {{a, "new a"}, {dir.file("none/pic.qm2"), "b"}}, "No such file"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        testsupport::LogCapture log;
        std::string error;
        {
            // The 64 KiB text exceeds these 16 KiB while the short ones fit. The inner braces lift
            // the limit before the checks and the next case.
            FileSizeLimit limit(16 * 1024);
            EXPECT_FALSE(FileUtils::writeFilesTogether(k.files, &error, {false}));
        }
        EXPECT_NE(error.find(k.reason), std::string::npos) << error;
        EXPECT_TRUE(log.contains(k.reason));
        EXPECT_EQ(testsupport::readFile(a), "old a");
        EXPECT_EQ(testsupport::readFile(b), "old b");
        EXPECT_EQ(namesIn(dir.path()), (std::vector<std::string>{"in-the-way.png", "pic.qm1", "pic.qm2"}))
            << "no new file and no temporary is left";
    }
    // The same large text goes through without the limit, so the first case failed for its size
    // alone.
    ASSERT_TRUE(FileUtils::writeFilesTogether({{a, "new a"}, {b, big}, {c, ""}}));
    EXPECT_EQ(testsupport::readFile(a), "new a");
    EXPECT_EQ(testsupport::readFile(b), big);
    EXPECT_EQ(testsupport::readFile(c), "");
    // The three pictures and the folder in-the-way.png.
    EXPECT_EQ(namesIn(dir.path()).size(), 4u);
}

TEST(FileUtils, WritesNeverFollowPlantedLinksAndCleanWhatDeadWritersLeft) {
    TempDir dir;
    const std::string outside = dir.file("outside.txt");
    testsupport::writeFile(outside, "not yours");
    FileUtils::createDirectory(dir.file("out"));
    // Temporaries of a process that is gone (no process id is this large), one of them a planted link; a live
    // writer's temporary (this process) and other hidden files are left alone.
    const std::string dead = dir.file("out/.pic.qm1.999999999-0123456789abcdef.tmp");
    const std::string deadBackup = dir.file("out/.pic.qm1.999999998-0123456789abcdef.old");
    const std::string link = dir.file("out/.pic.qm1.999999997-fedcba9876543210.tmp");
    const std::string live = dir.file("out/.pic.qm1." + std::to_string(::getpid()) + "-0000000000000000.tmp");
    testsupport::writeFile(dead, "half");
    testsupport::writeFile(deadBackup, "old");
    testsupport::writeFile(live, "busy");
    testsupport::writeFile(dir.file("out/.pic.qm1.partial"), "someone else's");
    ASSERT_EQ(::symlink(outside.c_str(), link.c_str()), 0);
    // This link has no process id in its name, so it is not taken for a leftover and must still be
    // there at the end. Writing through it would change outside.txt.
    ASSERT_EQ(::symlink(outside.c_str(), dir.file("out/.pic.qm1.tmp").c_str()), 0);

    ASSERT_TRUE(FileUtils::writeFileAtomically(dir.file("out/pic.qm1"), "picture"));
    EXPECT_EQ(testsupport::readFile(dir.file("out/pic.qm1")), "picture");
    EXPECT_EQ(testsupport::readFile(outside), "not yours");
    // The three leftovers of dead processes are gone, the link among them, while its target was
    // checked above to be unchanged. The live temporary sorts first because digits come before
    // letters.
    EXPECT_EQ(namesIn(dir.file("out")),
              (std::vector<std::string>{".pic.qm1." + std::to_string(::getpid()) + "-0000000000000000.tmp",
                                        ".pic.qm1.partial", ".pic.qm1.tmp", "pic.qm1"}));
}

TEST(FileUtils, AFileTooLargeToReadWholeIsRefusedWithAReason) {
    TempDir dir;
    const std::string path = dir.file("huge.bin");
    testsupport::writeFile(path, "x");
    // Sparse: no disk space is used, only the size says what a whole read would need.
    ASSERT_EQ(::truncate(path.c_str(), static_cast<off_t>(FileUtils::kMaxReadBytes + 1)), 0);
    // The file is one byte over the limit, so this tests the boundary itself.
    testsupport::LogCapture log;
    std::string out = "old";
    EXPECT_FALSE(FileUtils::getInstance()->getContents(path, out));
    EXPECT_TRUE(log.contains("too large"));
}

TEST(FileUtils, WritablePathFollowsOverrideAndIsCreated) {
    TempDir dir;
    FileUtils files;
    files.setWritablePath(dir.file("w/deeper"));
    // The path comes back with a slash at the end, so a file name can be appended directly.
    EXPECT_EQ(files.getWritablePath(), dir.file("w/deeper/"));
    EXPECT_TRUE(files.isDirectoryExist(dir.file("w/deeper")));

    EXPECT_TRUE(FileUtils::createDirectory(dir.file("x/y/z")));
    testsupport::writeFile(dir.file("x/y/z/f"), "1");
    EXPECT_TRUE(FileUtils::renameFile(dir.file("x/y/z/f"), dir.file("x/g")));
    EXPECT_TRUE(FileUtils::removeFile(dir.file("x/g")));
    // The file is already gone, and removing nothing counts as failure.
    EXPECT_FALSE(FileUtils::removeFile(dir.file("x/g")));
    // The folders y/z are still inside x, so the removal has to be recursive.
    EXPECT_TRUE(FileUtils::removeDirectory(dir.file("x")));
    EXPECT_FALSE(files.isDirectoryExist(dir.file("x")));
}

TEST(FileUtils, WritablePathDefaultsFromTheEnvironment) {
    TempDir dir;
    // Copies the value, since a later setenv may invalidate the pointer from getenv. An unset
    // variable gives nullopt, which keeps it apart from one set to empty.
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
        // A new object for each case, so no path worked out under the previous environment can be
        // reused.
        FileUtils files;
        files.setApplicationName("pixelart");
        EXPECT_EQ(files.getWritablePath(), c.expected);
        EXPECT_TRUE(files.isDirectoryExist(c.expected));
    }
    EXPECT_FALSE(std::filesystem::exists("relative")) << "nothing is created beside the current folder";
    // A variable that was unset before is unset again, not left empty.
    for (const auto& [name, value] : {std::pair{"XDG_DATA_HOME", savedXdg}, std::pair{"HOME", savedHome}}) {
        if (value) {
            ::setenv(name, value->c_str(), 1);
        } else {
            ::unsetenv(name);
        }
    }
}

namespace {
// Changes the content of each file it reads, so a test can tell whether a read went through the
// overridden hook.
class UpperCaseFiles : public FileUtils {
protected:
    bool readFile(const std::string& fullPath, std::string& out) override {
        if (!FileUtils::readFile(fullPath, out)) {
            return false;
        }
        for (char& c : out) {
            // toupper is undefined for negative values other than EOF, so a char that may be
            // signed goes through unsigned char first.
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        }
        return true;
    }
};
}  // namespace

TEST(FileUtils, ReadHookAppliesToEveryWholeFileRead) {
    TempDir dir;
    testsupport::writeFile(dir.file("f.txt"), "abc");
    // Added to the instance that is about to be replaced. The lookups by bare name below succeed
    // only if the path is carried over, both to the new instance and back.
    FileUtils::getInstance()->addSearchPath(dir.path(), true);
    FileUtils::setInstance(std::make_unique<UpperCaseFiles>());
    EXPECT_EQ(FileUtils::getInstance()->getStringFromFile("f.txt"), "ABC") << "search paths are kept on replacement";
    // Null brings back plain reading, so the text is no longer in upper case.
    FileUtils::setInstance(nullptr);
    EXPECT_EQ(FileUtils::getInstance()->getStringFromFile("f.txt"), "abc");
}

TEST(FileUtils, WritersOnSeveralThreadsInOneFolderLeaveEachOthersFilesAlone) {
    TempDir dir;
    std::vector<std::thread> threads;
    std::atomic<int> failures{0};
    for (int t = 0; t < 4; ++t) {
        // t is copied because the loop changes it while the thread starts. The rest is captured by
        // reference and outlives the threads, which are joined below.
        threads.emplace_back([&, t] {
            for (int i = 0; i < 25; ++i) {
                const std::string stem = dir.file("pic_" + std::to_string(t));
                const std::string text = std::to_string(t) + ":" + std::to_string(i);
                // Each thread has its own file names, but all share a folder and a process id, so
                // clearing leftovers must spare the temporaries of the other threads.
                if (!FileUtils::writeFilesTogether({{stem + ".qm1", text}, {stem + ".qm2", text}}, nullptr, {false})) {
                    ++failures;
                }
            }
        });
    }
    for (std::thread& t : threads) {
        t.join();
    }
    EXPECT_EQ(failures, 0);
    // Four threads with two files each.
    EXPECT_EQ(namesIn(dir.path()).size(), 8u) << "no temporaries left";
    for (int t = 0; t < 4; ++t) {
        // The last round has i = 24, so pic_3.qm2 ends up holding "3:24".
        EXPECT_EQ(testsupport::readFile(dir.file("pic_" + std::to_string(t) + ".qm2")), std::to_string(t) + ":24");
    }
}

// Preloading threads resolve names while a content update adds its folder on the main thread.
TEST(FileUtils, NamesResolveOnAWorkerWhileTheMainThreadAddsSearchPaths) {
    testsupport::TempDir dir;
    testsupport::writeFile(dir.file("found.txt"), "x");
    engine::FileUtils files;
    files.addSearchPath(dir.path());
    std::atomic<bool> stop{false};
    std::atomic<int> misses{0};
    std::thread worker([&] {
        while (!stop) {
            // found.txt exists the whole time, so an empty result means that the lookup met the
            // list in the middle of a change.
            if (files.fullPathForFilename("found.txt").empty()) {
                ++misses;
            }
        }
    });
    for (int i = 0; i < 200; ++i) {
        // Each entry goes to the front and moves the others, the one that holds found.txt
        // included, while the worker searches.
        files.addSearchPath(dir.path() + "update" + std::to_string(i), true);
    }
    stop = true;
    worker.join();
    EXPECT_EQ(misses, 0);
    // The first folder plus 200 different ones; none was lost or merged.
    EXPECT_EQ(files.getSearchPaths().size(), 201u);
}
