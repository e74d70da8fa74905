#include "import/ImportJob.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "engine/base/Log.h"
#include "engine/director/Director.h"
#include "engine/platform/Background.h"
#include "engine/platform/FileUtils.h"
#include "engine/platform/Image.h"
#include "engine/platform/MainThread.h"
#include "engine/platform/SettingsStore.h"
#include "model/GalleryImage.h"
#include "model/PhotoPipeline.h"
#include "model/PixelMap.h"

namespace import {

namespace {

constexpr const char* kTag = "KZUtils";

long long nowMs() {
    return static_cast<long long>(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
            .count());
}

ImportOutcome failed(ImportOutcome outcome, const char* key, std::string error) {
    outcome.status = ImportOutcome::Status::Failed;
    outcome.messageKey = key;
    outcome.error = std::move(error);
    return outcome;
}

// The work of one import in short pieces: the import number, the conversion's steps, the colouring state, the two
// texts, the gallery image and its PNG, and the write. A worker thread runs them back to back; without threads they
// are the steps of a task on the main thread. Between pieces a cancelled import stops, before anything is written.
class ImportWork {
public:
    // importNumber 0 takes the next one first.
    ImportWork(const engine::Image& photo, const model::PhotoOptions& options, int importNumber, std::string writable,
               std::function<bool()> cancelled)
        : photo_(photo),
          options_(options),
          number_(importNumber),
          writable_(std::move(writable)),
          cancelled_(std::move(cancelled)) {}

    /// Does the next piece; true while there is more.
    bool step();
    ImportOutcome take() { return std::move(outcome_); }

private:
    enum class Stage { Number, Convert, State, Texts, Thumbnail, Encode, Write, Done };

    bool end() {
        stage_ = Stage::Done;
        return false;
    }
    bool fail(const char* key, std::string error) {
        outcome_ = failed(std::move(outcome_), key, std::move(error));
        return end();
    }
    void numbered(int number);
    bool convert();
    bool write();

