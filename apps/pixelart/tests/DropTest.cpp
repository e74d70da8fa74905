// The game as a player runs it, headless, with photos dropped on its window by the script: each drop goes the way a
// real one does (the window system's drop event, the desktop host, the bridge, the main scene). What opened and
// what was kept is read back from the player's folder once the game has quit.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "engine/platform/FileUtils.h"
#include "engine/platform/Image.h"
#include "engine/platform/SettingsStore.h"
#include "support/TestSupport.h"

namespace {

using testsupport::TempDir;
using testsupport::writePhoto;

const char* const kNext = "tap 588 300\n";  // the import's next button, on both of its pages

std::string quote(const std::string& s) {
    std::string q = "'";
    for (char c : s) {
        q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    }
    return q + "'";
}

/// Runs the game headless on the script with the player's folder data/; the exit code.
int play(const TempDir& dir, const std::string& script, const std::vector<std::string>& extra = {}) {
    testsupport::writeFile(dir.file("script.txt"), script);
    std::string cmd = quote(PIXELART_EXE) + " --headless --size 384x832 --data " + quote(dir.file("data")) +
                      " --script " + quote(dir.file("script.txt"));
    for (const std::string& arg : extra) {
        cmd += " " + quote(arg);
    }
    cmd += " >" + quote(dir.file("out.txt")) + " 2>" + quote(dir.file("err.txt")) + " </dev/null";
    const int status = std::system(cmd.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

struct Kept {
    std::string imports;
    std::string works;
    int importCount = 0;
};

Kept readSettings(const TempDir& dir) {
    Kept kept;
    if (!engine::SettingsStore::openInstanceAt(dir.file("data/settings.sqlite"))) {
        ADD_FAILURE() << "no settings in the player's folder";
        return kept;
    }
    engine::SettingsStore* store = engine::SettingsStore::getInstance();
    kept.imports = store->getStringForKey("importsName", "");
    kept.works = store->getStringForKey("worksName", "");
    kept.importCount = store->getIntegerForKey("importPicCount", 0);
    engine::SettingsStore::destroyInstance();
    return kept;
}

bool has(const TempDir& dir, const std::string& file) {
    return engine::FileUtils::getInstance()->isFileExist(dir.file("data/" + file));
}

// On the gallery: the drop opens the import, a second drop during the conversion is not taken, and the new picture
// is listed and opens in the colouring screen (its thumbnail is the background save of the open picture). A drop
// while the game is still starting (the splash) is kept and opens the import once the gallery shows.
TEST(Drop, OnTheGalleryTheImportOpensAndADropDuringItsConversionIsIgnored) {
    struct Case {
        const char* when;
        const char* before;  // the wait before the drop
        const char* after;   // and after it, until the import's first page is up
    };
    for (const Case& c : {Case{"on the gallery", "3.5", "0.5"}, Case{"during the splash", "0.5", "3.5"}}) {
        SCOPED_TRACE(c.when);
        TempDir dir;
        // The conversion runs on a worker at the machine's pace: on the real clock, with a photo small enough for a
        // slow (sanitised) build, the script's waits are sure to outlast it.
        writePhoto(dir.file("my photo.png"), 1200, 900);
        writePhoto(dir.file("second.png"), 1000, 1000);
        const std::string script = std::string("wait ") + c.before + "\ndrop " + dir.file("my photo.png") + "\nwait " +
                                   c.after + "\n" + kNext + "wait 0.8\n" + kNext + "drop " + dir.file("second.png") +
                                   "\n"
                                   "wait 4\n"
                                   "background\nwait 5 frames\nforeground\nwait 5 frames\nquit\n";
        ASSERT_EQ(play(dir, script, {"--real-time"}), 0) << testsupport::readFile(dir.file("err.txt"));
        const Kept kept = readSettings(dir);
        EXPECT_EQ(kept.imports, "Import/pic_1");
        EXPECT_EQ(kept.importCount, 1);
        for (const char* file : {"pictureData/Import/pic_1.qm1", "pictureData/Import/pic_1.qm2",
                                 "importData/Import/pic_1.qm1", "importData/Import/pic_1.qm2"}) {
            EXPECT_TRUE(has(dir, file)) << file;
        }
        EXPECT_FALSE(has(dir, "pictureData/Import/pic_2.qm1"));
        EXPECT_TRUE(has(dir, "picture/Import/pic_1.png")) << "the new picture was not the open one";
    }
}

// On the colouring screen the picture is left as its back button leaves it (its thumbnail written) before the
// import opens; quitting while the conversion runs joins the worker and leaves no picture on disk or in the lists.
TEST(Drop, OnTheColouringScreenThePictureIsSavedAndQuittingMidConversionLeavesNothing) {
    TempDir dir;
    writePhoto(dir.file("photo.png"), 4000, 3000);
    const std::string script =
        "wait 4.5\n"
        "drop " +
        dir.file("photo.png") + "\nwait 0.5\n" + kNext + "wait 0.8\n" + kNext + "quit\n";
    ASSERT_EQ(play(dir, script, {"--picture", "Animals/pic_01"}), 0) << testsupport::readFile(dir.file("err.txt"));
    EXPECT_TRUE(has(dir, "picture/Animals/pic_01.png"));
    const Kept kept = readSettings(dir);
    EXPECT_EQ(kept.imports, "");
    EXPECT_LE(kept.importCount, 1);
    for (const char* folder : {"pictureData/Import/", "importData/Import/"}) {
        for (const char* file : {"pic_1.qm1", "pic_1.qm2"}) {
            EXPECT_FALSE(has(dir, std::string(folder) + file)) << folder << file;
        }
    }
}

}  // namespace
