#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/director/Director.h"
#include "engine/director/Scheduler.h"
#include "engine/platform/Background.h"
#include "engine/platform/FileUtils.h"
#include "engine/platform/Image.h"
#include "engine/platform/MainThread.h"
#include "engine/platform/SettingsStore.h"
#include "import/ImportJob.h"
#include "model/GalleryImage.h"
#include "model/PhotoPipeline.h"
#include "model/PixelImage.h"
#include "model/PixelMap.h"
#include "support/TestSupport.h"

namespace {

using import::ImportJob;
using import::ImportOutcome;

using testsupport::writePhoto;

bool exists(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0;
}

/// How many of the import's five files (picture and state, working and untouched, and the gallery image) exist.
int filesLeft(const std::string& writable, int number) {
    int n = 0;
    for (int i = 0; i < 4; ++i) {
        n += exists(ImportJob::filePath(writable, number, i >= 2, i % 2 == 1)) ? 1 : 0;
    }
    return n + (exists(ImportJob::thumbnailPath(writable, number)) ? 1 : 0);
}

std::shared_ptr<const engine::Image> decode(const std::string& path) {
    auto image = std::make_shared<engine::Image>();
    EXPECT_TRUE(image->initWithImageFile(path));
    return image;
}

model::PixelRect whole(const engine::Image& image) {
    return {0, 0, image.getWidth(), image.getHeight()};
}

ImportOutcome runToEnd(ImportJob& job, std::shared_ptr<const engine::Image> photo, const model::PhotoOptions& options,
                       int number, const std::string& writable, bool cancelAtOnce = false) {
    ImportOutcome got;
    int calls = 0;
    EXPECT_TRUE(job.start(photo, options, number, writable, [&](const ImportOutcome& o) {
        got = o;
        ++calls;
    }));
    EXPECT_FALSE(job.start(photo, options, number, writable, {}));  // one conversion at a time
    if (cancelAtOnce) {
        job.cancel();
    }
    for (int i = 0; i < 20000 && calls == 0; ++i) {
        engine::MainThread::drain();
        ::usleep(500);
    }
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(job.isRunning());
    return got;
}

class ImportJobTest : public ::testing::Test {
protected:
    void SetUp() override { engine::MainThread::setCurrentAsMain(); }
    testsupport::TempDir dir;
};

// The conversion on the worker gives exactly the library's picture of the same crop, for the smallest, the default
// and the largest grid, in both copies; the state files are fresh (nothing painted).
TEST_F(ImportJobTest, WritesTheLibrarysPictureAndAFreshStateTwice) {
    writePhoto(dir.file("photo.png"), 1200, 900);
    const auto photo = decode(dir.file("photo.png"));
    const struct {
        int cells;
        model::PixelRect crop;
    } cases[] = {{30, {0, 0, 900, 900}}, {50, {150, 0, 900, 900}}, {80, {300, 0, 900, 900}}};
    int number = 1;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.cells);
        const model::PhotoOptions options = ImportJob::options(c.crop, c.cells);
        ImportJob job;
        const ImportOutcome out = runToEnd(job, photo, options, number, dir.path());
        ASSERT_TRUE(out.ok()) << out.error;
        EXPECT_EQ(out.name, "Import/pic_" + std::to_string(number));

        const model::PhotoResult expected = model::PhotoPipeline::convert(*photo, options);
        ASSERT_TRUE(expected.ok()) << expected.error;
        const std::string pictureText = model::PixelImage::serialize(*expected.picture);
        const std::string stateText = model::PixelMap::serialize(model::PixelMap(*expected.picture));
        for (bool untouched : {false, true}) {
            const std::string picturePath = ImportJob::filePath(dir.path(), number, untouched, false);
            const std::string statePath = ImportJob::filePath(dir.path(), number, untouched, true);
            EXPECT_EQ(testsupport::readFile(picturePath), pictureText);
            EXPECT_EQ(testsupport::readFile(statePath), stateText);
            auto picture = model::PixelImage::deserializeFromFile(picturePath);
            ASSERT_TRUE(picture);
            EXPECT_EQ(picture->getImageWidth(), c.cells);
            EXPECT_EQ(picture->getImageHeight(), c.cells);
            EXPECT_LE(picture->getDataMap().size(), 50u);
            auto state = model::PixelMap::deserializeFromFile(statePath);
            ASSERT_TRUE(state);
            EXPECT_EQ(state->getPixelCount(), c.cells * c.cells);
            EXPECT_EQ(state->getColoredPixelCount(), 0);
            for (const auto& cell : state->getPixelStatusMap()) {
                EXPECT_EQ(cell.second.status, 0);
            }
        }
        // The grey gallery image comes with it: whole cells of the picture's size, opaque where there are cells.
        engine::Image thumbnail;
        ASSERT_TRUE(thumbnail.initWithImageFile(ImportJob::thumbnailPath(dir.path(), number))) << thumbnail.lastError();
        const int side = model::galleryCellPixels(*expected.picture) * c.cells;
        EXPECT_EQ(thumbnail.getWidth(), side);
        EXPECT_EQ(thumbnail.getHeight(), side);
        ++number;
    }
}

