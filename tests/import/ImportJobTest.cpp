#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/director/Director.h"
#include "engine/platform/FileUtils.h"
#include "engine/platform/Image.h"
#include "engine/platform/MainThread.h"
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

}  // namespace

// The end of a run (the director's shutdown hooks) cancels and joins every worker: a conversion still running
// leaves nothing, and one whose files were written but whose outcome never reached the main thread takes them
// back. What the worker posted finds a cancelled job if it is ever run.
TEST(ImportJobEndTest, TheEndOfARunJoinsTheWorkersAndLeavesNoUnlistedFiles) {
    engine::MainThread::setCurrentAsMain();
    testsupport::TempDir dir;
    writePhoto(dir.file("big.png"), 3000, 2000);
    writePhoto(dir.file("small.png"), 300, 300);
    struct Case {
        const char* what;
        const char* photo;
        bool handedOver;
        int number;
    };
    for (const Case c : {Case{"converting", "big.png", false, 21}, Case{"handed over", "small.png", true, 22}}) {
        SCOPED_TRACE(c.what);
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
                ::usleep(500);
            }
            ASSERT_EQ(filesLeft(dir.path(), c.number), 5);  // the four files and the gallery image
        }
        EXPECT_EQ(ImportJob::runningWorkers(), 1);
        engine::Director::getInstance()->runShutdownHooks();
        EXPECT_EQ(ImportJob::runningWorkers(), 0);
        EXPECT_EQ(filesLeft(dir.path(), c.number), 0);
        EXPECT_EQ(calls, 0);
        engine::MainThread::drain();
        EXPECT_EQ(filesLeft(dir.path(), c.number), 0);
        ASSERT_EQ(calls, 1);
        EXPECT_EQ(got.status, ImportOutcome::Status::Cancelled);
    }
}
