/*
 * Maps keys, mostly full file paths, to GL textures and loads image files into that map, either at
 * once or in the background. An asynchronous load is queued as a job, decoded by a worker thread
 * or, without threads, in short steps on the main thread, and posted back as an arrival. The main
 * thread then uploads arrivals in order within a texel budget and runs their callbacks. The mutex
 * guards the job queue, the stop flag and the count of images decoded but not yet answered; the
 * texture map and the arrival queue are touched without it, so they belong to the main thread.
 * Posted closures reach the cache through a weak pointer and do nothing once it is gone.
 */
#include "engine/render/TextureCache.h"

#include <cstdlib>

#include "engine/base/Log.h"
#include "engine/platform/Background.h"
#include "engine/platform/FileUtils.h"
#include "engine/platform/Image.h"
#include "engine/platform/MainThread.h"
#include "engine/platform/OnDemandFiles.h"

namespace engine {
namespace {
std::unique_ptr<TextureCache> gInstance;
}  // namespace

// Made on first use, and made anew by the next call after destroyInstance(). The check takes no
// lock.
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

// The worker is joined first because it still uses the members; only then is the shared back
// pointer nulled, which turns closures still waiting on the main thread into no-ops.
TextureCache::~TextureCache() {
    stopWorker();
    *self_ = nullptr;
}

// The process-wide cache lives until the statics go: its worker must stop before the ones it uses (the main-thread
// queue, FileUtils) are destroyed, which happens before the cache's own turn. Statics made before the registration
// are destroyed after its handler runs.
void TextureCache::stopWorkerAtExit() {
    static const bool registered = [] {
        MainThread::pending();
        FileUtils::getInstance();
        return std::atexit([] {
                   if (gInstance) {
                       gInstance->stopWorker();
                   }
               }) == 0;
    }();
    (void)registered;
}

// Drops the jobs not yet started, so their callbacks never run, and waits for a decode in progress
// to end. Harmless when no worker was started or when called twice, since joinable() is then
// false.
void TextureCache::stopWorker() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Set under the mutex so that the worker cannot miss it between testing its wait condition
        // and going to sleep.
        stopping_ = true;
        jobs_.clear();
    }
    wake_.notify_all();
    if (worker_.joinable()) {
        worker_.join();
    }
}

std::string TextureCache::resolveKey(const std::string& name) const {
    if (FileUtils::isAbsolutePath(name)) {
        return name;
    }
    return FileUtils::getInstance()->fullPathForFilename(name);
}

// Loads on the calling thread, blocking for both decode and upload. The map is asked first, so a
// file already loaded under its full path is not decoded again.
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
    // Replaces a texture already stored under this key; the cache then no longer holds the old
    // one.
    textures_[key] = texture;
    return texture;
}

void TextureCache::addImageAsync(const std::string& fileName, std::function<void(Texture2D*)> callback) {
    // Resolved here, so the worker never reads the search paths while the main thread may change them.
    const std::string fullPath = resolveKey(fileName);
    // Counted for cached and missing files too, because each request ends in answerArrivals(),
    // which takes one off.
    ++pendingAsync_;
    Texture2D* cached = fullPath.empty() ? nullptr : getTextureForKey(fullPath);
    if (fullPath.empty() || cached != nullptr) {
        if (fullPath.empty()) {
            logError("render", "texture file \"%s\" not found in the search paths", fileName.c_str());
        }
        // Even an answer known now goes through the main-thread queue, so the callback is not run
        // from inside this call. The arrival carries the cached texture in case it leaves the map
        // before then.
        deliver({fullPath, nullptr, std::move(callback), cached});
        return;
    }
    {
        std::lock_guard<std::mutex> lock(mutex_);
        jobs_.push_back({fullPath, std::move(callback)});
        if (!Background::threadsAvailable()) {
            scheduleStep();
            return;
        }
        // The thread is started by the first load that needs it. It blocks on the mutex until this
        // scope ends, and by then the job is already queued.
        if (!worker_.joinable()) {
            stopWorkerAtExit();
            worker_ = std::thread([this] { workerLoop(); });
        }
    }
    wake_.notify_one();
}

