/*
 * Exercises SettingsStore through its public calls: typed reads and writes, conversion between
 * types, damaged, empty, locked and read-only files, several threads, and the process-wide
 * instance. The fixture holds a temporary folder and the path of a store file in it. The usual
 * path is to write through one store, destroy it, then open the same path again and read back, so
 * that the values must have come from the file. The destruction matters, because a path still held
 * by one store cannot be opened by a second. Two helpers list files by prefix and run a body
 * without write permission.
 */
#include <dirent.h>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <thread>

#include "engine/platform/FileUtils.h"
#include "engine/platform/SettingsStore.h"
#include "support/TestSupport.h"

using engine::SettingsStore;
using testsupport::LogCapture;
using testsupport::TempDir;

namespace {

// Returns bare file names, in whatever order the directory lists them, so callers join a name to
// its folder before reading it. A folder that cannot be opened gives an empty list, the same
// answer as no match.
std::vector<std::string> filesStartingWith(const std::string& dir, const std::string& prefix) {
    std::vector<std::string> out;
    if (DIR* d = opendir(dir.c_str())) {
        while (dirent* e = readdir(d)) {
            std::string name = e->d_name;
            // Searching backwards from position 0 can match only at the very start, which makes
            // this a starts-with test that does not scan the rest of the name.
            if (name.rfind(prefix, 0) == 0) {
                out.push_back(name);
            }
        }
        closedir(d);
    }
    return out;
}

// Runs BODY where the folder and the file in it cannot be written. chmod stops nobody who runs as root (as the tests
// do in CI), so a root run hands the body to a forked child that has given up root for the "nobody" user; the
// folder and file stay root's and readable. The child's expectations count through its exit status.
void asReadOnlyUser(const std::string& dir, const std::string& file, const std::function<void()>& body) {
    if (::geteuid() != 0) {
        // Mode 0444 stops writes to the file, and 0555 stops new files from appearing beside it.
        // The folder keeps its read and search bits, so the file can still be opened for reading.
        ASSERT_EQ(::chmod(file.c_str(), 0444), 0);
        ASSERT_EQ(::chmod(dir.c_str(), 0555), 0);
        // A fatal assertion inside the body returns from the body alone, so the modes below are
        // still put back and the caller can write to the folder again.
        body();
        ::chmod(dir.c_str(), 0755);
        ::chmod(file.c_str(), 0644);
        return;
    }
    // Here ownership does the work of the mode bits: other users may enter the folder and read the
    // file, but write permission stays with the owner, root.
    ASSERT_EQ(::chmod(dir.c_str(), 0755), 0);
    ASSERT_EQ(::chmod(file.c_str(), 0644), 0);
    // Output still buffered at the fork would be copied into the child and printed a second time
    // when the child flushes.
    std::fflush(nullptr);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const uid_t nobody = 65534;
        // The group has to be changed first, because once the user is no longer root the process
        // may not change its group. The last check confirms that the drop took effect before the
        // body relies on it.
        if (::setgid(nobody) != 0 || ::setuid(nobody) != 0 || ::geteuid() != nobody) {
            std::fprintf(stderr, "cannot drop root for the read-only check\n");
            std::_Exit(2);
        }
        body();
        std::fflush(nullptr);
        // The child must not return into the test runner, or it would carry on with the remaining
        // tests as a second copy. _Exit skips exit handlers and need not flush stdio, hence the
        // explicit flush above. Failures recorded in the child's memory are invisible to the
        // parent, so they travel as exit status 1.
        std::_Exit(::testing::Test::HasFailure() ? 1 : 0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // The exit status has a meaning only after a normal exit, so a child ended by a signal is
    // ruled out first.
    ASSERT_TRUE(WIFEXITED(status)) << "the read-only child ended by signal";
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the read-only child failed (its output is above)";
}

class SettingsStoreTest : public ::testing::Test {
protected:
    // Fatal assertions work only in functions returning void, so a failed open is recorded here as
    // a non-fatal failure and the null pointer is still returned.
    std::unique_ptr<SettingsStore> open() {
        auto store = SettingsStore::openAt(path_);
        EXPECT_NE(store, nullptr);
        return store;
    }
    // Must stay declared before path_, whose initializer calls dir_.file(); members are
    // initialized in declaration order.
    TempDir dir_;
    std::string path_ = dir_.file("settings.sqlite");
};

TEST_F(SettingsStoreTest, AbsentKeysAnswerTheDefault) {
    auto store = open();
    EXPECT_FALSE(store->hasKey("missing"));
    EXPECT_TRUE(store->getBoolForKey("missing", true));
    EXPECT_EQ(store->getIntegerForKey("missing", 7), 7);
    EXPECT_EQ(store->getFloatForKey("missing", 1.5f), 1.5f);
    EXPECT_EQ(store->getDoubleForKey("missing", -2.25), -2.25);
    EXPECT_EQ(store->getStringForKey("missing", "dflt"), "dflt");
    // Without a default argument, an absent key reads as 0 or as the empty string.
    EXPECT_EQ(store->getIntegerForKey("missing"), 0);
    EXPECT_EQ(store->getStringForKey("missing"), "");
}

TEST_F(SettingsStoreTest, ValuesSurviveReopeningAndOverwriting) {
    // The explicit length 5 keeps the zero byte and what follows it: 'a', NUL, 'b' and a two-byte
    // UTF-8 character. Built from the literal alone, the string would end after "a" and the test
    // would miss text cut at a NUL.
    const std::string binaryText("a\0b\xc3\xa9", 5);
    {
        auto store = open();
        store->setBoolForKey("bool", true);
        store->setIntegerForKey("int", INT_MIN);
        store->setIntegerForKey("int", INT_MAX);  // overwrite keeps the last value
        store->setFloatForKey("float", 0.1f);
        store->setDoubleForKey("double", 1.0 / 3.0);
        store->setStringForKey("text", binaryText);
        store->setStringForKey("", "empty key");
        store->setStringForKey("erased", "x");
        store->deleteValueForKey("erased");
        // Deleting a key that was never stored has to pass quietly and leave the other values
        // alone.
        store->deleteValueForKey("never written");
        store->flush();
    }
    auto store = open();
    EXPECT_TRUE(store->getBoolForKey("bool"));
    EXPECT_EQ(store->getIntegerForKey("int"), INT_MAX);
    // Exact equality is intended for both floating-point reads. Neither 0.1 nor 1/3 has a finite
    // binary form, so a value shortened on its way through the file would show up here.
    EXPECT_EQ(store->getFloatForKey("float"), 0.1f);
    EXPECT_EQ(store->getDoubleForKey("double"), 1.0 / 3.0);
    EXPECT_EQ(store->getStringForKey("text"), binaryText);
    EXPECT_EQ(store->getStringForKey(""), "empty key");
    EXPECT_FALSE(store->hasKey("erased"));
    EXPECT_EQ(store->getStringForKey("erased", "gone"), "gone");
    EXPECT_TRUE(store->hasKey("bool"));
}

// Stores a value as one type and reads it back as five. All cases share the key "k", so each write
// also replaces a value that may have had another type.
TEST_F(SettingsStoreTest, ReadingAnotherTypeConverts) {
    using Setter = std::function<void(SettingsStore&)>;
    struct Case {
        const char* name;
        Setter set;
        bool asBool;
        int asInt;
        double asDouble;
        std::string asText;
    };
    // Marks a failed conversion: a row expecting -99 says that the stored text is not accepted as
    // a number and the caller's default comes back.
    const double kDefault = -99.0;
    // Rules the rows pin down: a double read as an integer drops its fraction (-2.75 gives -2) and
    // is clamped when too large (1e20 gives INT_MAX). Blanks around a number are ignored for
    // numeric reads but kept in the text. "12abc", "nan", "-Infinity" and "1e999" count as no
    // number at all, rather than as 12 or an infinity.
    const Case cases[] = {
        {"true", [](SettingsStore& s) { s.setBoolForKey("k", true); }, true, 1, 1.0, "1"},
        {"false", [](SettingsStore& s) { s.setBoolForKey("k", false); }, false, 0, 0.0, "0"},
        {"int", [](SettingsStore& s) { s.setIntegerForKey("k", -42); }, true, -42, -42.0, "-42"},
        {"double", [](SettingsStore& s) { s.setDoubleForKey("k", -2.75); }, true, -2, -2.75, "-2.75"},
        {"huge double", [](SettingsStore& s) { s.setDoubleForKey("k", 1e20); }, true, INT_MAX, 1e20, "1e+20"},
        {"number text", [](SettingsStore& s) { s.setStringForKey("k", " 12.5 "); }, true, 12, 12.5, " 12.5 "},
        {"zero text", [](SettingsStore& s) { s.setStringForKey("k", "0"); }, false, 0, 0.0, "0"},
        {"TRUE text", [](SettingsStore& s) { s.setStringForKey("k", "TRUE"); }, true, -99, kDefault, "TRUE"},
        {"no text", [](SettingsStore& s) { s.setStringForKey("k", "no"); }, false, -99, kDefault, "no"},
        {"junk text", [](SettingsStore& s) { s.setStringForKey("k", "12abc"); }, true, -99, kDefault, "12abc"},
        {"empty text", [](SettingsStore& s) { s.setStringForKey("k", ""); }, true, -99, kDefault, ""},
        {"nan text", [](SettingsStore& s) { s.setStringForKey("k", "nan"); }, true, -99, kDefault, "nan"},
        {"inf text", [](SettingsStore& s) { s.setStringForKey("k", "-Infinity"); }, true, -99, kDefault, "-Infinity"},
        {"overflowing text", [](SettingsStore& s) { s.setStringForKey("k", "1e999"); }, true, -99, kDefault, "1e999"},
    };
    auto store = open();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.set(*store);
        // The default is true, so a row that expects false can pass only if the stored value
        // itself was read as false.
        EXPECT_EQ(store->getBoolForKey("k", true), c.asBool);
        EXPECT_EQ(store->getIntegerForKey("k", -99), c.asInt);
        EXPECT_EQ(store->getDoubleForKey("k", kDefault), c.asDouble);
        // Both sides are narrowed in the same way, so 1e20 is compared as its nearest float and
        // not as the double.
        EXPECT_EQ(store->getFloatForKey("k", static_cast<float>(kDefault)), static_cast<float>(c.asDouble));
        EXPECT_EQ(store->getStringForKey("k", "dflt"), c.asText);
    }
}

TEST_F(SettingsStoreTest, DamagedFileIsSetAsideAndAFreshStoreStarts) {
    // A valid store to damage: a few pages so that truncation cuts real content.
    std::string valid;
    {
        auto store = open();
        // The values alone come to 300 x 100 = 30,000 bytes, well above the 8192 required below,
        // so cutting the file in half removes real pages.
        for (int i = 0; i < 300; ++i) {
            store->setStringForKey("key" + std::to_string(i), std::string(100, 'v'));
        }
    }
    {
        // Fold the log into the main file so it is a plain single file.
        auto store = open();
    }
    valid = testsupport::readFile(path_);
    ASSERT_GT(valid.size(), 8192u);

    // A sound database file whose settings table is laid out otherwise.
    auto foreignDatabase = [this](const char* sql) {
        // The same file name serves each call, because the bytes are read into memory and the file
        // is removed before the next call. The database is closed before reading so that the bytes
        // are those of a finished file.
        std::string file = dir_.file("foreign.sqlite");
        sqlite3* db = nullptr;
        EXPECT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
        EXPECT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
        sqlite3_close(db);
        std::string bytes = testsupport::readFile(file);
        engine::FileUtils::removeFile(file);
        return bytes;
    };

    struct Case {
        const char* name;
        std::string content;
        const char* kept = nullptr;  // for a database that opened: text its set-aside file still holds
    };
    // The first four contents break the file itself: 100 bytes is the length of an SQLite header,
    // and the garbled case overwrites the 16 bytes that identify the format while keeping the
    // length. The last three are sound databases, so they can be turned down only by looking at
    // how "settings" is defined.
    const Case cases[] = {
        {"not a database", "this is a text file, not a settings store\n"},
        {"header only", valid.substr(0, 100)},
        {"truncated", valid.substr(0, valid.size() / 2)},
        {"garbled header", std::string(16, '\xff') + valid.substr(16)},
        {"settings table without a unique key",
         foreignDatabase("CREATE TABLE settings(key TEXT, value); INSERT INTO settings VALUES('key1', 1)"),
         "CREATE TABLE settings(key TEXT, value)"},
        {"settings table with other columns", foreignDatabase("CREATE TABLE settings(name TEXT PRIMARY KEY, data)"),
         "CREATE TABLE settings(name TEXT PRIMARY KEY, data)"},
        {"settings as a view", foreignDatabase("CREATE VIEW settings AS SELECT 'key1' AS key, 1 AS value"),
         "CREATE VIEW settings"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A separate folder for each case keeps the count of set-aside files below at exactly one.
        TempDir dir;
        std::string path = dir.file("settings.sqlite");
        testsupport::writeFile(path, c.content);
        LogCapture log;
        auto store = SettingsStore::openAt(path);
        ASSERT_NE(store, nullptr);
        EXPECT_TRUE(log.contains("damaged")) << "expected a clear error line";
        EXPECT_GE(log.errorCount(), 1u);

        auto aside = filesStartingWith(dir.path(), "settings.sqlite.damaged-");
        ASSERT_EQ(aside.size(), 1u);
        if (c.kept) {
            // SQLite keeps the text of a CREATE statement in its schema table, so the definition
            // can be found by searching the raw bytes of the set-aside file.
            EXPECT_NE(testsupport::readFile(dir.file(aside[0])).find(c.kept), std::string::npos);
        } else {
            EXPECT_EQ(testsupport::readFile(dir.file(aside[0])), c.content) << "the damaged file is kept as it was";
        }

        // "key1" was present in the valid store and in two of the foreign databases, so its
        // absence shows that nothing was carried over.
        EXPECT_FALSE(store->hasKey("key1"));
        store->setIntegerForKey("fresh", 5);
        // Closing first lets the same path be opened again, which proves that the replacement
        // store was saved under the original name.
        store.reset();
        auto reopened = SettingsStore::openAt(path);
        ASSERT_NE(reopened, nullptr);
        EXPECT_EQ(reopened->getIntegerForKey("fresh"), 5);
    }
}

TEST_F(SettingsStoreTest, EmptyFileIsAFreshStoreNotDamage) {
    testsupport::writeFile(path_, "");
    LogCapture log;
    auto store = open();
    // SQLite reads a zero-length file as an empty database, so this has to pass without an error
    // line and without a set-aside copy.
    EXPECT_EQ(log.errorCount(), 0u);
    store->setBoolForKey("b", true);
    EXPECT_TRUE(store->getBoolForKey("b"));
    EXPECT_TRUE(filesStartingWith(dir_.path(), "settings.sqlite.damaged-").empty());
}

TEST_F(SettingsStoreTest, WritesFromSeveralThreads) {
    auto store = open();
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        // Four threads write 50 keys each, 200 distinct names from "t0-0" to "t3-49", and read
        // every value back at once while the others are still writing. The lambda refers to the
        // local store, so the threads must be joined before it is reset.
        threads.emplace_back([&store, t] {
            for (int i = 0; i < 50; ++i) {
                store->setIntegerForKey("t" + std::to_string(t) + "-" + std::to_string(i), i);
                EXPECT_EQ(store->getIntegerForKey("t" + std::to_string(t) + "-" + std::to_string(i)), i);
            }
        });
    }
    for (auto& thread : threads) {
        thread.join();
    }
    store.reset();
    auto reopened = open();
    for (int t = 0; t < 4; ++t) {
        // The last key of each thread stands for its whole run; the default of -1 cannot be
        // mistaken for the stored 49.
        EXPECT_EQ(reopened->getIntegerForKey("t" + std::to_string(t) + "-49", -1), 49);
    }
}

TEST_F(SettingsStoreTest, AFileHeldByAnotherStoreIsNotTakenForDamage) {
    auto holder = open();
    holder->setIntegerForKey("kept", 1);
    LogCapture log;
    // A busy file has to give null and leave everything in place. Treating it as damaged would
    // move the file away from under the store that is using it.
    EXPECT_EQ(SettingsStore::openAt(path_), nullptr);
    EXPECT_FALSE(log.contains("damaged"));
    EXPECT_TRUE(filesStartingWith(dir_.path(), "settings.sqlite.damaged-").empty());
    // The holder must still be able to write after the failed attempt by the second store.
    holder->setIntegerForKey("kept", 2);
    holder.reset();
    EXPECT_EQ(open()->getIntegerForKey("kept"), 2);
}

// A store the player cannot write (a read-only file in a read-only folder, where SQLite cannot make its journal
// files either) still opens: the saved values read back, this run's changes are seen until it ends, one error line
// says they will not be kept, and the file is left as it was.
TEST_F(SettingsStoreTest, ReadOnlyFileOpensAndSaysChangesAreNotKept) {
    {
        auto store = open();
        store->setIntegerForKey("level", 12);
        store->setStringForKey("name", "kept");
    }
    // Taken after the first store is closed, so that the comparison at the end is against the
    // finished file.
    const std::string before = testsupport::readFile(path_);
    asReadOnlyUser(dir_.path(), path_, [this] {
        LogCapture log;
        auto store = SettingsStore::openAt(path_);
        ASSERT_NE(store, nullptr) << "a read-only store must still open";
        EXPECT_TRUE(log.contains("changes will not be kept")) << "the player is told";
        EXPECT_EQ(store->getIntegerForKey("level"), 12);
        EXPECT_EQ(store->getStringForKey("name"), "kept");
        // These changes live only as long as this store object: level reads 13 until the reset,
        // and a new store reads 12 again.
        store->setIntegerForKey("level", 13);
        store->setBoolForKey("fresh", true);
        EXPECT_EQ(store->getIntegerForKey("level"), 13) << "this run sees its own changes";
        EXPECT_TRUE(store->getBoolForKey("fresh"));
        store->deleteValueForKey("name");
        EXPECT_FALSE(store->hasKey("name"));
        store.reset();
        auto again = SettingsStore::openAt(path_);
        ASSERT_NE(again, nullptr);
        EXPECT_EQ(again->getIntegerForKey("level"), 12) << "nothing reached the file";
        EXPECT_FALSE(again->hasKey("fresh"));
    });
    // Checked out here because the body may have run in a forked child; the file is what both
    // processes share. A normal open afterwards still finds level 12.
    EXPECT_EQ(testsupport::readFile(path_), before);
    EXPECT_TRUE(filesStartingWith(dir_.path(), "settings.sqlite.damaged-").empty());
    EXPECT_EQ(open()->getIntegerForKey("level"), 12);
}

TEST_F(SettingsStoreTest, ProcessWideInstance) {
    LogCapture log;
    // A missing parent folder is not created; the call answers false and logs an error.
    EXPECT_FALSE(SettingsStore::openInstanceAt(dir_.file("no/such/folder/settings.sqlite")));
    EXPECT_GE(log.errorCount(), 1u);

    ASSERT_TRUE(SettingsStore::openInstanceAt(path_));
    SettingsStore::getInstance()->setIntegerForKey("n", 3);
    SettingsStore::destroyInstance();

    // The default file lives in the writable folder.
    auto* files = engine::FileUtils::getInstance();
    // FileUtils is shared by the whole process, so the earlier path is saved and put back, or
    // later tests would be sent to this test's folder.
    std::string previous = files->getWritablePath();
    files->setWritablePath(dir_.path());
    // No path was given this time, so the instance opens its default file. Finding "n" and "m"
    // together in path_ below shows that the default name is settings.sqlite in the writable
    // folder.
    SettingsStore::getInstance()->setIntegerForKey("m", 4);
    SettingsStore::destroyInstance();
    files->setWritablePath(previous);
    auto store = open();
    EXPECT_EQ(store->getIntegerForKey("n"), 3);
    EXPECT_EQ(store->getIntegerForKey("m"), 4);
}

}  // namespace