    const engine::Image& photo_;
    const model::PhotoOptions options_;
    int number_;
    const std::string writable_;
    const std::function<bool()> cancelled_;
    Stage stage_ = Stage::Number;
    ImportOutcome outcome_;
    std::unique_ptr<model::PhotoConversion> conversion_;
    model::PhotoResult result_;
    std::unique_ptr<model::PixelMap> state_;
    std::string pictureText_;
    std::string stateText_;
    engine::Image thumbnailImage_;
    std::unique_ptr<engine::PngRowWriter> encoder_;  // declared after the image it reads
    std::string thumbnail_;
    static constexpr int kEncodePixelsPerStep = 2 * 1024;
};

void ImportWork::numbered(int number) {
    number_ = number;
    outcome_.importNumber = number;
    outcome_.name = ImportJob::pictureName(number);
    outcome_.cellsAcross = options_.cells;
    stage_ = Stage::Convert;
}

bool ImportWork::convert() {
    if (!conversion_) {
        engine::logDebug(kTag, "Save Import Data Begin : %lld", nowMs());
        conversion_ = std::make_unique<model::PhotoConversion>(photo_, options_);
    }
    if (conversion_->step()) {
        return true;
    }
    result_ = conversion_->take();
    conversion_.reset();
    if (!result_.ok() || !result_.picture) {
        return fail("import:t_failed", result_.error);
    }
    engine::logDebug(kTag, "Pixel Image Created : %lld", nowMs());
    stage_ = Stage::State;
    return true;
}

bool ImportWork::write() {
    for (const char* folder : {"pictureData/Import", "importData/Import", "picture/Import"}) {
        const std::string path = writable_ + folder;
        if (!engine::FileUtils::createDirectory(path)) {
            return fail("import:t_savefail", "cannot create " + path);
        }
    }
    const std::vector<engine::FileToWrite> files = {
        {ImportJob::filePath(writable_, number_, false, false), pictureText_},
        {ImportJob::filePath(writable_, number_, false, true), stateText_},
        {ImportJob::filePath(writable_, number_, true, false), pictureText_},
        {ImportJob::filePath(writable_, number_, true, true), stateText_},
        {ImportJob::thumbnailPath(writable_, number_), thumbnail_},
    };
    std::string error;
    if (!engine::FileUtils::writeFilesTogether(files, &error)) {
        return fail("import:t_savefail", error);
    }
    engine::logDebug(kTag, "Pixel Image Write To Disk : %lld", nowMs());
    engine::logDebug(kTag, "Pixel Map Write To Disk : %lld", nowMs());
    outcome_.status = ImportOutcome::Status::Done;
    return end();
}

bool ImportWork::step() {
    if (stage_ == Stage::Done) {
        return false;
    }
    if (cancelled_ && cancelled_()) {
        outcome_.status = ImportOutcome::Status::Cancelled;
        return end();
    }
    switch (stage_) {
        case Stage::Number: {
            // Takes a settings write, which waits for the disk.
            const int number = number_ > 0 ? number_ : ImportJob::takeImportNumber();
            if (number <= 0) {
                return fail("import:t_savefail", "the import count cannot be saved");
            }
            numbered(number);
            return true;
        }
        case Stage::Convert:
            return convert();
        case Stage::State: {
            state_ = std::make_unique<model::PixelMap>(*result_.picture);
            engine::logDebug(kTag, "Pixel Map Create : %lld", nowMs());
            const std::string why = model::PixelImage::whyNotSaved(*result_.picture);
            if (!why.empty()) {
                return fail("import:t_failed", why);
            }
            stage_ = Stage::Texts;
            return true;
        }
        case Stage::Texts:
            pictureText_ = model::PixelImage::serialize(*result_.picture);
            stateText_ = model::PixelMap::serialize(*state_);
            state_.reset();
            outcome_.width = result_.picture->getImageWidth();
            outcome_.height = result_.picture->getImageHeight();
            stage_ = Stage::Thumbnail;
            return true;
        case Stage::Thumbnail:
            // The imports tab shows the new picture at once, grey as the gallery shows untouched pictures, until its
            // first save draws the player's own thumbnail over it; without it the tile would have no image to show.
            thumbnailImage_ = model::renderCells(*result_.picture, true, model::galleryCellPixels(*result_.picture));
            stage_ = Stage::Encode;
            return true;
        case Stage::Encode:
            // A batch of rows a step: compressing the whole image at once would hold a frame on the main thread.
            if (!encoder_) {
                encoder_ = std::make_unique<engine::PngRowWriter>(thumbnailImage_);
            }
            if (encoder_->writeRows(std::max(1, kEncodePixelsPerStep / std::max(1, thumbnailImage_.getWidth())))) {
                return true;
            }
            if (encoder_->failed()) {
                return fail("import:t_failed", "the thumbnail cannot be encoded");
            }
            thumbnail_ = encoder_->take();
            encoder_.reset();
            thumbnailImage_ = engine::Image();
            stage_ = Stage::Write;
            return true;
        case Stage::Write:
            return write();
        case Stage::Done:
            break;
    }
    return false;
}

}  // namespace

// What the worker and the main thread share: the cancel flag (any thread), the owner (main thread only; cleared
// when the job goes, so a late outcome finds nobody), and whether the outcome reached the main thread.
struct ImportJob::Shared {
    std::atomic<bool> cancelled{false};
    ImportJob* owner = nullptr;
    bool delivered = false;  // main thread only
    std::string writable;
    int writtenNumber = 0;  // set by the worker before it hands over; read after it was joined

