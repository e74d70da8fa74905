/*
 * Keeps parsed skeletons in one shared map keyed by skeleton file and supplies the textures their
 * atlas pages use. A request is answered from the map, or the atlas is loaded, the JSON is parsed
 * against it and the result is stored under the lock. On the main thread the page textures come
 * through the registry's loader at once; on a worker the atlas is made deferred, and
 * prepareTextures() has to run on the main thread before drawing. The map owns one reference per
 * entry, which the remove methods give back.
 */
#include "framework/skeleton/KZSkeletonData.h"

#include "engine/base/Log.h"
#include "engine/platform/MainThread.h"
#include "engine/render/TextureCache.h"
#include "engine/skeleton/SkeletonJson.h"
#include "framework/preload/KZLayerJsonPreload.h"

namespace framework {

using engine::SkeletonAtlas;

namespace {

constexpr const char* kTag = "KZUtils";

// The RefPtr values keep a registered texture alive until its name is erased or overwritten. Being
// local to the function, the map is built on first use, whatever the order of static
// initialisation.
std::unordered_map<std::string, engine::RefPtr<engine::Texture2D>>& slotTextures() {
    static std::unordered_map<std::string, engine::RefPtr<engine::Texture2D>> textures;
    return textures;
}

}  // namespace

void KZSkeletonData::prepareTextures() {
    if (atlas_) {
        atlas_->createPendingTextures();
    }
}

KZSkeletonDataCache* KZSkeletonDataCache::getInstance() {
    static KZSkeletonDataCache* cache = new KZSkeletonDataCache();
    return cache;
}

KZSkeletonData* KZSkeletonDataCache::getSkeletonData(const std::string& file) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = entries_.find(file);
    return it == entries_.end() ? nullptr : it->second;
}

// The key is the skeleton file alone, so a cached entry is returned even when atlasFile differs
// from the one it was made with. The map is looked up twice, before the parse and again after it,
// because the lock is not held while parsing.
KZSkeletonData* KZSkeletonDataCache::addSkeletonData(const std::string& file, const std::string& atlasFile) {
    if (KZSkeletonData* cached = getSkeletonData(file)) {
        return cached;
    }
    // A worker may make no texture: it decodes the page images and the main thread uploads them later.
    const bool mainThread = engine::MainThread::isMainThread();
    std::shared_ptr<SkeletonAtlas> atlas =
        mainThread ? SkeletonAtlas::createFromFile(atlasFile, KZSlotTextureRegistry::loader())
                   : SkeletonAtlas::createFromFileDeferred(atlasFile);
    if (!atlas) {
        engine::logDebug(kTag, "create spine atlas failed: %s, %s", file.c_str(), atlasFile.c_str());
        return nullptr;
    }
    engine::SkeletonJson json(atlas);
    std::shared_ptr<engine::SkeletonData> data = json.readSkeletonDataFile(file);
    if (!data) {
        engine::logDebug(kTag, "create spine read skeleton data file error: %s, %s, %s", json.getError().c_str(),
                         file.c_str(), atlasFile.c_str());
        engine::logDebug(kTag, "create spine data failed: %s, %s", file.c_str(), atlasFile.c_str());
        return nullptr;
    }
    auto* made = new KZSkeletonData(std::move(data), std::move(atlas));  // its one reference is the map's
    // getSkeletonData() locks mutex_ itself and a std::mutex is not recursive, so the second
    // lookup is written out here instead of calling it.
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = entries_.find(file);
    if (it != entries_.end()) {
        // Another thread cached the file meanwhile. Nodes may already hold that entry and only the main thread may
        // release it, so the new copy (seen by nobody else yet) goes instead.
        delete made;
        return it->second;
    }
    entries_.emplace(file, made);
    return made;
}

void KZSkeletonDataCache::addSkeletonDataAsync(
    const std::string& file, const std::string& atlasFile, void* userData,
    std::function<void(const std::string&, const std::string&, void*)> callback) {
    // The preloader's callback passes just the skeleton file and the user data, so the atlas name
    // travels in the capture. An empty callback is accepted.
    KZLayerJsonPreload::getInstance()->asyncPreloadSpine(file, atlasFile, userData,
                                                         [atlasFile, callback](const std::string& done, void* data) {
                                                             if (callback) {
                                                                 callback(done, atlasFile, data);
                                                             }
                                                         });
}

// Gives back the map's reference only; a node that retained the entry keeps its data. The next
// addSkeletonData() for the file parses it anew.
void KZSkeletonDataCache::removeSkeletonData(const std::string& file) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = entries_.find(file);
    if (it != entries_.end()) {
        it->second->release();
        entries_.erase(it);
    }
}

void KZSkeletonDataCache::removeUnusedSkeletonData() {
    std::lock_guard<std::mutex> lock(mutex_);
    for (auto it = entries_.begin(); it != entries_.end();) {
        // A count of 1 is the map's own reference, so no node holds the entry.
        if (it->second->getReferenceCount() == 1) {
            it->second->release();
            it = entries_.erase(it);
        } else {
            ++it;
        }
    }
}

void KZSkeletonDataCache::removeAllSkeletonData() {
    std::lock_guard<std::mutex> lock(mutex_);
    for (auto& entry : entries_) {
        entry.second->release();
    }
    entries_.clear();
}

size_t KZSkeletonDataCache::size() {
    std::lock_guard<std::mutex> lock(mutex_);
    return entries_.size();
}

void KZSlotTextureRegistry::add(const std::string& name, engine::Texture2D* texture) {
    // A null texture unregisters the name, so find() never meets a stored null.
    if (texture == nullptr) {
        slotTextures().erase(name);
        return;
    }
    slotTextures()[name] = texture;
}

void KZSlotTextureRegistry::remove(const std::string& name) {
    slotTextures().erase(name);
}

engine::Texture2D* KZSlotTextureRegistry::find(const std::string& name) {
    auto it = slotTextures().find(name);
    return it == slotTextures().end() ? nullptr : it->second.get();
}

SkeletonAtlas::TextureLoader KZSlotTextureRegistry::loader() {
    return [](const std::string& pageName, const std::string& folder) -> engine::Texture2D* {
        // A registered page name wins over the image on disk, and the folder plays no part in that
        // lookup.
        if (engine::Texture2D* registered = find(pageName)) {
            return registered;
        }
        return engine::TextureCache::getInstance()->addImage(folder + pageName);
    };
}

}  // namespace framework
