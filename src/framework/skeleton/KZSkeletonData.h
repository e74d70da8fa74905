#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

#include "engine/base/Ref.h"
#include "engine/base/RefPtr.h"
#include "engine/render/Texture2D.h"
#include "engine/skeleton/SkeletonData.h"

namespace framework {

/// A parsed skeleton with its atlas: what every node showing one skeleton file shares. Made on any thread (a
/// worker leaves the page images decoded but not yet uploaded); prepareTextures() on the main thread makes them.
class KZSkeletonData : public engine::Ref {
public:
    KZSkeletonData(std::shared_ptr<engine::SkeletonData> data, std::shared_ptr<engine::SkeletonAtlas> atlas)
        : data_(std::move(data)), atlas_(std::move(atlas)) {}

    const std::shared_ptr<engine::SkeletonData>& getData() const { return data_; }
    const std::shared_ptr<engine::SkeletonAtlas>& getAtlas() const { return atlas_; }
    /// Main thread: uploads page images decoded on a worker (nothing to do for data made on the main thread).
    void prepareTextures();

private:
    std::shared_ptr<engine::SkeletonData> data_;
    std::shared_ptr<engine::SkeletonAtlas> atlas_;
};

/// Parsed skeleton data by skeleton file, shared by every node showing that file. Thread-safe: the preloader fills
/// it from its workers while the main thread reads it. The map holds one reference per entry. Reference counts are
/// main-thread only, so a worker never retains or releases an entry: it only adds new ones.
class KZSkeletonDataCache {
public:
    static KZSkeletonDataCache* getInstance();

    /// The entry for the file, or null.
    KZSkeletonData* getSkeletonData(const std::string& file);
    /// The cached entry, or parses the files into a new one (parsing runs outside the lock). Null on failure, with
    /// a debug line naming both files. Any thread.
    KZSkeletonData* addSkeletonData(const std::string& file, const std::string& atlasFile);
    /// Parses on the preloader's worker and calls back on the main thread once the entry is cached (or failed).
    void addSkeletonDataAsync(const std::string& file, const std::string& atlasFile, void* userData,
                              std::function<void(const std::string&, const std::string&, void*)> callback);
    void removeSkeletonData(const std::string& file);
    /// Drops the entries nothing but the cache holds. Main thread.
    void removeUnusedSkeletonData();
    void removeAllSkeletonData();
    size_t size();

private:
    KZSkeletonDataCache() = default;
    std::mutex mutex_;
    std::map<std::string, KZSkeletonData*> entries_;
};

/// Textures by name that atlas pages look up before the texture cache (slot pictures given as textures). Main
/// thread only.
class KZSlotTextureRegistry {
public:
    static void add(const std::string& name, engine::Texture2D* texture);
    static void remove(const std::string& name);
    /// Null when none is registered under the name.
    static engine::Texture2D* find(const std::string& name);
    /// Page loader: the registry under the page name, else the texture cache's image folder + name.
    static engine::SkeletonAtlas::TextureLoader loader();
};

}  // namespace framework
