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
#include "engine/render/Texture2D.h"

namespace engine {

class Image;

/// Textures by key: the full path of the file they came from, or a key the caller chose. Loads decode through
/// FileUtils (search paths and any decrypting reader apply) and upload premultiplied. Main (GL) thread only,
/// except that async loads decode on a worker thread.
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
    /// with the texture, or null on failure. A file already cached answers on the next drain as well.
    void addImageAsync(const std::string& fileName, std::function<void(Texture2D*)> callback);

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

private:
    struct Job {
        std::string fullPath;
        std::function<void(Texture2D*)> callback;
    };
    std::string resolveKey(const std::string& name) const;
    void workerLoop();
    /// Answers on the main thread; `cached` (main thread only) is handed over if its key was removed meanwhile.
    void deliver(const std::string& fullPath, std::shared_ptr<Image> image, std::function<void(Texture2D*)> callback,
                 RefPtr<Texture2D> cached = nullptr);

    std::unordered_map<std::string, RefPtr<Texture2D>> textures_;
    int pendingAsync_ = 0;

    // Worker thread, started on the first async load.
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<Job> jobs_;
    bool stopping_ = false;
    std::thread worker_;
    /// Lets posted deliveries find out that the cache is gone.
    std::shared_ptr<TextureCache*> self_;
};

}  // namespace engine
