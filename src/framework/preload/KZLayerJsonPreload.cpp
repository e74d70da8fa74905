/*
 * Loads ahead of time the images and skeletons that a layout file names, or those of one skeleton
 * and atlas pair. submit() queues a task, and two workers, or a background step where there are no
 * threads, run it and put an info into results_. On the main thread checkStep() takes one info at
 * a time, submits its nested layouts and loads its images. An info with skeletons then goes
 * through the workers a second time to build their data, and complete() reports and frees it.
 * taskMutex_ guards the task queue and the stop flag, resultMutex_ the results.
 */
#include "framework/preload/KZLayerJsonPreload.h"

#include <algorithm>
#include <utility>

#include "engine/base/Log.h"
#include "engine/director/Director.h"
#include "engine/director/Scheduler.h"
#include "engine/platform/Background.h"
#include "engine/platform/FileUtils.h"
#include "engine/render/TextureCache.h"
#include "framework/skeleton/KZSkeletonData.h"

namespace framework {

using engine::JsonValue;

namespace {

constexpr const char* kTag = "KZUtils";
// Each key, together with this as the target, names one scheduled callback, so scheduling and
// unscheduling have to use the same pair.
constexpr const char* kCheckKey = "KZLayerJsonPreloadCheck";
constexpr const char* kImagesDoneKey = "KZLayerJsonPreloadImagesDone";

// The slash stays on, so a file name can be appended directly: "ui/main.json" gives "ui/", and a
// bare name gives an empty string.
std::string folderOf(const std::string& file) {
    const size_t slash = file.find_last_of('/');
    return slash == std::string::npos ? std::string() : file.substr(0, slash + 1);
}

std::string replaceAll(std::string text, const std::string& from, const std::string& to) {
    // The search goes on behind the inserted text, so a replacement that contains the searched
    // text is not replaced again. The searched text must not be empty, since an empty one matches
    // at any position.
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
        text.replace(at, from.size(), to);
    }
    return text;
}

/// The "Path" of a file object ({"Path": ...} in 2.x, {"path": ...} in 1.x; names match without case).
std::string pathOf(const JsonValue& record, const char* member) {
    const char* path = record.find(member).getString("Path");
    return path != nullptr ? std::string(path) : std::string();
}

void addSkeleton(PreloadJsonResourceInfo& info, const std::string& file, const std::string& atlas) {
    // The atlas pages join the info's images, so they are loaded in the first phase, before the
    // second phase builds the skeleton data.
    KZLayerJsonPreload::parseAtlasFile(atlas, info);
    info.skeletons.emplace(file, atlas);  // the first entry for a file wins
}

// The walks keep their own stack: a layout nested ten thousand levels deep must not exhaust the thread's.
template <typename Visit>
void walk(const JsonValue& start, const char* childrenMember, Visit visit) {
    std::vector<JsonValue> stack;
    if (start.isObject()) {
        stack.push_back(start);
    }
    while (!stack.empty()) {
        // Copied, because pop_back() ends the life of the element that back() refers to.
        const JsonValue record = stack.back();
        stack.pop_back();
        // A visitor that returns false cuts off the record's whole subtree.
        if (!visit(record)) {
            continue;
        }
        const JsonValue children = record.find(childrenMember);
        // Pushed last to first so that children are visited in file order.
        for (int i = children.size() - 1; i >= 0; --i) {
            const JsonValue child = children.itemAt(i);
            if (child.isObject()) {
                stack.push_back(child);
            }
        }
    }
}

}  // namespace

// Missing files are dropped here, so they never enter the count that imageFinished() waits for. No
// lock is needed: an info belongs to one thread at a time and changes hands through the locked
// queues.
void PreloadJsonResourceInfo::addImage(const std::string& path) {
    if (!path.empty() && engine::FileUtils::getInstance()->isFileExist(path)) {
        images.insert(path);
    }
}

KZLayerJsonPreload* KZLayerJsonPreload::getInstance() {
    static KZLayerJsonPreload* instance = new KZLayerJsonPreload();
    return instance;
}

KZLayerJsonPreload::KZLayerJsonPreload() {
    engine::Director::getInstance()->addShutdownHook([this] { shutdown(); });
}

