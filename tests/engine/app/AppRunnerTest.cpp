/*
 * Runs the resource search and the data folder check against real folders in a temporary
 * directory, one table of cases for each. In the search table, each row takes away or spoils the
 * source that won before it, so the next source in the order has to decide. The data folder table
 * pairs each path with the expected result and a piece of the error text.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "engine/app/AppRunner.h"
#include "support/TestSupport.h"

namespace engine {
namespace {

namespace fs = std::filesystem;

TEST(AppRunner, ResourcesAreFoundInOnePlaceInOneOrder) {
    testsupport::TempDir dir;
    for (const char* folder : {"chosen", "env", "bin/res", "fallback"}) {
        fs::create_directories(dir.file(folder));
    }
    // Neither bin/deep nor prog is created, so the search has to work from the path alone.
    const std::string exe = dir.file("bin/deep/prog");  // the folder named "res" sits one level above
    constexpr const char* kEnv = "ENGINE_TEST_RESOURCES";
    struct Case {
        const char* name;
        std::string chosen;
        const char* env;  // null: unset
        std::string folder;
        std::string expected;
    };
    const Case cases[] = {
        {"the user's choice beats everything", dir.file("chosen"), "env", "res", dir.file("chosen")},
        {"then the environment", "", "env", "res", dir.file("env")},
        {"an environment value that is no folder is passed over", "", "missing", "res", dir.file("bin/res")},
        {"then beside the executable, up the tree", "", nullptr, "res", dir.file("bin/res")},
        {"then the fallbacks, the first that exists", "", nullptr, "nothing-here", dir.file("fallback")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The environment belongs to the whole process, so each row must set or clear the variable
        // or it would inherit the previous row's value.
        if (c.env != nullptr) {
            ::setenv(kEnv, dir.file(c.env).c_str(), 1);
        } else {
            ::unsetenv(kEnv);
        }
        AppOptions options;
        options.resourcesDir = c.chosen;
        AppIdentity id;
        id.resourcesEnvironment = kEnv;
        id.resourcesFolder = c.folder;
        // The first fallback is never created, so the search has to step over it to reach the
        // second.
        id.fallbackResourceDirs = {dir.file("no-fallback"), dir.file("fallback")};
        EXPECT_EQ(fs::path(findResourcesDir(options, id, exe)), fs::path(c.expected));
    }
    AppOptions options;
    AppIdentity nothing;  // no variable, no folder name, no fallbacks
    EXPECT_EQ(findResourcesDir(options, nothing, exe), "");
    ::unsetenv(kEnv);
}

TEST(AppRunner, TheDataFolderMustBeAFolderTheRunCanWriteIn) {
    testsupport::TempDir dir;
    testsupport::writeFile(dir.file("file"), "x");
    struct Case {
        std::string dir;
        bool ok;
        const char* message;
    };
    // The first row needs two levels made at once. "file/below" cannot be made because its parent
    // is a regular file, and /proc/self is an existing folder that takes no new files, even from
    // root.
    const Case cases[] = {
        {dir.file("new/deeper"), true, ""},           {dir.path(), true, ""},
        {dir.file("file"), false, "is not a folder"}, {dir.file("file/below"), false, "cannot make the folder"},
        {"/proc/self", false, "cannot write in"},
    };
    // Counts the entries of a folder, or gives -1 when the path is not one. The error_code
    // overload keeps a bad path from throwing.
    auto entries = [](const std::string& folder) {
        std::error_code ec;
        return fs::is_directory(folder, ec) ? std::distance(fs::directory_iterator(folder), fs::directory_iterator())
                                            : -1;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dir);
        const auto before = entries(c.dir);
        std::string error;
        EXPECT_EQ(prepareDataDir(c.dir, error), c.ok);
        // An empty message is found in any string, so this line checks nothing for the rows that
        // succeed.
        EXPECT_NE(error.find(c.message), std::string::npos) << error;
        if (c.ok) {
            // A count of -1 before means the folder was just made and must be empty; otherwise the
            // count must be unchanged.
            EXPECT_EQ(entries(c.dir), before < 0 ? 0 : before) << "the write check leaves nothing behind";
        }
    }
}

}  // namespace
}  // namespace engine