    // Sends a worker's outcome to the main thread, where it reaches the job if the job still lives; a job that went
    // leaves no files behind.
    static void handOver(const std::shared_ptr<Shared>& shared, ImportOutcome outcome, int serial);
};

namespace {

// Every conversion worker of the process, owned here so that the end of a run can stop and join them: a worker
// still converting when the game quits would otherwise go on reading and writing through services that are being
// torn down. A worker is joined when its outcome reaches the main thread: it has nothing left to do but return, so
// no frame waits for it.
// Without threads a worker is a task of steps on the main thread (Background), and the end of a run finishes it
// with the import cancelled.
// Workers are known by a number of their own: a thread's id may be reused once it has been joined.
struct StepTask;

struct Worker {
    int serial = 0;
    std::thread thread;               // with threads
    std::shared_ptr<StepTask> steps;  // without them
};

std::mutex s_workersMutex;
std::vector<Worker> s_workers;
int s_lastWorker = 0;                                           // main thread only
std::vector<std::shared_ptr<ImportJob::Shared>> s_undelivered;  // main thread only

void joinWorker(int serial) {
    std::thread worker;
    {
        std::lock_guard<std::mutex> lock(s_workersMutex);
        const auto it =
            std::find_if(s_workers.begin(), s_workers.end(), [serial](const Worker& w) { return w.serial == serial; });
        if (it == s_workers.end()) {
            return;  // joined at the end of the run already
        }
        worker = std::move(it->thread);
        s_workers.erase(it);
    }
    if (worker.joinable()) {
        worker.join();
    }
}

// An import as a Background task: the photo it reads stays with it.
struct StepTask {
    StepTask(std::shared_ptr<const engine::Image> image, const model::PhotoOptions& options, int importNumber,
             const std::string& writable, std::shared_ptr<ImportJob::Shared> state, int number)
        : photo(std::move(image)),
          work(*photo, options, importNumber, writable, [s = state.get()] { return s->cancelled.load(); }),
          shared(std::move(state)),
          serial(number) {}

    // Runs the next step; hands the outcome over after the last one.
    bool step() {
        if (ended) {
            return false;  // finished at the end of the run
        }
        if (work.step()) {
            return true;
        }
        ended = true;
        ImportJob::Shared::handOver(shared, work.take(), serial);
        return false;
    }