void KZLayerJsonPreload::startWorkers() {
    // A filled list means the workers are running. shutdown() empties it, and resetting the flag
    // below lets a later submit() start new ones.
    if (!workers_.empty()) {
        return;
    }
    {
        std::lock_guard<std::mutex> lock(taskMutex_);
        stopping_ = false;
    }
    for (int i = 0; i < 2; ++i) {
        workers_.emplace_back([this] { workerLoop(); });
    }
}

void KZLayerJsonPreload::shutdown() {
    // A second-phase task and the info loading images share their info with nobody else; each is freed once.
    std::set<PreloadJsonResourceInfo*> infos;
    {
        std::lock_guard<std::mutex> lock(taskMutex_);
        stopping_ = true;
        // Only second-phase tasks carry an info; the others hold nothing that has to be deleted by
        // hand.
        for (const PreloadInfo& task : tasks_) {
            if (task.resourceInfo != nullptr) {
                infos.insert(task.resourceInfo);
            }
        }
        tasks_.clear();
    }
    taskWake_.notify_all();
    // A worker finishes the file it is on (a layout or a skeleton: milliseconds), then sees the flag.
    for (std::thread& worker : workers_) {
        // Both locks are free at this point. A worker needs resultMutex_ to deliver its last
        // result and taskMutex_ to see the flag, so joining with either held could block for good.
        worker.join();
    }
    workers_.clear();
    // Collected after the joins, when no worker can add another result. The preloads dropped here
    // get neither their callback nor the complete event.
    std::deque<PreloadJsonResourceInfo*> results;
    {
        std::lock_guard<std::mutex> lock(resultMutex_);
        results.swap(results_);
    }
    infos.insert(results.begin(), results.end());
    if (current_ != nullptr) {
        infos.insert(current_);
    }
    for (PreloadJsonResourceInfo* info : infos) {
        delete info;
    }
    engine::Scheduler& scheduler = engine::Director::getInstance()->getScheduler();
    scheduler.unschedule(kCheckKey, this);
    scheduler.unschedule(kImagesDoneKey, this);
    taskCount_ = 0;
    busy_ = false;
    current_ = nullptr;
    finishedImages_ = 0;
    pendingImages_.clear();
    nextImage_ = 0;
    // Image loads still under way carry the older number, so their callbacks return without
    // touching the cleared state.
    ++generation_;
}

void KZLayerJsonPreload::asyncPreload(const std::string& file, void* userData, PreloadInfo::Callback callback) {
    engine::Director::getInstance()->getEventDispatcher().dispatchCustomEvent(kStartEvent, userData);
    PreloadInfo task;
    task.file = file;
    task.userData = userData;
    task.callback = std::move(callback);
    submit(std::move(task));
}

void KZLayerJsonPreload::asyncPreloadSpine(const std::string& skeletonFile, const std::string& atlasFile,
                                           void* userData, PreloadInfo::Callback callback) {
    engine::Director::getInstance()->getEventDispatcher().dispatchCustomEvent(kStartEvent, userData);
    PreloadInfo task;
    task.file = skeletonFile;
    // A non-empty atlas is what makes runTask() treat the file as a skeleton instead of parsing it
    // as a layout.
    task.atlas = atlasFile;
    task.userData = userData;
    task.callback = std::move(callback);
    submit(std::move(task));
}

void KZLayerJsonPreload::submit(PreloadInfo task) {
    const bool threads = engine::Background::threadsAvailable();
    if (threads) {
        startWorkers();
    }
    {
        std::lock_guard<std::mutex> lock(taskMutex_);
        tasks_.push_back(std::move(task));
    }
    if (threads) {
        taskWake_.notify_one();
    } else {
        scheduleStep();
    }
    // Counts the tasks whose result checkStep() has not taken yet. The check is scheduled when the
    // count leaves zero and unscheduled when it returns there, so nothing is polled while idle.
    if (taskCount_++ == 0) {
        engine::Director::getInstance()->getScheduler().schedule([this](float) { checkStep(); }, this, kCheckKey, 0.0f);
    }
}

void KZLayerJsonPreload::workerLoop() {
    for (;;) {
        PreloadInfo task;
        {
            std::unique_lock<std::mutex> lock(taskMutex_);
            // The predicate covers wake-ups without cause and tasks queued before the wait began.
            // Stopping wins over tasks that are still queued.
            taskWake_.wait(lock, [this] { return stopping_ || !tasks_.empty(); });
            if (stopping_) {
                return;
            }
            task = std::move(tasks_.front());
            tasks_.pop_front();
        }
        // Run outside the lock, so the other worker can take a task and the main thread can submit
        // while this file is parsed.
        runTask(std::move(task));
    }
}

