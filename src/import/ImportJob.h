#pragma once

#include <functional>
#include <memory>
#include <string>

#include "model/PhotoPipeline.h"

namespace engine {
class Image;
}

namespace import {

/// How an import ended, handed to the main thread.
struct ImportOutcome {
    enum class Status {
        Done,       // the four files are written
        Cancelled,  // nothing is left on disk
        Failed,     // nothing is left on disk; messageKey says why in the player's words
    };
    Status status = Status::Failed;
    int importNumber = 0;    // 0 when none was taken
    std::string name;        // "Import/pic_N" (also set when not done)
    std::string messageKey;  // a message-table key when failed
    std::string error;       // the technical reason, for the log
    int cellsAcross = 0;
    int width = 0;  // the picture in cells
    int height = 0;

    bool ok() const { return status == Status::Done; }
};

/// The conversion of one import: converts the chosen square of the decoded photo to a numbered picture with at most 50
/// colours and writes the picture and colouring-state files twice (working copy under "pictureData/Import", untouched
/// copy under "importData/Import") in one all-or-nothing write. The work runs on a worker thread that only sees its
/// own plain data: no nodes, no retained objects, no settings. Where no thread can be started (a browser page built
/// without threads) the same work runs as a Background task instead: short steps on the main thread between frames.
/// Either way the outcome comes back through the run-on-main-thread queue and reaches the callback only while this
/// object lives. The workers belong to the process, not to the job (a job may go while its worker runs): the end of a
/// run cancels and joins them (joinWorkers, a shutdown hook of the director). Main thread only.
class ImportJob {
public:
    static constexpr int kMaxColors = 50;
    using DoneCallback = std::function<void(const ImportOutcome&)>;

    ImportJob();
    ~ImportJob();
    ImportJob(const ImportJob&) = delete;
    ImportJob& operator=(const ImportJob&) = delete;

    /// The four files of an import under the writable folder (with a trailing "/"): working picture and state, then
    /// untouched picture and state.
    static std::string filePath(const std::string& writable, int importNumber, bool untouched, bool state);
    /// The grey gallery image written with the picture: "picture/Import/pic_N.png" of the writable folder.
    static std::string thumbnailPath(const std::string& writable, int importNumber);
    /// "Import/pic_N".
    static std::string pictureName(int importNumber);

    /// The conversion options of an import: the crop square of the photo, cells across, at most 50 colours.
    static model::PhotoOptions options(const model::PixelRect& crop, int cellsAcross);

    /// Starts the worker on the photo (shared read-only with it; plain pixels, no engine object) with the crop and
    /// cells across of options: a thread, or without threads a Background task. False when a job is already running.
    bool start(std::shared_ptr<const engine::Image> photo, const model::PhotoOptions& options, int importNumber,
               const std::string& writable, DoneCallback done);
    /// The same, with the next import number taken on the worker (the task's first step) from the settings key
    /// "importPicCount" (the last number used), written back at once so that a number is never used twice.
    bool start(std::shared_ptr<const engine::Image> photo, const model::PhotoOptions& options,
               const std::string& writable, DoneCallback done) {
        return start(std::move(photo), options, 0, writable, std::move(done));
    }
    static constexpr const char* kCountKey = "importPicCount";
    /// Takes the next import number (0 when the count cannot be saved). Any thread.
    static int takeImportNumber();
    /// Asks the worker to stop; whatever it has written is removed when its outcome arrives, which then reports
    /// Cancelled. The callback still runs once.
    void cancel();
    bool isRunning() const { return running_; }

    /// Cancels every conversion and waits for the workers to end (a task's remaining steps run at once, cancelled);
    /// the files of an outcome that never reached the main thread are removed. The end of a run calls it (it is
    /// registered with the director at the first start).
    static void joinWorkers();
    /// Workers, threads or tasks, not yet joined (running, or done with their outcome not yet on the main thread).
    static int runningWorkers();

    /// The work itself, on the calling thread (the worker's body; the benchmark and tests call it directly): the
    /// task's steps run back to back, the cancel asked between them. importNumber 0 takes the next one.
    static ImportOutcome run(const engine::Image& photo, const model::PhotoOptions& options, int importNumber,
                             const std::string& writable, const std::function<bool()>& cancelled);
    /// Removes an import's four files (a cancelled or refused import).
    static void removeFiles(const std::string& writable, int importNumber);

    /// What a job and its worker share (internal to the job and its worker registry).
    struct Shared;

private:
    void finish(ImportOutcome outcome);

    std::shared_ptr<Shared> shared_;
    DoneCallback done_;
    std::string writable_;
    bool running_ = false;
};

}  // namespace import
