#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/platform/FileUtils.h"
#include "engine/platform/Image.h"
#include "engine/platform/MainThread.h"
#include "import/ImportJob.h"
#include "model/PhotoPipeline.h"
#include "model/PixelImage.h"
#include "model/PixelMap.h"
#include "support/TestSupport.h"

namespace {

using import::ImportJob;
using import::ImportOutcome;

// A side x side photo with soft gradients and a few hard edges, so the palette reduction has work to do.
std::string writeCrop(const std::string& path, int side) {
    std::vector<uint8_t> pixels(static_cast<size_t>(side) * side * 3);
    for (int y = 0; y < side; ++y) {
        for (int x = 0; x < side; ++x) {
            uint8_t* p = &pixels[(static_cast<size_t>(y) * side + x) * 3];
            p[0] = static_cast<uint8_t>(x * 255 / side);
            p[1] = static_cast<uint8_t>(y * 255 / side);
            p[2] = static_cast<uint8_t>(((x / 97) + (y / 61)) % 2 ? 220 : 30);
        }
    }
    engine::Image image;
    EXPECT_TRUE(image.initWithRawData(side, side, engine::Image::PixelFormat::RGB888, std::move(pixels)));
    EXPECT_TRUE(image.saveToFile(path));
    return testsupport::readFile(path);
}

bool exists(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0;
}

int filesLeft(const std::string& writable, int number) {
    int n = 0;
    for (int i = 0; i < 4; ++i) {
        n += exists(ImportJob::filePath(writable, number, i >= 2, i % 2 == 1)) ? 1 : 0;
    }
    return n;
}

ImportOutcome runToEnd(ImportJob& job, const std::string& crop, int cells, int number, const std::string& writable,
                       bool cancelAtOnce = false) {
    ImportOutcome got;
    int calls = 0;
    EXPECT_TRUE(job.start(crop, cells, number, writable, [&](const ImportOutcome& o) {
        got = o;
        ++calls;
    }));
    EXPECT_FALSE(job.start(crop, cells, number, writable, {}));  // one conversion at a time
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
    const struct {
        int cells;
        int side;
    } cases[] = {{30, 780}, {50, 750}, {80, 800}};
    int number = 1;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.cells);
        const std::string crop = dir.file("crop" + std::to_string(c.cells) + ".jpg");
        const std::string bytes = writeCrop(crop, c.side);
        ImportJob job;
        const ImportOutcome out = runToEnd(job, crop, c.cells, number, dir.path());
        ASSERT_TRUE(out.ok()) << out.error;
        EXPECT_EQ(out.name, "Import/pic_" + std::to_string(number));

        model::PhotoOptions options;
        options.cells = c.cells;
        options.maxColors = 50;
        const model::PhotoResult expected =
            model::PhotoPipeline::convertEncoded(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), options);
        ASSERT_TRUE(expected.ok()) << expected.error;
        const std::string pictureText = model::PixelImage::serialize(*expected.picture);
        const std::string stateText = model::PixelMap::serialize(model::PixelMap(*expected.picture));
        for (bool untouched : {false, true}) {
            EXPECT_EQ(testsupport::readFile(ImportJob::filePath(dir.path(), number, untouched, false)), pictureText);
            EXPECT_EQ(testsupport::readFile(ImportJob::filePath(dir.path(), number, untouched, true)), stateText);
            auto picture =
                model::PixelImage::deserializeFromFile(ImportJob::filePath(dir.path(), number, untouched, false));
            ASSERT_TRUE(picture);
            EXPECT_EQ(picture->getImageWidth(), c.cells);
            EXPECT_EQ(picture->getImageHeight(), c.cells);
            EXPECT_LE(picture->getDataMap().size(), 50u);
            auto state = model::PixelMap::deserializeFromFile(ImportJob::filePath(dir.path(), number, untouched, true));
            ASSERT_TRUE(state);
            EXPECT_EQ(state->getPixelCount(), c.cells * c.cells);
            EXPECT_EQ(state->getColoredPixelCount(), 0);
            for (const auto& cell : state->getPixelStatusMap()) {
                EXPECT_EQ(cell.second.status, 0);
            }
        }
        ++number;
    }
}

TEST_F(ImportJobTest, CancelledJobLeavesNothingAndAGoneJobCleansUpAfterItself) {
    const std::string crop = dir.file("crop.jpg");
    writeCrop(crop, 750);
    {
        ImportJob job;
        const ImportOutcome out = runToEnd(job, crop, 50, 7, dir.path(), true);
        EXPECT_EQ(out.status, ImportOutcome::Status::Cancelled);
        EXPECT_EQ(filesLeft(dir.path(), 7), 0);
    }
    {
        // The owner goes while the worker runs (the overlay removed): the late outcome finds nobody and takes its
        // files back.
        auto job = std::make_unique<ImportJob>();
        ASSERT_TRUE(job->start(crop, 50, 8, dir.path(), [](const ImportOutcome&) { FAIL() << "owner is gone"; }));
        job.reset();
        for (int i = 0; i < 20000 && engine::MainThread::pending() == 0; ++i) {
            ::usleep(500);
        }
        engine::MainThread::drain();
        EXPECT_EQ(filesLeft(dir.path(), 8), 0);
    }
}

// Bad crops are refused with a message key and leave nothing behind.
TEST_F(ImportJobTest, BadCropFailsWithAMessageAndWritesNothing) {
    const std::string damaged = dir.file("damaged.jpg");
    std::string bytes = writeCrop(damaged, 750);
    const struct {
        const char* file;
        std::string content;
    } cases[] = {
        {"missing.jpg", ""},
        {"truncated.jpg", bytes.substr(0, bytes.size() / 3)},
        {"garbage.jpg", std::string(4096, 'x')},
        {"empty.jpg", std::string()},
    };
    int number = 20;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const std::string path = dir.file(c.file);
        if (std::string(c.file) != "missing.jpg") {
            ASSERT_TRUE(engine::FileUtils::writeFileAtomically(path, c.content));
        }
        testsupport::LogCapture log;
        ImportJob job;
        const ImportOutcome out = runToEnd(job, path, 50, number, dir.path());
        EXPECT_EQ(out.status, ImportOutcome::Status::Failed);
        EXPECT_EQ(out.messageKey, "import:t_failed");
        EXPECT_EQ(filesLeft(dir.path(), number), 0);
        ++number;
    }
}

// A full disk in the middle of the write: a failure with the saving message and no file of the picture left.
TEST_F(ImportJobTest, FullDiskFailsTheWriteWithoutPartialFiles) {
    const std::string crop = dir.file("crop.jpg");
    writeCrop(crop, 800);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit{};
        getrlimit(RLIMIT_FSIZE, &limit);
        limit.rlim_cur = 3000;  // the state file of 80 x 80 cells is far larger
        setrlimit(RLIMIT_FSIZE, &limit);
        const ImportOutcome out = ImportJob::run(crop, 80, 3, dir.path(), {});
        ::_exit(out.status == ImportOutcome::Status::Failed && out.messageKey == "import:t_savefail" ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(filesLeft(dir.path(), 3), 0);
}

}  // namespace