TEST_F(ImportJobTest, CancelledJobLeavesNothingAndAGoneJobCleansUpAfterItself) {
    writePhoto(dir.file("photo.png"), 800, 800);
    const auto photo = decode(dir.file("photo.png"));
    const model::PhotoOptions options = ImportJob::options(whole(*photo), 50);
    {
        ImportJob job;
        const ImportOutcome out = runToEnd(job, photo, options, 7, dir.path(), true);
        EXPECT_EQ(out.status, ImportOutcome::Status::Cancelled);
        EXPECT_EQ(filesLeft(dir.path(), 7), 0);
    }
    {
        // The owner goes while the worker runs (the overlay removed): the late outcome finds nobody and takes its
        // files back.
        auto job = std::make_unique<ImportJob>();
        ASSERT_TRUE(job->start(photo, options, 8, dir.path(), [](const ImportOutcome&) { FAIL() << "owner is gone"; }));
        job.reset();
        for (int i = 0; i < 20000 && engine::MainThread::pending() == 0; ++i) {
            ::usleep(500);
        }
        engine::MainThread::drain();
        EXPECT_EQ(filesLeft(dir.path(), 8), 0);
    }
}

// A crop the photo does not have is refused with a message and leaves nothing behind.
TEST_F(ImportJobTest, ACropOutsideThePhotoFailsWithAMessage) {
    writePhoto(dir.file("photo.png"), 800, 600);
    const auto photo = decode(dir.file("photo.png"));
    testsupport::LogCapture log;
    ImportJob job;
    const ImportOutcome out = runToEnd(job, photo, ImportJob::options({300, 0, 600, 600}, 50), 20, dir.path());
    EXPECT_EQ(out.status, ImportOutcome::Status::Failed);
    EXPECT_EQ(out.messageKey, "import:t_failed");
    EXPECT_EQ(filesLeft(dir.path(), 20), 0);
}