// Without threads: one task a step on the main thread, until none is left.
void KZLayerJsonPreload::scheduleStep() {
    // One repeating step serves all submissions. The flag stays set until a step finds the queue
    // empty, and the next submit() then starts a new one.
    if (stepScheduled_) {
        return;
    }
    stepScheduled_ = true;
    engine::Background::addTask(
        [this] {
            PreloadInfo task;
            {
                std::lock_guard<std::mutex> lock(taskMutex_);
                if (tasks_.empty()) {
                    stepScheduled_ = false;
                    return false;
                }
                task = std::move(tasks_.front());
                tasks_.pop_front();
            }
            runTask(std::move(task));
            return true;
        },
        "the layout preloads");
}

void KZLayerJsonPreload::runTask(PreloadInfo task) {
    PreloadJsonResourceInfo* info = task.resourceInfo;
    // A task with an info is in its second phase, after its images have loaded. The done flag set
    // here tells checkStep() to complete it rather than load the images again.
    if (info != nullptr) {
        for (const auto& skeleton : info->skeletons) {
            KZSkeletonDataCache::getInstance()->addSkeletonData(skeleton.first, skeleton.second);
        }
        info->done = true;
    } else {
        info = new PreloadJsonResourceInfo();
        info->task = std::move(task);
        if (!info->task.atlas.empty()) {
            addSkeleton(*info, info->task.file, info->task.atlas);
        } else {
            // The result is not needed: a layout that cannot be parsed leaves an empty info, which
            // still travels the whole way, so the callback comes and the task count goes down.
            parseJson(*info);
        }
    }
    std::lock_guard<std::mutex> lock(resultMutex_);
    results_.push_back(info);
}

bool KZLayerJsonPreload::parseJson(PreloadJsonResourceInfo& info) {
    engine::JsonDocument document;
    if (!document.parseFile(info.task.file)) {
        engine::logDebug(kTag, "%s: %s", "preload",
                         ("the layout " + info.task.file + " is missing or not JSON").c_str());
        return false;
    }
    const JsonValue root = document.root();
    if (root.has("widgetTree")) {
        parseJsonPreloadRoot1x(info, root);
    } else {
        parseJsonPreloadRoot2x(info, root);
    }
    return true;
}

void KZLayerJsonPreload::parseJsonPreloadRoot1x(PreloadJsonResourceInfo& info, const JsonValue& root) {
    const JsonValue textures = root.find("textures");
    const JsonValue sheets = root.find("texturesPng");
    // With equal, non-zero counts, such as 2 textures and 2 sheets, the sheets are loaded and the
    // images named by single widgets are skipped. With 3 and 2 it is the other way round.
    // Skeletons are collected in both cases.
    const bool sheetsOnly =
        textures.isArray() && sheets.isArray() && textures.size() > 0 && textures.size() == sheets.size();
    if (sheetsOnly) {
        const std::string folder = folderOf(info.task.file);
        for (const JsonValue sheet : sheets) {
            if (sheet.isString()) {
                info.addImage(folder + std::string(sheet.stringView()));
            }
        }
    }
    walk(root.find("widgetTree"), "children", [&](const JsonValue& record) {
        // The test keeps a null away from the std::string constructor, where it would be undefined
        // behaviour.
        const std::string kind = record.getString("classname", "") ? record.getString("classname", "") : "";
        const JsonValue options = record.find("options");
        if (kind == "QMSpineView") {
            // The property is a string that itself holds JSON, so it needs a document of its own.
            const char* custom = options.getString("customProperty");
            engine::JsonDocument property;
            if (custom != nullptr && property.parse(custom)) {
                const char* json = property.root().getString("JsonFile");
                const char* atlas = property.root().getString("AtlasFile");
                if (json != nullptr && atlas != nullptr) {
                    addSkeleton(info, json, atlas);
                }
            }
        } else if (!sheetsOnly) {
            if (kind == "ImageView") {
                info.addImage(pathOf(options, "fileNameData"));
            } else if (kind == "LabelBMFont") {
                // The font's image is taken to have the font file's name: "num.fnt" gives
                // "num.png". If there is no such file, addImage() drops it.
                info.addImage(replaceAll(pathOf(options, "fileNameData"), ".fnt", ".png"));
            } else if (kind == "Button") {
                info.addImage(pathOf(options, "normalData"));
                info.addImage(pathOf(options, "pressedData"));
                info.addImage(pathOf(options, "disabledData"));
            }
        }
        return true;
    });
}

