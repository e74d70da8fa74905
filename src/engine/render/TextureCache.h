#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>

#include "engine/base/RefPtr.h"
#include "engine/platform/Image.h"
#include "engine/render/Texture2D.h"

namespace engine {

/// Textures by key: the full path of the file they came from, or a key the caller chose. Loads decode through
/// FileUtils (search paths and any decrypting reader apply) and upload premultiplied. Main (GL) thread only,
/// except that async loads decode on a worker thread
/// (or, where there are no threads, in main-thread steps between frames).
class TextureCache {
public:
    /// The process-wide cache.
    static TextureCache* getInstance();
    /// Drops the process-wide cache and its textures (before the GL context goes away).
    static void destroyInstance();

    TextureCache();
    ~TextureCache();
    TextureCache(const TextureCache&) = delete;
    TextureCache& operator=(const TextureCache&) = delete;

    /// The cached texture for the file, loading it on first request. Null (with a log line) when the file is
    /// missing or cannot be decoded. The cache keeps its own reference.
    Texture2D* addImage(const std::string& fileName);
    /// Uploads the image under the key, replacing a texture already cached under it. Null on failure.
    Texture2D* addImage(const Image& image, const std::string& key);
    /// Decodes on the worker thread and uploads on the main thread; the callback runs from MainThread::drain()
    /// with the texture, or null on failure. A file already cached answers on the next drain as well. Answers come
    /// in the order the decodes finish, and the uploads of one drain stay within the upload budget (the rest go
    /// up on the drains that follow).
    void addImageAsync(const std::string& fileName, std::function<void(Texture2D*)> callback);
    /// Texels that async loads upload in one drain (one frame), at least one image a drain whatever its size, so
    /// that a burst of arrivals is spread over frames instead of stalling one; 0: no limit. Default
    /// kDefaultUploadBudget, four 256 x 256 images.
    void setAsyncUploadBudget(size_t texels) { uploadBudget_ = texels; }
    static constexpr size_t kDefaultUploadBudget = 2 * 256 * 256;

    /// The texture under the key (a full path, or a file name resolved through the search paths); null if none.
    Texture2D* getTextureForKey(const std::string& key) const;
    /// The key of a cached texture, or "" when it is not cached.
    std::string getKeyForTexture(const Texture2D* texture) const;
    void removeTextureForKey(const std::string& key);
    void removeTexture(Texture2D* texture);
    /// Removes the textures nobody else holds (the cache's reference is their only one).
    void removeUnusedTextures();
    void removeAllTextures();
    size_t getTextureCount() const { return textures_.size(); }

    /// Number of async loads not yet delivered.
    int pendingAsyncLoads() const { return pendingAsync_; }
    /// The most images the loader thread decodes ahead of their uploads: decoded images waiting for the main
    /// thread are memory, and a pile of them freed at once costs the frame that frees them.
    static constexpr int kMaxDecodedAhead = 8;

private:
    struct Job {
        std::string fullPath;
        std::function<void(Texture2D*)> callback;
        bool fetchAsked = false;  // without threads: the file's fetch was asked for (the page's files on demand)
    };
    /// An answer on its way to the main thread; `cached` (main thread only) is handed over if its key was removed
    /// meanwhile.
    struct Arrival {
        std::string fullPath;
        std::shared_ptr<Image> image;
        std::function<void(Texture2D*)> callback;
        RefPtr<Texture2D> cached;
        bool decoded = false;  // counted in decodedAhead_
    };
    /// Without threads: an image being decoded over several steps.
    struct Stepping {
        Job job;
        std::string bytes;
        ImageRowDecoder reader;
    };
    /// Pixels a step decodes without threads (8 steps for a 256 x 256 image).
    static constexpr int kStepPixels = 8 * 1024;

    std::string resolveKey(const std::string& name) const;
    /// Ends the worker thread (its current decode first) and drops the jobs not started.
    void stopWorker();
    /// Once a process: stops the process-wide cache's worker at exit.
    static void stopWorkerAtExit();
    void workerLoop();
    /// Decodes the job's file and delivers the answer (the worker thread).
    void decode(Job job);
    /// Premultiplies a decoded image and delivers it, or logs why there is none and delivers the failure.
    void finishDecode(Job job, std::shared_ptr<Image> image, const std::string& error);
    void scheduleStep();
    /// One step of the decodes without threads; false when the task is to end.
    bool step();
    void continueDecode();
    /// Hands the answer to the main thread (from any thread).
    void deliver(Arrival arrival);
    /// Main thread: answers what has arrived, in order, until the drain's upload budget is spent; the rest wait
    /// for the next drain.
    void answerArrivals();
    bool takeUploadBudget(size_t texels);

    std::unordered_map<std::string, RefPtr<Texture2D>> textures_;
    int pendingAsync_ = 0;
    std::deque<Arrival> arrived_;  // main thread only
    bool answerPosted_ = false;
    size_t uploadBudget_ = kDefaultUploadBudget;
    size_t uploadedTexels_ = 0;
    unsigned long long budgetDrain_ = 0;

    // Worker thread, started on the first async load; it waits while kMaxDecodedAhead images await their upload.
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<Job> jobs_;
    int decodedAhead_ = 0;
    bool stopping_ = false;
    bool stepScheduled_ = false;          // without threads: a decode step is queued with Background
    std::unique_ptr<Stepping> stepping_;  // without threads (main thread)
    std::thread worker_;
    /// Lets posted deliveries find out that the cache is gone.
    std::shared_ptr<TextureCache*> self_;
};

}  // namespace engine
