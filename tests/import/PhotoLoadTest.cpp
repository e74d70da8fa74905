// A picked photo decodes off the frame, on a worker or in main-thread steps, and answers as the decode in one call
// does: the same photo, the same message keys, and nothing once the load is gone.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/platform/Background.h"
#include "engine/platform/FileUtils.h"
#include "engine/platform/Image.h"
#include "engine/platform/MainThread.h"
#include "import/ImportLayer.h"
#include "import/PhotoLoad.h"
#include "support/TestSupport.h"

namespace {

using import::ImportLayer;
using import::PhotoLoad;

// What a load's callback delivered. The count tells silence from an empty answer, and one answer
// from a repeated one.
struct Answer {
    int calls = 0;
    std::string problem;
    std::shared_ptr<engine::Image> photo;
};

// The parameter says whether background threads are allowed: with true the decode may use a
// worker, with false it advances only through runSteps or runAll.
class PhotoLoadTest : public testing::TestWithParam<bool> {
protected:
    // Drains the main-thread queue first, so that a call queued by an earlier test cannot run
    // inside this one.
    void SetUp() override {
        engine::MainThread::setCurrentAsMain();
        engine::MainThread::drain();
        engine::Background::setThreadsAllowed(GetParam());
    }
    // Finishes the background tasks before draining, since a finishing task may queue a
    // main-thread call. Allowing threads again comes last, so the leftover work still runs in the
    // mode of the test.
    void TearDown() override {
        engine::Background::runAll();
        engine::MainThread::drain();
        engine::Background::setThreadsAllowed(true);
    }
    // The callback holds a reference to the answer, so the answer has to outlive every call the
    // load can still make.
    std::unique_ptr<PhotoLoad> start(const std::string& path, Answer& answer) {
        return std::make_unique<PhotoLoad>(path,
                                           [&answer](const std::string& problem, std::shared_ptr<engine::Image> photo) {
                                               ++answer.calls;
                                               answer.problem = problem;
                                               answer.photo = std::move(photo);
                                           });
    }
    // Frames as the game runs them: the main-thread queue, then the steps. Returns the steps run.
    static int waitFor(const PhotoLoad& load) {
        int steps = 0;
        // The bound keeps a stuck load from hanging the test: 5000 rounds with a 200 microsecond
        // sleep give it at least a second, after which the caller's checks fail.
        for (int i = 0; i < 5000 && !load.isDone(); ++i) {
            engine::MainThread::drain();
            steps += engine::Background::runSteps();
            if (!load.isDone()) {
                ::usleep(200);
            }
        }
        return steps;
    }

    testsupport::TempDir dir;
};

TEST_P(PhotoLoadTest, AnswersWithThePhotoADecodeInOneCallGives) {
    testsupport::writePhoto(dir.file("photo.png"), 1000, 800);
    testsupport::writePhoto(dir.file("photo.jpg"), 640, 960);
    for (const char* name : {"photo.png", "photo.jpg"}) {
        SCOPED_TRACE(name);
        std::shared_ptr<engine::Image> whole;
        ASSERT_EQ(ImportLayer::loadPhoto(dir.file(name), whole), "");
        Answer answer;
        auto load = start(dir.file(name), answer);
        EXPECT_EQ(answer.calls, 0) << "never from inside the constructor";
        const int steps = waitFor(*load);
        ASSERT_EQ(answer.calls, 1);
        EXPECT_EQ(answer.problem, "");
        ASSERT_NE(answer.photo, nullptr);
        ASSERT_EQ(answer.photo->getWidth(), whole->getWidth());
        // Fatal on a mismatch, because the memcmp below reads whole's length from both buffers.
        ASSERT_EQ(answer.photo->getDataLen(), whole->getDataLen());
        EXPECT_EQ(0, std::memcmp(answer.photo->getData(), whole->getData(), whole->getDataLen()));
        // Counted only without threads, where the steps do the decoding. The quotient rounds down,
        // so a last, partly filled step is not demanded.
        if (!GetParam()) {
            EXPECT_GE(steps, whole->getWidth() * whole->getHeight() / PhotoLoad::kStepPixels) << "rows a step";
        }
    }
}

// Each bad file goes through both the one-call decode and the load, and both must give the same
// key, so the two cannot drift apart unnoticed.
TEST_P(PhotoLoadTest, UnusableFilesAnswerWithLoadPhotosKey) {
    const std::string jpeg = testsupport::writePhoto(dir.file("good.jpg"), 800, 600);
    testsupport::writePhoto(dir.file("tiny.png"), 60, 40);
    // The opening bytes stay those of a real JPEG, so the fault shows only when the data runs out.
    testsupport::writeFile(dir.file("cut.jpg"), jpeg.substr(0, jpeg.size() / 2));
    // A genuine PNG signature followed by bytes that form no valid chunk.
    testsupport::writeFile(dir.file("damaged.png"), std::string("\x89PNG\r\n\x1a\n", 8) + std::string(300, '\x11'));
    testsupport::writeFile(dir.file("picture.gif"), "GIF89a" + std::string(100, '\0'));
    const struct {
        const char* name;
        const char* key;
    } cases[] = {
        {"cut.jpg", "import:t_unreadable"}, {"damaged.png", "import:t_unreadable"},
        {"tiny.png", "import:t_toosmall"},  {"picture.gif", "import:t_unsupported"},
        {"gone.jpg", "import:t_missing"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::shared_ptr<engine::Image> whole;
        EXPECT_EQ(ImportLayer::loadPhoto(dir.file(c.name), whole), c.key);
        Answer answer;
        auto load = start(dir.file(c.name), answer);
        waitFor(*load);
        EXPECT_EQ(answer.calls, 1);
        EXPECT_EQ(answer.problem, c.key);
        EXPECT_EQ(answer.photo, nullptr);
    }
}

// A load dropped before its answer (a second photo came, or the scene went) never answers, whatever stage its
// decode was at.
TEST_P(PhotoLoadTest, ADroppedLoadNeverAnswers) {
    testsupport::writePhoto(dir.file("photo.png"), 1000, 800);
    Answer answer;
    engine::Background::setBudgetMs(0);  // one step a call
    // With 0 the load is dropped before the test runs any step, with 3 after three calls, partway
    // through the decode when it runs in steps.
    for (int stepsFirst : {0, 3}) {
        auto load = start(dir.file("photo.png"), answer);
        for (int i = 0; i < stepsFirst; ++i) {
            engine::Background::runSteps();
        }
        load.reset();
        // Runs whatever the dropped load left behind and delivers whatever it queued; without this
        // a late answer would go unseen and the zero count would prove nothing.
        engine::Background::runAll();
        engine::MainThread::drain();
    }
    // The budget is shared by the whole process and TearDown does not restore it.
    engine::Background::setBudgetMs(engine::Background::kDefaultBudgetMs);
    Answer missing;
    // A load that is bound to fail must stay just as silent once dropped.
    start(dir.file("gone.png"), missing).reset();
    engine::MainThread::drain();
    EXPECT_EQ(answer.calls, 0);
    EXPECT_EQ(missing.calls, 0);
    EXPECT_EQ(engine::Background::pendingTasks(), 0);
}

// Bool() supplies false and true, so every test above runs once in each mode, under the name
// returned here.
INSTANTIATE_TEST_SUITE_P(ThreadsOrSteps, PhotoLoadTest, testing::Bool(), [](const testing::TestParamInfo<bool>& param) {
    return param.param ? "OnAWorker" : "InMainThreadSteps";
});

}  // namespace