void KZLayerJsonPreload::parseJsonPreloadRoot2x(PreloadJsonResourceInfo& info, const JsonValue& root) {
    const JsonValue content = root.find("Content").find("Content");
    walk(content.find("ObjectData"), "Children", [&](const JsonValue& record) {
        const std::string kind = record.getString("ctype", "") ? record.getString("ctype", "") : "";
        const bool sprite = kind == "SpriteObjectData" || kind == "QMSpriteObjectData";
        const bool skeleton = kind == "QMSpineObjectData";
        if ((sprite || skeleton) && (record.getBool("EditorOnly") || record.getBool("LayoutOnly"))) {
            return false;  // skipped with all its children
        }
        if (sprite || kind == "ImageViewObjectData" || kind == "PanelObjectData" || kind == "LayerObjectData" ||
            kind == "SingleNodeObjectData") {
            info.addImage(pathOf(record, "FileData"));
        } else if (kind == "ButtonObjectData") {
            info.addImage(pathOf(record, "NormalFileData"));
            info.addImage(pathOf(record, "PressedFileData"));
            info.addImage(pathOf(record, "DisabledFileData"));
        } else if (skeleton) {
            const std::string json = pathOf(record, "JsonFile");
            if (!json.empty()) {
                // The record names only the skeleton, so the atlas path is derived from it:
                // "hero.json" gives "hero.atlas".
                addSkeleton(info, json, replaceAll(json, ".json", ".atlas"));
            }
        } else if (kind == "TextBMFontObjectData") {
            const std::string font = pathOf(record, "LabelBMFontFile_CNB");
            if (!font.empty()) {
                info.addImage(replaceAll(font, ".fnt", ".png"));
            }
        } else if (kind == "ProjectNodeObjectData") {
            const std::string nested = pathOf(record, "FileData");
            if (!nested.empty()) {
                // Only noted here, as this may run on a worker; checkStep() submits the nested
                // layouts on the main thread, where the task count and the scheduler are used.
                info.nestedLayouts.insert(nested);
            }
        }
        return true;
    });
    // Timelines that animate FileData swap the picture, so the image of each of their frames is
    // wanted as well.
    for (const JsonValue timeline : content.find("Animation").find("Timelines")) {
        const char* property = timeline.getString("Property");
        if (property == nullptr || std::string(property) != "FileData") {
            continue;
        }
        for (const JsonValue frame : timeline.find("Frames")) {
            info.addImage(pathOf(frame, "TextureFile"));
        }
    }
}

void KZLayerJsonPreload::parseAtlasFile(const std::string& atlasFile, PreloadJsonResourceInfo& info) {
    const std::string text = engine::FileUtils::getInstance()->getStringFromFile(atlasFile);
    const std::string folder = folderOf(atlasFile);
    bool hasPrevious = false;
    bool previousEmpty = false;
    size_t pos = 0;
    for (size_t end = text.find('\n'); end != std::string::npos; pos = end + 1, end = text.find('\n', pos)) {
        std::string line = text.substr(pos, end - pos);
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        // A page name is the line right after an empty one. In "ui/hero.atlas" the text
        // "\nhero.png\nsize: 64,64\n" yields "ui/hero.png", while the size line follows a filled
        // line and is passed over. Removing the '\r' above lets empty lines with Windows line ends
        // count as empty. Text after the last line break is not read.
        if (!line.empty() && hasPrevious && previousEmpty) {
            info.addImage(folder + line);
        }
        hasPrevious = true;
        previousEmpty = line.empty();
    }
}

