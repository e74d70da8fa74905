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

}  // namespace

// What the worker and the main thread share: the cancel flag (any thread), the owner (main thread only; cleared
// when the job goes, so a late outcome finds nobody), and whether the outcome reached the main thread.
struct ImportJob::Shared {
    std::atomic<bool> cancelled{false};
    ImportJob* owner = nullptr;
    bool delivered = false;  // main thread only
    std::string writable;
    int writtenNumber = 0;  // set by the worker before it hands over; read after it was joined
};

namespace {

// Every conversion worker of the process, owned here so that the end of a run can stop and join them: a worker
// still converting when the game quits would otherwise go on reading and writing through services that are being
// torn down. A worker is joined when its outcome reaches the main thread: it has nothing left to do but return, so
// no frame waits for it.
// Workers are known by a number of their own: a thread's id may be reused once it has been joined.
struct Worker {
    int serial = 0;
    std::thread thread;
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
    worker.join();
}

}  // namespace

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
        worker.thread.join();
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
    ImportOutcome outcome;
    outcome.importNumber = importNumber;
    outcome.name = pictureName(importNumber);
    outcome.cellsAcross = options.cells;
    const auto stop = [&] {
        if (cancelled && cancelled()) {
            outcome.status = ImportOutcome::Status::Cancelled;
            return true;
        }
        return false;
    };
    engine::logDebug(kTag, "Save Import Data Begin : %lld", nowMs());
    model::PhotoResult result = model::PhotoPipeline::convert(photo, options);
    if (!result.ok() || !result.picture) {
        return failed(outcome, "import:t_failed", result.error);
    }
    engine::logDebug(kTag, "Pixel Image Created : %lld", nowMs());
    const model::PixelMap state(*result.picture);
    engine::logDebug(kTag, "Pixel Map Create : %lld", nowMs());
    const std::string why = model::PixelImage::whyNotSaved(*result.picture);
    if (!why.empty()) {
        return failed(outcome, "import:t_failed", why);
    }
    const std::string pictureText = model::PixelImage::serialize(*result.picture);
    const std::string stateText = model::PixelMap::serialize(state);
    outcome.width = result.picture->getImageWidth();
    outcome.height = result.picture->getImageHeight();
    if (stop()) {
        return outcome;
    }
    // The imports tab shows the new picture at once, grey as the gallery shows untouched pictures, until its first
    // save draws the player's own thumbnail over it; without it the tile would have no image to show.
    std::string thumbnail;
    if (!model::renderCells(*result.picture, true, model::galleryCellPixels(*result.picture)).encodePNG(thumbnail)) {
        return failed(outcome, "import:t_failed", "the thumbnail cannot be encoded");
    }
    for (const char* folder : {"pictureData/Import", "importData/Import", "picture/Import"}) {
        const std::string path = writable + folder;
        if (!engine::FileUtils::createDirectory(path)) {
            return failed(outcome, "import:t_savefail", "cannot create " + path);
        }
    }
    const std::vector<engine::FileToWrite> files = {
        {filePath(writable, importNumber, false, false), pictureText},
        {filePath(writable, importNumber, false, true), stateText},
        {filePath(writable, importNumber, true, false), pictureText},
        {filePath(writable, importNumber, true, true), stateText},
        {thumbnailPath(writable, importNumber), thumbnail},
    };
    std::string error;
    if (!engine::FileUtils::writeFilesTogether(files, &error)) {
        return failed(outcome, "import:t_savefail", error);
    }
    engine::logDebug(kTag, "Pixel Image Write To Disk : %lld", nowMs());
    engine::logDebug(kTag, "Pixel Map Write To Disk : %lld", nowMs());
    outcome.status = ImportOutcome::Status::Done;
    return outcome;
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
    // Only plain copies and the shared state go to the worker.
    const int serial = ++s_lastWorker;
    std::thread thread([shared, photo = std::move(photo), options, importNumber, writable, serial] {
        ImportOutcome outcome;
        const int number = importNumber > 0 ? importNumber : takeImportNumber();
        if (number <= 0) {
            outcome = failed(outcome, "import:t_savefail", "the import count cannot be saved");
        } else {
            outcome = run(*photo, options, number, writable, [&shared] { return shared->cancelled.load(); });
        }
        if (outcome.ok()) {
            shared->writtenNumber = outcome.importNumber;
        }
        engine::MainThread::post([shared, writable, outcome = std::move(outcome), serial]() mutable {
            joinWorker(serial);
            shared->delivered = true;
            if (shared->owner) {
                shared->owner->finish(std::move(outcome));
            } else if (outcome.ok()) {
                // The overlay went while the worker ran: its files must not stay behind unlisted.
                removeFiles(writable, outcome.importNumber);
            }
        });
    });
    std::lock_guard<std::mutex> lock(s_workersMutex);
    s_workers.push_back({serial, std::move(thread)});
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