// Without threads, the decodes run in steps on the main thread: an image a few rows a step, so that one image does not
// hold a frame. The task ends when no job is left or when kMaxDecodedAhead images wait for their upload; an upload
// (answerArrivals) schedules it again. Called with mutex_ held.
void TextureCache::scheduleStep() {
    // One task at most is scheduled. A half-decoded image justifies a step even with no jobs left
    // or the decoded limit reached, since it has already left the queue.
    if (stepScheduled_ || (!stepping_ && (jobs_.empty() || decodedAhead_ >= kMaxDecodedAhead))) {
        return;
    }
    stepScheduled_ = true;
    std::weak_ptr<TextureCache*> weak = self_;
    Background::addTask(
        [weak] {
            auto self = weak.lock();
            return self && *self != nullptr && (*self)->step();
        },
        "the texture loads");
}

// Does one slice of work and returns whether the task should run again. An image in progress is
// finished before another job is taken.
bool TextureCache::step() {
    if (stepping_) {
        continueDecode();
        return true;
    }
    Job job;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (jobs_.empty() || decodedAhead_ >= kMaxDecodedAhead) {
            // Cleared under the same lock as the test, so a job added right afterwards finds the
            // flag down and schedules a new task.
            stepScheduled_ = false;
            return false;
        }
        job = std::move(jobs_.front());
        jobs_.pop_front();
    }
    if (!job.fetchAsked && OnDemandFiles::pendingSize(job.fullPath) >= 0) {
        // A file the page has not fetched yet: fetched without holding the frame, decoded by a later step.
        job.fetchAsked = true;
        auto held = std::make_shared<Job>(std::move(job));
        std::weak_ptr<TextureCache*> weak = self_;
        // Called with the mutex released, since the callback locks it. The fetch result is
        // ignored: the job returns to the front of the queue either way, and fetchAsked keeps it
        // from asking twice, so a failed fetch shows up as a failed read below.
        OnDemandFiles::fetchAsync(held->fullPath, [weak, held](bool) {
            auto alive = weak.lock();
            if (!alive || *alive == nullptr) {
                return;
            }
            std::lock_guard<std::mutex> lock((*alive)->mutex_);
            (*alive)->jobs_.push_front(std::move(*held));
            (*alive)->scheduleStep();
        });
        return true;
    }
    auto decoding = std::make_unique<Stepping>();
    decoding->job = std::move(job);
    if (!FileUtils::getInstance()->getContents(decoding->job.fullPath, decoding->bytes)) {
        const std::string error = "cannot read " + decoding->job.fullPath;
        finishDecode(std::move(decoding->job), nullptr, error);
        return true;
    }
    const auto* bytes = reinterpret_cast<const uint8_t*>(decoding->bytes.data());
    if (!decoding->reader.open(bytes, decoding->bytes.size())) {
        finishDecode(std::move(decoding->job), nullptr, decoding->reader.lastError());
        return true;
    }
    stepping_ = std::move(decoding);
    continueDecode();
    return true;
}

void TextureCache::continueDecode() {
    ImageRowDecoder& reader = stepping_->reader;
    // The row count keeps a step near kStepPixels pixels whatever the width. For a row wider than
    // that the division gives 0, and the lower bound of 1 keeps the decode moving.
    if (reader.readRows(std::max(1, kStepPixels / reader.getRowWidth()))) {
        return;
    }
    std::unique_ptr<Stepping> done = std::move(stepping_);
    auto image = std::make_shared<Image>();
    const bool ok = done->reader.take(*image);
    finishDecode(std::move(done->job), ok ? std::move(image) : nullptr, done->reader.lastError());
}

void TextureCache::workerLoop() {
    for (;;) {
        Job job;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            // Besides waiting for work, this holds the worker back while kMaxDecodedAhead decoded
            // images await their answer, which bounds the memory they take. answerArrivals() wakes
            // it after lowering the count.
            wake_.wait(lock, [this] { return stopping_ || (!jobs_.empty() && decodedAhead_ < kMaxDecodedAhead); });
            if (stopping_) {
                return;
            }
            job = std::move(jobs_.front());
            jobs_.pop_front();
        }
        decode(std::move(job));
    }
}

void TextureCache::decode(Job job) {
    auto image = std::make_shared<Image>();
    const bool ok = image->initWithImageFile(job.fullPath);
    const std::string error = image->lastError();
    finishDecode(std::move(job), ok ? std::move(image) : nullptr, error);
}