void KZLayerJsonPreload::checkStep() {
    // Only one info loads images at a time, because current_, pendingImages_ and finishedImages_
    // describe a single one. Other results wait in the queue.
    if (busy_) {
        return;
    }
    PreloadJsonResourceInfo* info = nullptr;
    {
        std::lock_guard<std::mutex> lock(resultMutex_);
        if (results_.empty()) {
            return;
        }
        info = results_.front();
        results_.pop_front();
    }
    const std::set<std::string> nested = std::move(info->nestedLayouts);
    info->nestedLayouts.clear();
    for (const std::string& name : nested) {
        std::vector<std::string> chain = info->task.nestedIn;
        chain.push_back(info->task.file);
        // If A nests B and B nests A, B was submitted with the chain {A}; adding B gives {A, B},
        // and the A named in B is found there and skipped.
        if (std::find(chain.begin(), chain.end(), name) != chain.end()) {
            // Preloading it again would never end.
            engine::logDebug(kTag, "%s: %s", "preload",
                             ("the layout " + name + " is nested in itself through " + info->task.file).c_str());
            continue;
        }
        engine::Director::getInstance()->getEventDispatcher().dispatchCustomEvent(kStartEvent, nullptr);
        PreloadInfo task;
        task.file = name;
        task.nestedIn = std::move(chain);
        submit(std::move(task));
    }
    if (info->done) {
        complete(info);
    } else {
        busy_ = true;
        finishedImages_ = 0;
        current_ = info;
        if (info->images.empty()) {
            // With no images the single call makes the count 1, which is at least 0, so the info
            // ends by the same scheduled path as the others.
            imageFinished();
        } else {
            pendingImages_.assign(info->images.begin(), info->images.end());
            nextImage_ = 0;
            // Fills the loading slots; each finished image then starts the next one. With fewer
            // images than slots the surplus calls return at once.
            for (int i = 0; i < kImagesInFlight; ++i) {
                startNextImage();
            }
        }
    }
    // Lowered after the nested submits, so with one nested layout the count goes 1, 2, 1 and the
    // check stays scheduled.
    if (--taskCount_ == 0) {
        engine::Director::getInstance()->getScheduler().unschedule(kCheckKey, this);
    }
}

void KZLayerJsonPreload::startNextImage() {
    if (nextImage_ >= pendingImages_.size()) {
        return;
    }
    const std::string image = pendingImages_[nextImage_++];
    // The generation is captured by value, so the callback compares the number from its start with
    // the present one. The texture is not looked at, so an image that arrives as null counts as
    // finished too.
    engine::TextureCache::getInstance()->addImageAsync(image, [this, generation = generation_](engine::Texture2D*) {
        if (generation != generation_) {
            return;  // stopped since: the info is gone
        }
        imageFinished();
        startNextImage();
    });
}

void KZLayerJsonPreload::imageFinished() {
    ++finishedImages_;
    if (current_ != nullptr && finishedImages_ >= current_->images.size()) {
        // Left to the scheduler, so that complete() and the caller's callback do not run inside a
        // texture cache callback or in the middle of checkStep().
        engine::Director::getInstance()->getScheduler().schedule([this](float) { allImagesFinished(); }, this,
                                                                 kImagesDoneKey, 0.0f, 0);
    }
}

void KZLayerJsonPreload::allImagesFinished() {
    PreloadJsonResourceInfo* info = current_;
    if (info == nullptr) {
        return;
    }
    // Released before the info moves on, so the next check can take another result while this one
    // is in its second phase.
    busy_ = false;
    current_ = nullptr;
    if (!info->skeletons.empty()) {
        PreloadInfo second;
        // The callback and user data stay in the info's own task; this one only carries the info
        // back to a worker. submit() raises the count again and restarts the check if it had
        // stopped.
        second.file = info->task.file;
        second.resourceInfo = info;
        submit(std::move(second));
    } else {
        complete(info);
    }
}

void KZLayerJsonPreload::complete(PreloadJsonResourceInfo* info) {
    // Pages the workers decoded become textures here, on the main thread.
    for (const auto& skeleton : info->skeletons) {
        // A skeleton for which the cache has no data is passed over, and the preload still
        // completes.
        if (KZSkeletonData* data = KZSkeletonDataCache::getInstance()->getSkeletonData(skeleton.first)) {
            data->prepareTextures();
        }
    }
    // The info is in no queue and not in current_ by now, so it is deleted only here. The file
    // name handed to the callback belongs to it and is valid only during the call.
    if (info->task.callback) {
        info->task.callback(info->task.file, info->task.userData);
    }
    engine::Director::getInstance()->getEventDispatcher().dispatchCustomEvent(kCompleteEvent, info->task.userData);
    delete info;
}

}  // namespace framework
