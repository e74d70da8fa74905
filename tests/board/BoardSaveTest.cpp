/*
 * Tests saving the colouring state, by a direct call and through the autosaver, on small boards in
 * the fixture's own folder. Cells are coloured by simulated taps, and the results are read back
 * from disk and from the settings lists. The autosaver gets its time as an argument of tick(), so
 * seconds of play pass without waiting and the exact moment of a write can be checked.
 */
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>
#include <filesystem>

#include "BoardTestSupport.h"
#include "board/AutoSaver.h"

using board::AutoSaver;
using board::BoardChanges;
using board::BoardState;
using boardtest::centre;
using boardtest::Drawing;
using boardtest::makeBoard;

namespace {

class BoardSaveTest : public boardtest::BoardTest {
protected:
    // Taps the cell with its own number.
    static void colour(BoardState& state, int x, int y) {
        // Collects what the tap changed and is then dropped, since these tests look at the state
        // and the files.
        BoardChanges changes;
        state.updateTutorialLayerByPenIndex(state.getNumber(state.cellIndexAt(x, y)), changes);
        state.beginTouch();
        state.coloringBlockByWorldPos(centre(x, y), false, changes);
    }
    // Builds a new map from the file, so a comparison cannot pass on what is only in memory. Null
    // when the file cannot be read.
    std::unique_ptr<model::PixelMap> reload(const std::string& name) {
        return model::PixelMap::deserializeFromFile(writable("pictureData/" + name + ".qm2"));
    }
};

const Drawing kDrawing{{"AAB", "ABB"}};

TEST_F(BoardSaveTest, SavingWritesTheStateAndPutsTheNameFirstOnlyWhenSomethingIsColoured) {
    settings()->setStringForKey("worksName", "Cat/pic_01");
    settings()->setStringForKey("importsName", "Import/pic_2");
    struct Case {
        const char* name;
        const char* listKey;
        bool colourOne;
        const char* works;
        const char* imports;
    };
    // The rows build on each other, because the settings carry over. An uncoloured shipped picture
    // is saved but not listed, an uncoloured import goes to the front of its list, and one
    // coloured cell puts a shipped picture in front of "Cat/pic_01".
    const Case cases[] = {
        {"Fashion/pic_03", "worksName", false, "Cat/pic_01", "Import/pic_2"},
        {"Import/pic_1", "importsName", false, "Cat/pic_01", "Import/pic_1:Import/pic_2"},
        {"Fashion/pic_04", "worksName", true, "Fashion/pic_04:Cat/pic_01", "Import/pic_1:Import/pic_2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto state = makeBoard(kDrawing);
        ASSERT_TRUE(state);
        if (c.colourOne) {
            colour(*state, 0, 0);
        }
        EXPECT_TRUE(state->saveColorStateToFile(c.name, c.listKey));
        auto saved = reload(c.name);
        ASSERT_TRUE(saved);
        EXPECT_EQ(model::PixelMap::serialize(*saved), model::PixelMap::serialize(state->getMap()));
        EXPECT_EQ(settings()->getStringForKey("worksName"), c.works);
        EXPECT_EQ(settings()->getStringForKey("importsName"), c.imports);
        EXPECT_FALSE(saves()->getWorkDoneForKey(c.name));
        // Equal revisions mean that nothing is left to save.
        EXPECT_EQ(state->getSavedRevision(), state->getRevision());
    }

    // The name saved without colour in the first row is used again, now with all six cells
    // coloured: it enters the list at the front and is marked as done.
    auto done = makeBoard(kDrawing);
    ASSERT_TRUE(done);
    for (int y = 0; y < 2; ++y) {
        for (int x = 0; x < 3; ++x) {
            colour(*done, x, y);
        }
    }
    ASSERT_TRUE(done->getMap().isAllTinteled());
    EXPECT_TRUE(done->saveColorStateToFile("Fashion/pic_03", "worksName"));
    EXPECT_TRUE(saves()->getWorkDoneForKey("Fashion/pic_03"));
    EXPECT_EQ(settings()->getStringForKey("worksName"), "Fashion/pic_03:Fashion/pic_04:Cat/pic_01");
}

TEST_F(BoardSaveTest, AFailedSaveOrAnUnsafeNameChangesNoList) {
    auto state = makeBoard(kDrawing);
    ASSERT_TRUE(state);
    colour(*state, 0, 0);
    // A file where the category folder should be: nothing can be written below it.
    testsupport::writeFile(writable("pictureData"), "in the way");
    // The first name is well formed and fails only because of the blocking file. The others climb
    // out of the folder, are absolute or are empty.
    for (const char* name : {"Fashion/pic_03", "../outside", "/abs/pic_1", "Fashion/../../x", ""}) {
        SCOPED_TRACE(name);
        testsupport::LogCapture log;
        EXPECT_FALSE(state->saveColorStateToFile(name, "worksName"));
        EXPECT_GE(log.errorCount(), 1u);
    }
    // The default tells a key that was never written from one holding an empty string.
    EXPECT_EQ(settings()->getStringForKey("worksName", "<unset>"), "<unset>");
    EXPECT_FALSE(std::filesystem::exists(dir_.file("outside.qm2")));
    // The failed saves leave the revision unsaved, so the change still counts as pending.
    EXPECT_NE(state->getSavedRevision(), state->getRevision());
}

TEST_F(BoardSaveTest, TheAutosaveWaitsForAQuietFrameAndNeverWritesTwiceInTwoSeconds) {
    auto state = makeBoard(kDrawing);
    ASSERT_TRUE(state);
    AutoSaver saver(*state, "Fashion/pic_03", "worksName");
    const double frame = 1.0 / 60.0;
    EXPECT_FALSE(saver.tick(0.0)) << "nothing to save";
    colour(*state, 0, 0);
    // This tick is the first to see the new cell, so it waits; the next one finds no further
    // change and writes.
    EXPECT_FALSE(saver.tick(frame)) << "not on the frame a cell is coloured";
    EXPECT_TRUE(saver.tick(2 * frame));
    EXPECT_EQ(reload("Fashion/pic_03")->getColoredPixelCount(), 1);
    EXPECT_EQ(settings()->getStringForKey("worksName"), "Fashion/pic_03");
    EXPECT_FALSE(saver.hasUnsavedChanges());

    // The next change waits until two seconds after that write.
    colour(*state, 1, 1);
    double now = 3 * frame;
    int writes = 0;
    double firstWrite = -1;
    for (; now < 3.0; now += frame) {
        if (saver.tick(now)) {
            ++writes;
            firstWrite = now;
        }
    }
    EXPECT_EQ(writes, 1);
    // The first write was at 2/60 s, so the next is due at about 2.033 s. The upper bound allows
    // one more frame, and 1e-9 absorbs the rounding of the summed frame times.
    EXPECT_GE(firstWrite, 2 * frame + 2.0 - 1e-9);
    EXPECT_LE(firstWrite, 3 * frame + 2.0 + 1e-9);
    EXPECT_EQ(reload("Fashion/pic_03")->getColoredPixelCount(), 2);
}

TEST_F(BoardSaveTest, ContinuousColouringIsStillSavedWithinTwoSeconds) {
    Drawing drawing;
    // 900 cells are enough for a new one on each of the roughly 600 frames; running out would
    // create the quiet frames this test must not have.
    drawing.rows.assign(30, std::string(30, 'A'));
    auto state = makeBoard(drawing);
    ASSERT_TRUE(state);
    AutoSaver saver(*state, "Fashion/pic_03", "worksName");
    const double frame = 1.0 / 60.0;
    // Far enough back that the first write passes the check of the gap.
    double lastWrite = -100;
    double oldestUnsaved = -1;
    int cell = 0;
    int writes = 0;
    for (double now = 0; now < 10.0; now += frame) {
        colour(*state, cell % 30, cell / 30);  // a cell on every frame
        ++cell;
        // Set only by the first change after a write, so it measures the longest wait among the
        // unsaved cells.
        if (oldestUnsaved < 0) {
            oldestUnsaved = now;
        }
        if (saver.tick(now)) {
            ++writes;
            EXPECT_GE(now - lastWrite, 2.0 - 1e-9) << "written again too soon at " << now;
            EXPECT_LE(now - oldestUnsaved, 2.0 + 1e-9) << "a change waited too long at " << now;
            lastWrite = now;
            oldestUnsaved = -1;
            // The cell coloured on this same frame is already in the file, because colouring comes
            // before the tick.
            EXPECT_EQ(reload("Fashion/pic_03")->getColoredPixelCount(), cell);
        }
    }
    // Writes near 2, 4, 6 and 8 s make four; the fifth leaves room for an earlier start or for
    // rounding at the end.
    EXPECT_GE(writes, 4);
    EXPECT_LE(writes, 5);
}

TEST_F(BoardSaveTest, AFailingAutosaveKeepsThePreviousFileAndSaysSoOnce) {
    auto state = makeBoard(kDrawing);
    ASSERT_TRUE(state);
    AutoSaver saver(*state, "Fashion/pic_03", "worksName");
    colour(*state, 0, 0);
    // This tick only notices the change, so its result is not checked; the one at 0.1 has to
    // write.
    saver.tick(0.0);
    ASSERT_TRUE(saver.tick(0.1));
    const std::string path = writable("pictureData/Fashion/pic_03.qm2");
    const std::string before = testsupport::readFile(path);

    // A file-size limit fails every write (also for root) and leaves what is on disk alone.
    rlimit old{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    // Writing past the limit raises SIGXFSZ, which ends the process by default. Ignored, it lets
    // the write fail with an error the saver can handle.
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit tiny = old;
    // Only the soft limit is lowered. The hard limit stays, so the old value can be restored
    // without special rights.
    tiny.rlim_cur = 16;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &tiny), 0);
    colour(*state, 1, 1);
    testsupport::LogCapture log;
    double now = 0.2;
    // Almost ten seconds of ticks leave time for several attempts, yet a single error line is
    // expected.
    for (; now < 10.0; now += 1.0 / 60.0) {
        saver.tick(now);
    }
    EXPECT_TRUE(saver.isFailing());
    EXPECT_EQ(log.errorCount(), 1u);
    EXPECT_TRUE(log.contains("cannot save the colouring of Fashion/pic_03"));
    // The checks above are EXPECTs, which carry on after a failure, so the limit and the handler
    // of the whole process are restored in either case.
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, previousHandler);
    EXPECT_EQ(testsupport::readFile(path), before);