// Common end of both decoding paths. A failure is delivered as well, with a null image, so the
// request still gets its callback.
void TextureCache::finishDecode(Job job, std::shared_ptr<Image> image, const std::string& error) {
    if (!image) {
        logError("render", "texture file \"%s\" cannot be decoded: %s", job.fullPath.c_str(), error.c_str());
    } else {
        // Here rather than in the upload, which has the main thread's frame to share.
        image->premultiplyAlpha();
        std::lock_guard<std::mutex> lock(mutex_);
        // Raised before the arrival is posted, so the main thread cannot lower the count first.
        ++decodedAhead_;
    }
    // Read before the image is moved into the arrival, after which the pointer would be null. Only
    // arrivals marked this way lower decodedAhead_ again.
    const bool decoded = image != nullptr;
    deliver({std::move(job.fullPath), std::move(image), std::move(job.callback), nullptr, decoded});
}

void TextureCache::deliver(Arrival arrival) {
    std::weak_ptr<TextureCache*> weak = self_;
    MainThread::post([weak, arrival = std::move(arrival)]() mutable {
        auto self = weak.lock();
        if (!self || *self == nullptr) {
            return;  // the cache went away; nobody is left to hand a texture to
        }
        (*self)->arrived_.push_back(std::move(arrival));
        (*self)->answerArrivals();
    });
}

// Limits the texels uploaded per drain of the main-thread queue; a budget of 0 means no limit. The
// first image of a drain passes whatever its size, or one larger than the budget would wait
// forever. With a budget of 1000 and 800 used, an image of 400 is refused (1200 > 1000) and passes
// in the next drain, where the sum restarts at 0.
bool TextureCache::takeUploadBudget(size_t texels) {
    const unsigned long long drain = MainThread::drainCount();
    if (drain != budgetDrain_) {
        budgetDrain_ = drain;
        uploadedTexels_ = 0;
    }
    if (uploadBudget_ != 0 && uploadedTexels_ > 0 && uploadedTexels_ + texels > uploadBudget_) {
        return false;
    }
    uploadedTexels_ += texels;
    return true;
}

void TextureCache::answerArrivals() {
    while (!arrived_.empty()) {
        Arrival& next = arrived_.front();
        // Looked up again because the file may have been loaded since the request. Two requests
        // for one file may both decode it, but the second finds the first one's texture and skips
        // the upload.
        Texture2D* texture = next.fullPath.empty() ? nullptr : getTextureForKey(next.fullPath);
        if (texture == nullptr && next.image) {
            const size_t texels = static_cast<size_t>(next.image->getWidth()) * next.image->getHeight();
            if (!takeUploadBudget(texels)) {
                // The flag allows one posted continuation at a time, however many arrivals run
                // into the budget. The refused arrival stays at the front, so the order of answers
                // is kept.
                if (!answerPosted_) {
                    answerPosted_ = true;
                    std::weak_ptr<TextureCache*> weak = self_;
                    MainThread::post([weak] {
                        auto self = weak.lock();
                        if (self && *self != nullptr) {
                            (*self)->answerPosted_ = false;
                            (*self)->answerArrivals();
                        }
                    });
                }
                return;
            }
            texture = addImage(*next.image, next.fullPath);
        }
        if (texture == nullptr) {
            texture = next.cached.get();  // removed from the cache after the request, but still a good texture
        }
        // Off the queue before the callback, which may ask for more loads (or answer them) itself.
        Arrival done = std::move(next);
        arrived_.pop_front();
        --pendingAsync_;
        if (done.decoded) {
            {
                std::lock_guard<std::mutex> lock(mutex_);
                --decodedAhead_;
                // No joinable worker means the decodes run in steps, and the stepping task may
                // have ended at the decoded limit, so it is scheduled again here.
                if (!worker_.joinable()) {
                    scheduleStep();
                }
            }
            wake_.notify_one();
        }
        if (done.callback) {
            done.callback(texture);
        }
    }
}

// The key is tried as given, then as a file name resolved to its full path. A texture loaded by a
// relative name is stored under the full path, so it is found on the second try.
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

// Searches the whole map by pointer and returns an empty string when the texture is not in it.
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

// Goes through the whole map, since one texture may be stored under several keys.
void TextureCache::removeTexture(Texture2D* texture) {
    for (auto it = textures_.begin(); it != textures_.end();) {
        it = it->second.get() == texture ? textures_.erase(it) : std::next(it);
    }
}

void TextureCache::removeUnusedTextures() {
    for (auto it = textures_.begin(); it != textures_.end();) {
        // A count of 1 means the cache holds the only reference. A texture stored under two keys
        // has at least two and stays.
        it = it->second->getReferenceCount() == 1 ? textures_.erase(it) : std::next(it);
    }
}

void TextureCache::removeAllTextures() {
    textures_.clear();
}

}  // namespace engine
