#include "engine/render/TextureCache.h"

#include "engine/base/Log.h"
#include "engine/platform/FileUtils.h"
#include "engine/platform/Image.h"
#include "engine/platform/MainThread.h"

namespace engine {
namespace {
std::unique_ptr<TextureCache> gInstance;
}  // namespace

TextureCache* TextureCache::getInstance() {
    if (!gInstance) {
        gInstance = std::make_unique<TextureCache>();
    }
    return gInstance.get();
}

void TextureCache::destroyInstance() {
    gInstance.reset();
}

TextureCache::TextureCache() : self_(std::make_shared<TextureCache*>(this)) {}

TextureCache::~TextureCache() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
        jobs_.clear();
    }
    wake_.notify_all();
    if (worker_.joinable()) {
        worker_.join();
    }
    *self_ = nullptr;
}

std::string TextureCache::resolveKey(const std::string& name) const {
    if (FileUtils::isAbsolutePath(name)) {
        return name;
    }
    return FileUtils::getInstance()->fullPathForFilename(name);
}

Texture2D* TextureCache::addImage(const std::string& fileName) {
    const std::string fullPath = resolveKey(fileName);
    if (fullPath.empty()) {
        logError("render", "texture file \"%s\" not found in the search paths", fileName.c_str());
        return nullptr;
    }
    if (Texture2D* cached = getTextureForKey(fullPath)) {
        return cached;
    }
    Image image;
    if (!image.initWithImageFile(fullPath)) {
        logError("render", "texture file \"%s\" cannot be decoded: %s", fullPath.c_str(), image.lastError().c_str());
        return nullptr;
    }
    return addImage(image, fullPath);
}

Texture2D* TextureCache::addImage(const Image& image, const std::string& key) {
    Texture2D* texture = Texture2D::createWithImage(image);
    if (texture == nullptr) {
        return nullptr;
    }
    textures_[key] = texture;
    return texture;
}

void TextureCache::addImageAsync(const std::string& fileName, std::function<void(Texture2D*)> callback) {
    // Resolved here, so the worker never reads the search paths while the main thread may change them.
    const std::string fullPath = resolveKey(fileName);
    ++pendingAsync_;
    Texture2D* cached = fullPath.empty() ? nullptr : getTextureForKey(fullPath);
    if (fullPath.empty() || cached != nullptr) {
        if (fullPath.empty()) {
            logError("render", "texture file \"%s\" not found in the search paths", fileName.c_str());
        }
        deliver(fullPath, nullptr, std::move(callback), cached);
        return;
    }
    {
        std::lock_guard<std::mutex> lock(mutex_);
        jobs_.push_back({fullPath, std::move(callback)});
        if (!worker_.joinable()) {
            worker_ = std::thread([this] { workerLoop(); });
        }
    }
    wake_.notify_one();
}

void TextureCache::workerLoop() {
    for (;;) {
        Job job;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            wake_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
            if (stopping_) {
                return;
            }
            job = std::move(jobs_.front());
            jobs_.pop_front();
        }
        auto image = std::make_shared<Image>();
        if (!image->initWithImageFile(job.fullPath)) {
            logError("render", "texture file \"%s\" cannot be decoded: %s", job.fullPath.c_str(),
                     image->lastError().c_str());
            image.reset();
        }
        deliver(job.fullPath, std::move(image), std::move(job.callback));
    }
}

void TextureCache::deliver(const std::string& fullPath, std::shared_ptr<Image> image,
                           std::function<void(Texture2D*)> callback, RefPtr<Texture2D> cached) {
    std::weak_ptr<TextureCache*> weak = self_;
    MainThread::post(
        [weak, fullPath, image = std::move(image), callback = std::move(callback), cached = std::move(cached)] {
            auto self = weak.lock();
            if (!self || *self == nullptr) {
                return;  // the cache went away; nobody is left to hand a texture to
            }
            TextureCache* cache = *self;
            --cache->pendingAsync_;
            Texture2D* texture = fullPath.empty() ? nullptr : cache->getTextureForKey(fullPath);
            if (texture == nullptr && image) {
                texture = cache->addImage(*image, fullPath);
            }
            if (texture == nullptr) {
                texture = cached.get();  // removed from the cache after the request, but still a good texture
            }
            if (callback) {
                callback(texture);
            }
        });
}

Texture2D* TextureCache::getTextureForKey(const std::string& key) const {
    auto it = textures_.find(key);
    if (it != textures_.end()) {
        return it->second.get();
    }
    if (FileUtils::isAbsolutePath(key)) {
        return nullptr;
    }
    const std::string fullPath = FileUtils::getInstance()->fullPathForFilename(key);
    it = fullPath.empty() ? textures_.end() : textures_.find(fullPath);
    return it != textures_.end() ? it->second.get() : nullptr;
}

std::string TextureCache::getKeyForTexture(const Texture2D* texture) const {
    for (const auto& [key, value] : textures_) {
        if (value.get() == texture) {
            return key;
        }
    }
    return {};
}

void TextureCache::removeTextureForKey(const std::string& key) {
    if (textures_.erase(key) == 0 && !FileUtils::isAbsolutePath(key)) {
        const std::string fullPath = FileUtils::getInstance()->fullPathForFilename(key);
        if (!fullPath.empty()) {
            textures_.erase(fullPath);
        }
    }
}

void TextureCache::removeTexture(Texture2D* texture) {
    for (auto it = textures_.begin(); it != textures_.end();) {
        it = it->second.get() == texture ? textures_.erase(it) : std::next(it);
    }
}

void TextureCache::removeUnusedTextures() {
    for (auto it = textures_.begin(); it != textures_.end();) {
        it = it->second->getReferenceCount() == 1 ? textures_.erase(it) : std::next(it);
    }
}

void TextureCache::removeAllTextures() {
    textures_.clear();
}

}  // namespace engine