    // Time goes on from the failing phase, and 2.1 s is just over the save interval, so a new
    // attempt falls within the loop.
    for (const double end = now + 2.1; now < end; now += 1.0 / 60.0) {
        saver.tick(now);
    }
    EXPECT_FALSE(saver.isFailing());
    EXPECT_FALSE(saver.hasUnsavedChanges());
    EXPECT_EQ(reload("Fashion/pic_03")->getColoredPixelCount(), 2);
    EXPECT_TRUE(log.contains("saved again"));
    // The recovery is logged, but not as an error.
    EXPECT_EQ(log.errorCount(), 1u);
}

TEST_F(BoardSaveTest, ASaveOnCloseCountsAsSavedForTheAutosave) {
    auto state = makeBoard(kDrawing);
    ASSERT_TRUE(state);
    AutoSaver saver(*state, "Import/pic_1", "importsName");
    colour(*state, 0, 0);
    EXPECT_TRUE(state->saveColorStateToFile("Import/pic_1", "importsName"));
    // The save went past the autosaver, which still sees it because the board itself keeps the
    // saved revision.
    EXPECT_FALSE(saver.hasUnsavedChanges());
    // Ten ticks up to 4.5 s pass the two-second interval twice, so a write that was merely delayed
    // would show.
    for (double now = 0; now < 5.0; now += 0.5) {
        EXPECT_FALSE(saver.tick(now));
    }
}

}  // namespace