    std::shared_ptr<const engine::Image> photo;
    ImportWork work;
    std::shared_ptr<ImportJob::Shared> shared;
    int serial;
    bool ended = false;
};

}  // namespace

void ImportJob::Shared::handOver(const std::shared_ptr<Shared>& shared, ImportOutcome outcome, int serial) {
    if (outcome.ok()) {
        shared->writtenNumber = outcome.importNumber;
    }
    engine::MainThread::post([shared, outcome = std::move(outcome), serial]() mutable {
        joinWorker(serial);
        shared->delivered = true;
        if (shared->owner) {
            shared->owner->finish(std::move(outcome));
        } else if (outcome.ok()) {
            // The overlay went while the worker ran: its files must not stay behind unlisted.
            removeFiles(shared->writable, outcome.importNumber);
        }
    });
}

int ImportJob::runningWorkers() {
    std::lock_guard<std::mutex> lock(s_workersMutex);
    return static_cast<int>(s_workers.size());
}

void ImportJob::joinWorkers() {
    std::vector<Worker> all;
    {
        std::lock_guard<std::mutex> lock(s_workersMutex);
        all.swap(s_workers);
    }
    for (std::shared_ptr<Shared>& shared : s_undelivered) {
        shared->cancelled = true;
    }
    for (Worker& worker : all) {
        if (worker.thread.joinable()) {
            worker.thread.join();
        } else if (worker.steps) {
            // Cancelled, the task ends at its next step.
            while (worker.steps->step()) {
            }
        }
    }
    // Outcomes that never reached the main thread: their files would stay on disk unlisted.
    for (const std::shared_ptr<Shared>& shared : s_undelivered) {
        if (!shared->delivered && shared->writtenNumber > 0) {
            removeFiles(shared->writable, shared->writtenNumber);
        }
    }
    s_undelivered.clear();
}

ImportJob::ImportJob() = default;

ImportJob::~ImportJob() {
    if (shared_) {
        shared_->cancelled = true;
        shared_->owner = nullptr;
    }
}

std::string ImportJob::pictureName(int importNumber) {
    return "Import/pic_" + std::to_string(importNumber);
}

std::string ImportJob::filePath(const std::string& writable, int importNumber, bool untouched, bool state) {
    return writable + (untouched ? "importData/" : "pictureData/") + pictureName(importNumber) +
           (state ? ".qm2" : ".qm1");
}

std::string ImportJob::thumbnailPath(const std::string& writable, int importNumber) {
    return writable + "picture/" + pictureName(importNumber) + ".png";
}

void ImportJob::removeFiles(const std::string& writable, int importNumber) {
    for (int i = 0; i < 4; ++i) {
        engine::FileUtils::removeFile(filePath(writable, importNumber, i >= 2, (i % 2) == 1));
    }
    engine::FileUtils::removeFile(thumbnailPath(writable, importNumber));
}

model::PhotoOptions ImportJob::options(const model::PixelRect& crop, int cellsAcross) {
    model::PhotoOptions options;
    options.cells = cellsAcross;
    options.maxColors = kMaxColors;
    options.hasCrop = true;
    options.crop = crop;
    return options;
}

ImportOutcome ImportJob::run(const engine::Image& photo, const model::PhotoOptions& options, int importNumber,
                             const std::string& writable, const std::function<bool()>& cancelled) {
    ImportWork work(photo, options, importNumber, writable, cancelled);
    while (work.step()) {
    }
    return work.take();
}

int ImportJob::takeImportNumber() {
    static std::mutex taking;
    std::lock_guard<std::mutex> lock(taking);
    engine::SettingsStore* settings = engine::SettingsStore::getInstance();
    const int number = settings->getIntegerForKey(kCountKey, 0) + 1;
    return number > 0 && settings->setIntegerForKey(kCountKey, number) ? number : 0;
}

bool ImportJob::start(std::shared_ptr<const engine::Image> photo, const model::PhotoOptions& options, int importNumber,
                      const std::string& writable, DoneCallback done) {
    if (running_ || !photo) {
        return false;
    }
    static const bool hooked = [] {
        engine::Director::getInstance()->addShutdownHook(joinWorkers);
        return true;
    }();
    (void)hooked;
    if (shared_) {
        shared_->owner = nullptr;
    }
    shared_ = std::make_shared<Shared>();
    shared_->owner = this;
    shared_->writable = writable;
    done_ = std::move(done);
    writable_ = writable;
    running_ = true;
    std::shared_ptr<Shared> shared = shared_;
    // Delivered outcomes are forgotten here; the list stays as short as the imports in flight.
    s_undelivered.erase(std::remove_if(s_undelivered.begin(), s_undelivered.end(),
                                       [](const std::shared_ptr<Shared>& s) { return s->delivered; }),
                        s_undelivered.end());
    s_undelivered.push_back(shared);
    const int serial = ++s_lastWorker;
    if (!engine::Background::threadsAvailable()) {
        auto task = std::make_shared<StepTask>(std::move(photo), options, importNumber, writable, shared, serial);
        {
            std::lock_guard<std::mutex> lock(s_workersMutex);
            s_workers.push_back({serial, std::thread(), task});
        }
        engine::Background::addTask([task] { return task->step(); }, "a photo import");
        return true;
    }
    // Only plain copies and the shared state go to the worker.
    std::thread thread([shared, photo = std::move(photo), options, importNumber, writable, serial] {
        Shared::handOver(shared,
                         run(*photo, options, importNumber, writable, [&shared] { return shared->cancelled.load(); }),
                         serial);
    });
    std::lock_guard<std::mutex> lock(s_workersMutex);
    s_workers.push_back({serial, std::move(thread), nullptr});
    return true;
}

void ImportJob::cancel() {
    if (shared_) {
        shared_->cancelled = true;
    }
}

void ImportJob::finish(ImportOutcome outcome) {
    running_ = false;
    if (shared_ && shared_->cancelled && outcome.status != ImportOutcome::Status::Failed) {
        // Cancelled after the write had begun: take the files back so that nothing is left.
        if (outcome.ok()) {
            removeFiles(writable_, outcome.importNumber);
        }
        outcome.status = ImportOutcome::Status::Cancelled;
    }
    if (outcome.status == ImportOutcome::Status::Failed) {
        engine::logError(kTag, "%s: %s", "saveImportDataToDisk", outcome.error.c_str());
    }
    DoneCallback done = std::move(done_);
    done_ = nullptr;
    if (done) {
        done(outcome);
    }
}

}  // namespace import