// A full disk in the middle of the write: a failure with the saving message and no file of the picture left.
TEST_F(ImportJobTest, FullDiskFailsTheWriteWithoutPartialFiles) {
    writePhoto(dir.file("photo.png"), 800, 800);
    const auto photo = decode(dir.file("photo.png"));
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit{};
        getrlimit(RLIMIT_FSIZE, &limit);
        limit.rlim_cur = 3000;  // the state file of 80 x 80 cells is far larger
        setrlimit(RLIMIT_FSIZE, &limit);
        const ImportOutcome out = ImportJob::run(*photo, ImportJob::options(whole(*photo), 80), 3, dir.path(), {});
        ::_exit(out.status == ImportOutcome::Status::Failed && out.messageKey == "import:t_savefail" ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(filesLeft(dir.path(), 3), 0);
}

// Without threads (a page built without them) the same work runs as steps of a Background task on the main thread.
class ImportJobStepsTest : public ImportJobTest {
protected:
    void SetUp() override {
        ImportJobTest::SetUp();
        engine::Background::setThreadsAllowed(false);
    }
    void TearDown() override {
        engine::Background::runAll();
        engine::Background::setBudgetMs(engine::Background::kDefaultBudgetMs);
        engine::Background::setThreadsAllowed(true);
    }

    // Runs one step at a time, the main-thread queue drained after each, until done(); the steps run.
    static int stepUntil(const std::function<bool()>& done) {
        engine::Background::setBudgetMs(0);  // a single step per call
        int steps = 0;
        while (!done()) {
            const int ran = engine::Background::runSteps();
            if (ran == 0 && engine::MainThread::pending() == 0) {
                break;
            }
            steps += ran;
            engine::MainThread::drain();
        }
        return steps;
    }
};

// The steps write exactly the thread's five files, one short piece at a time, and the outcome arrives as the
// thread's does: through the run-on-main-thread queue, once.
TEST_F(ImportJobStepsTest, TheStepsWriteWhatTheThreadWrites) {
    writePhoto(dir.file("photo.png"), 1200, 900);
    const auto photo = decode(dir.file("photo.png"));
    const model::PhotoOptions options = ImportJob::options({150, 0, 900, 900}, 80);
    engine::Background::setThreadsAllowed(true);
    {
        ImportJob job;
        const ImportOutcome out = runToEnd(job, photo, options, 1, dir.path());
        ASSERT_TRUE(out.ok()) << out.error;
    }
    engine::Background::setThreadsAllowed(false);

    ImportJob job;
    ImportOutcome got;
    int calls = 0;
    ASSERT_TRUE(job.start(photo, options, 2, dir.path(), [&](const ImportOutcome& o) {
        got = o;
        ++calls;
    }));
    EXPECT_FALSE(job.start(photo, options, 2, dir.path(), {}));  // one conversion at a time
    EXPECT_EQ(ImportJob::runningWorkers(), 1);
    EXPECT_EQ(engine::Background::pendingTasks(), 1);
    engine::MainThread::drain();
    EXPECT_EQ(calls, 0) << "nothing runs until the steps do";
    const int steps = stepUntil([&] { return calls > 0; });
    ASSERT_EQ(calls, 1);
    ASSERT_TRUE(got.ok()) << got.error;
    EXPECT_GE(steps, 12) << "the conversion alone is many steps";
    EXPECT_EQ(got.importNumber, 2);
    EXPECT_EQ(got.name, "Import/pic_2");
    EXPECT_EQ(got.width, 80);
    EXPECT_EQ(got.height, 80);
    EXPECT_FALSE(job.isRunning());
    EXPECT_EQ(ImportJob::runningWorkers(), 0);
    EXPECT_EQ(engine::Background::pendingTasks(), 0);
    for (int i = 0; i < 4; ++i) {
        const std::string mine = testsupport::readFile(ImportJob::filePath(dir.path(), 2, i >= 2, i % 2 == 1));
        EXPECT_FALSE(mine.empty());
        EXPECT_EQ(mine, testsupport::readFile(ImportJob::filePath(dir.path(), 1, i >= 2, i % 2 == 1))) << i;
    }
    EXPECT_EQ(testsupport::readFile(ImportJob::thumbnailPath(dir.path(), 2)),
              testsupport::readFile(ImportJob::thumbnailPath(dir.path(), 1)));
}

// Background::runAll and the frame (the scheduler's update) both bring the outcome; the first step takes the
// import number.
TEST_F(ImportJobStepsTest, TheOutcomeArrivesThroughRunAllAndThroughTheFrame) {
    ASSERT_TRUE(engine::SettingsStore::openInstanceAt(dir.file("settings.sqlite")));
    ASSERT_TRUE(engine::SettingsStore::getInstance()->setIntegerForKey(ImportJob::kCountKey, 40));
    writePhoto(dir.file("photo.png"), 400, 300);
    const auto photo = decode(dir.file("photo.png"));
    const model::PhotoOptions options = ImportJob::options({50, 0, 300, 300}, 50);
    for (const bool frames : {false, true}) {
        SCOPED_TRACE(frames ? "frames" : "runAll");
        ImportJob job;
        ImportOutcome got;
        int calls = 0;
        ASSERT_TRUE(job.start(photo, options, dir.path(), [&](const ImportOutcome& o) {
            got = o;
            ++calls;
        }));
        if (frames) {
            engine::Scheduler& scheduler = engine::Director::getInstance()->getScheduler();
            for (int frame = 0; frame < 1000 && calls == 0; ++frame) {
                scheduler.update(1.0f / 60);
            }
        } else {
            engine::Background::runAll();
        }
        ASSERT_EQ(calls, 1);
        ASSERT_TRUE(got.ok()) << got.error;
        const int number = frames ? 42 : 41;
        EXPECT_EQ(got.importNumber, number);
        EXPECT_EQ(engine::SettingsStore::getInstance()->getIntegerForKey(ImportJob::kCountKey, 0), number);
        EXPECT_EQ(filesLeft(dir.path(), number), 5);
        EXPECT_EQ(ImportJob::runningWorkers(), 0);
    }
}

// A cancel between any two steps, or the job going, leaves no file: before the first step, in the conversion, and
// after the write with the outcome not yet delivered.
TEST_F(ImportJobStepsTest, ACancelOrAGoneJobBetweenStepsLeavesNothing) {
    writePhoto(dir.file("photo.png"), 800, 800);
    const auto photo = decode(dir.file("photo.png"));
    const model::PhotoOptions options = ImportJob::options(whole(*photo), 50);
    constexpr int kUntilWritten = -1;
    const struct {
        const char* what;
        int stepsFirst;
        bool jobGoes;
    } cases[] = {
        // clang-format off
        {"cancelled before the first step", 0, false},
        {"cancelled in the conversion", 4, false},
        {"cancelled after the write", kUntilWritten, false},
        {"gone in the conversion", 4, true},
        {"gone after the write", kUntilWritten, true},
        // clang-format on
    };
    int number = 30;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto job = std::make_unique<ImportJob>();
        ImportOutcome got;
        int calls = 0;
        ASSERT_TRUE(job->start(photo, options, number, dir.path(), [&](const ImportOutcome& o) {
            got = o;
            ++calls;
        }));
        engine::Background::setBudgetMs(0);
        if (c.stepsFirst == kUntilWritten) {
            for (int i = 0; i < 10000 && engine::MainThread::pending() == 0; ++i) {
                engine::Background::runSteps();
            }
            ASSERT_EQ(filesLeft(dir.path(), number), 5);
        } else {
            for (int i = 0; i < c.stepsFirst; ++i) {
                engine::Background::runSteps();
            }
        }
        EXPECT_EQ(calls, 0);
        if (c.jobGoes) {
            job.reset();
        } else {
            job->cancel();
        }
        engine::Background::runSteps();
        EXPECT_EQ(engine::Background::pendingTasks(), 0) << "the next step ends it";
        engine::Background::runAll();
        engine::MainThread::drain();  // the outcome posted by that step
        EXPECT_EQ(filesLeft(dir.path(), number), 0);
        EXPECT_EQ(ImportJob::runningWorkers(), 0);
        EXPECT_EQ(engine::Background::pendingTasks(), 0);
        if (c.jobGoes) {
            EXPECT_EQ(calls, 0);
        } else {
            EXPECT_EQ(calls, 1);
            EXPECT_EQ(got.status, ImportOutcome::Status::Cancelled);
            EXPECT_FALSE(job->isRunning());
        }
        ++number;
    }
}

}  // namespace

