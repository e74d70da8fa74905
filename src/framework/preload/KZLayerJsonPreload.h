#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "engine/base/Ref.h"
#include "engine/json/Json.h"

namespace framework {

struct PreloadJsonResourceInfo;

/// One preload task: a layout file, or a skeleton file with its atlas.
struct PreloadInfo {
    using Callback = std::function<void(const std::string& file, void* userData)>;
    std::string file;
    /// Empty for a layout task.
    std::string atlas;
    void* userData = nullptr;
    /// May be empty.
    Callback callback;
    /// Set for the second phase, which parses the skeletons the first found (not owned).
    PreloadJsonResourceInfo* resourceInfo = nullptr;
    /// The layouts whose nesting led to this one (outermost first); a layout nested in itself is not preloaded again.
    std::vector<std::string> nestedIn;
};

/// What a task found in its files.
struct PreloadJsonResourceInfo {
    PreloadInfo task;
    /// Image files to load: only files that exist.
    std::set<std::string> images;
    /// Skeleton file -> atlas file; the first entry for a file wins.
    std::map<std::string, std::string> skeletons;
    std::set<std::string> nestedLayouts;
    /// The skeleton data has been parsed.
    bool done = false;

    /// Enters the path when the file exists.
    void addImage(const std::string& path);
};

/// Loads what a scene will build before it is built: two worker threads (or, without threads, main-thread steps
/// between frames) read layout files and the atlases they
/// name and collect the images; the main thread then loads the images through the texture cache (decoded on its
/// worker, uploaded on the main thread), the workers parse the skeleton files into the skeleton-data cache, and
/// the main thread reports completion through the task's callback and the custom event
/// "AsyncPreloadCompleteNotification" (after "AsyncPreloadStartNotification" at submission), both with the
/// task's user data. Submission, callbacks and events are main-thread only. Made on first use, never destroyed.
/// The end of a run stops it (shutdown, a shutdown hook of the director): the workers finish the file they are
/// reading and are joined; what was still queued is dropped without its callback. A later submission starts them
/// again.
class KZLayerJsonPreload : public engine::Ref {
public:
    static constexpr const char* kStartEvent = "AsyncPreloadStartNotification";
    static constexpr const char* kCompleteEvent = "AsyncPreloadCompleteNotification";

    static KZLayerJsonPreload* getInstance();

    /// Preloads a layout file (1.x or 2.x), its nested layouts (each as a task of its own) and their skeletons.
    void asyncPreload(const std::string& file, void* userData, PreloadInfo::Callback callback);
    /// Preloads one skeleton: its atlas page images, then its data into the skeleton-data cache.
    void asyncPreloadSpine(const std::string& skeletonFile, const std::string& atlasFile, void* userData,
                           PreloadInfo::Callback callback);
    /// Tasks submitted and not yet taken back from the workers.
    int getTaskCount() const { return taskCount_; }
    /// Stops and joins the workers and forgets every task (no callbacks, no events). Main thread only.
    void shutdown();
    /// Whether the workers run.
    bool isRunning() const { return !workers_.empty(); }

    /// Scanners (any thread; they only read files). The layout's own folder prefixes 1.x sheet images.
    static void parseJsonPreloadRoot1x(PreloadJsonResourceInfo& info, const engine::JsonValue& root);
    static void parseJsonPreloadRoot2x(PreloadJsonResourceInfo& info, const engine::JsonValue& root);
    /// Enters each page image of the atlas (beside it) that exists. A page name is a non-empty line after an
    /// empty one; a first line never is, nor text after the last line feed.
    static void parseAtlasFile(const std::string& atlasFile, PreloadJsonResourceInfo& info);
    /// Reads and scans one layout file into the info; false (with a log line) when it is missing or not JSON.
    static bool parseJson(PreloadJsonResourceInfo& info);

private:
    KZLayerJsonPreload();
    void startWorkers();
    void submit(PreloadInfo task);
    void workerLoop();
    /// Reads one task's files and hands its info to the main thread's check (a worker, or a main-thread step).
    void runTask(PreloadInfo task);
    void scheduleStep();
    void checkStep();
    void startNextImage();
    void imageFinished();
    void allImagesFinished();
    void complete(PreloadJsonResourceInfo* info);

    std::mutex taskMutex_;
    std::condition_variable taskWake_;
    std::deque<PreloadInfo> tasks_;
    bool stopping_ = false;  // guarded by taskMutex_
    std::mutex resultMutex_;
    std::deque<PreloadJsonResourceInfo*> results_;
    std::vector<std::thread> workers_;

    // Main thread only.
    int taskCount_ = 0;
    /// Grows at every shutdown: the texture loads of an earlier run find their info gone.
    int generation_ = 0;
    bool busy_ = false;
    bool stepScheduled_ = false;  // without threads: a step runs the queued tasks
    PreloadJsonResourceInfo* current_ = nullptr;
    size_t finishedImages_ = 0;
    // Only a few loads are in flight at once: every texture that arrives is uploaded by the frame that receives it,
    // so a burst of decoded images would make one long frame.
    static constexpr int kImagesInFlight = 2;
    std::vector<std::string> pendingImages_;
    size_t nextImage_ = 0;
};

}  // namespace framework