// The end of a run (the director's shutdown hooks) cancels and joins every worker: a conversion still running
// leaves nothing, and one whose files were written but whose outcome never reached the main thread takes them
// back. What the worker posted finds a cancelled job if it is ever run.
// Without threads the same holds for the tasks: the end of a run finishes them, cancelled.
TEST(ImportJobEndTest, TheEndOfARunJoinsTheWorkersAndLeavesNoUnlistedFiles) {
    engine::MainThread::setCurrentAsMain();
    struct ThreadsBack {
        ~ThreadsBack() { engine::Background::setThreadsAllowed(true); }
    } threadsBack;
    testsupport::TempDir dir;
    writePhoto(dir.file("big.png"), 3000, 2000);
    writePhoto(dir.file("small.png"), 300, 300);
    struct Case {
        const char* what;
        const char* photo;
        bool handedOver;
        bool threads;
        int number;
    };
    for (const Case c :
         {Case{"converting", "big.png", false, true, 21}, Case{"handed over", "small.png", true, true, 22},
          Case{"converting in steps", "big.png", false, false, 23},
          Case{"handed over in steps", "small.png", true, false, 24}}) {
        SCOPED_TRACE(c.what);
        engine::Background::setThreadsAllowed(c.threads);
        const auto photo = decode(dir.file(c.photo));
        ImportJob job;
        int calls = 0;
        ImportOutcome got;
        ASSERT_TRUE(
            job.start(photo, ImportJob::options(whole(*photo), 80), c.number, dir.path(), [&](const ImportOutcome& o) {
                got = o;
                ++calls;
            }));
        if (c.handedOver) {
            for (int i = 0; i < 20000 && engine::MainThread::pending() == 0; ++i) {
                if (engine::Background::runSteps() == 0) {
                    ::usleep(500);
                }
            }
            ASSERT_EQ(filesLeft(dir.path(), c.number), 5);  // the four files and the gallery image
        }
        EXPECT_EQ(ImportJob::runningWorkers(), 1);
        engine::Director::getInstance()->runShutdownHooks();
        EXPECT_EQ(ImportJob::runningWorkers(), 0);
        EXPECT_EQ(filesLeft(dir.path(), c.number), 0);
        EXPECT_EQ(calls, 0);
        engine::MainThread::drain();
        engine::Background::runAll();  // a finished task's turn comes and goes
        EXPECT_EQ(engine::Background::pendingTasks(), 0);
        EXPECT_EQ(filesLeft(dir.path(), c.number), 0);
        ASSERT_EQ(calls, 1);
        EXPECT_EQ(got.status, ImportOutcome::Status::Cancelled);
    }
}
