/*
 * Runs the frame loop and owns what a frame works on: the running scene, one pending scene, the
 * queued input and the view metrics. replaceScene() and the queue methods only record a request;
 * the next mainLoop() acts on it. A frame applies the pending scene, dispatches input, steps
 * timers and actions, then draws. Changes to the view recompute the metrics and pass them to the
 * renderer if there is one. The input queue is guarded by inputMutex_, which is released before
 * handlers run.
 */
#include "engine/director/Director.h"

#include <algorithm>
#include <cmath>

#include "engine/actions/ActionManager.h"
#include "engine/base/Clock.h"
#include "engine/base/Log.h"
#include "engine/director/FrameDriver.h"
#include "engine/director/Scheduler.h"
#include "engine/director/TransitionScene.h"
#include "engine/platform/Background.h"
#include "engine/render/Renderer.h"
#include "engine/scene/RenderContext.h"
#include "engine/scene/Scene.h"

namespace engine {

namespace {

// Registered as a function and not as a pointer to the director, so the registration itself need
// not construct one.
NodeOwner* processWideOwner() {
    return Director::getInstance();
}

// Installed whenever the director is linked in, so a node that schedules before anyone asked for the director
// still finds the process-wide one.
[[maybe_unused]] const bool kFallbackInstalled = (NodeOwner::setFallback(&processWideOwner), true);

}  // namespace

Director* Director::getInstance() {
    // Never destroyed: nodes and caches may still reach it while the process shuts down.
    static Director* instance = new Director();
    return instance;
}

Director::Director() : scheduler_(std::make_unique<Scheduler>()), actions_(std::make_unique<ActionManager>()) {
    // Until the host reports a frame size, the default scene size stands in for both frame and
    // design.
    const Size& design = Scene::getDefaultSize();
    metrics_ = ViewMetrics::compute(design, design, ResolutionPolicy::SHOW_ALL);
}

Director::~Director() {
    end();
}

NodeTimers& Director::nodeTimers() {
    return *scheduler_;
}

NodeActions& Director::nodeActions() {
    return *actions_;
}

// -- view ------------------------------------------------------------------------------------------------------

void Director::setFrameSize(float width, float height) {
    metrics_ = ViewMetrics::compute({width, height}, metrics_.designSize, metrics_.policy);
    applyViewToRenderer();
}

void Director::setDesignResolutionSize(float width, float height, ResolutionPolicy policy) {
    if (!ENGINE_CHECK(width > 0 && height > 0, "design size must be positive; left unchanged")) {
        return;
    }
    metrics_ = ViewMetrics::compute(metrics_.frameSize, {width, height}, policy);
    // The default scene size follows the design size; the constructor reads the same default for
    // its first metrics.
    Scene::setDefaultSize({width, height});
    applyViewToRenderer();
}

void Director::setContentScaleFactor(float factor) {
    if (ENGINE_CHECK(factor > 0, "content scale factor must be positive; left unchanged")) {
        contentScaleFactor_ = factor;
    }
}

void Director::setProjection(Projection projection) {
    projection_ = projection;
    applyViewToRenderer();
}

void Director::setViewport() {
    applyViewToRenderer();
}

void Director::applyViewToRenderer() {
    // Without a renderer the metrics are still kept, and setRenderer() applies them once one is
    // set.
    if (renderer_ == nullptr) {
        return;
    }
    const Rect& v = metrics_.viewport;
    // The viewport takes whole pixels, so values are rounded to the nearest: 79.6 becomes 80,
    // where a plain cast would give 79.
    renderer_->setViewport({static_cast<int>(std::lround(v.origin.x)), static_cast<int>(std::lround(v.origin.y)),
                            static_cast<int>(std::lround(v.size.width)), static_cast<int>(std::lround(v.size.height))});
    renderer_->setViewScale(metrics_.scaleX, metrics_.scaleY);
    renderer_->setProjection(Mat4::orthographic(0, metrics_.designSize.width, 0, metrics_.designSize.height));
}

// -- loop ------------------------------------------------------------------------------------------------------

void Director::setRenderer(Renderer* renderer) {
    renderer_ = renderer;
    applyViewToRenderer();
}

void Director::setClock(Clock* clock) {
    clock_ = clock;
    // Another clock may count from another origin, so its time cannot be compared with lastTime_;
    // the next frame gets a step of 0.
    nextDeltaZero_ = true;
}

Clock& Director::getClock() const {
    return clock_ != nullptr ? *clock_ : Clock::shared();
}

void Director::setAnimationInterval(double seconds) {
    if (ENGINE_CHECK(seconds > 0, "animation interval must be positive; left unchanged")) {
        animationInterval_ = seconds;
    }
}

void Director::stopAnimation() {
    if (!animating_) {
        return;
    }
    animating_ = false;
    // Input that has not been dispatched yet is dropped. Touches already down stay in down_ until
    // startAnimation() arranges their cancellation.
    std::lock_guard<std::mutex> lock(inputMutex_);
    input_.clear();
}

void Director::startAnimation() {
    if (animating_) {
        return;
    }
    animating_ = true;
    // Keeps the time spent stopped out of the first step.
    nextDeltaZero_ = true;
    // Input is not queued while stopped, so a finger may have lifted unnoticed. Touches still
    // recorded as down are cancelled in the next frame's processInput().
    cancelTouchesPending_ = !down_.empty();
}

void Director::mainLoop() {
    const double now = getClock().now();
    // A clock that runs backwards gives 0, not a negative step: with lastTime_ at 10.0, a reading
    // of 10.5 gives 0.5 and one of 9.5 gives 0.
    const float dt = nextDeltaZero_ ? 0.0f : static_cast<float>(std::max(0.0, now - lastTime_));
    lastTime_ = now;
    runFrame(dt);
}

void Director::mainLoop(float dt) {
    // The caller supplies the step, but the time is still recorded so that a later mainLoop()
    // without an argument measures from this frame.
    lastTime_ = getClock().now();
    runFrame(nextDeltaZero_ ? 0.0f : std::max(0.0f, dt));
}

void Director::runFrame(float dt) {
    // Both mainLoop() overloads read this flag before calling here, so it can be cleared now. A
    // request made during the frame then counts for the next one.
    nextDeltaZero_ = false;
    if (!animating_) {
        std::lock_guard<std::mutex> lock(inputMutex_);
        input_.clear();
        return;
    }
    deltaTime_ = dt;
    Background::beginFrame();
    // The order matters: the new scene is in place before input and updates run, and drawing comes
    // last so it shows what they changed in this same frame.
    applyNextScene();
    processInput();
    stepEngineFrame(dt, *scheduler_, *actions_);
    drawScene();
    Background::endFrame();
    ++totalFrames_;
}

void Director::drawScene() {
    // With no renderer the scene is still visited, using a plain context, and the visit takes its
    // frame number from the same counter.
    if (renderer_ == nullptr) {
        if (running_) {
            plainContext_.frame = ++drawnFrames_;
            running_->visit(plainContext_);
        }
        return;
    }
    applyViewToRenderer();
    renderer_->clear(clearColor_);
    if (running_) {
        RenderContext context(*renderer_);
        context.frame = ++drawnFrames_;
        running_->visit(context);
    }
    renderer_->render();
}

// -- scenes ----------------------------------------------------------------------------------------------------

void Director::runWithScene(Scene* scene) {
    ENGINE_ASSERT(running_ == nullptr, "runWithScene with a scene running already; replaceScene was meant");
    // The first scene goes through the pending slot too, so it is entered in the next frame and
    // not during this call.
    replaceScene(scene);
}

void Director::replaceScene(Scene* scene) {
    if (!ENGINE_CHECK(scene != nullptr, "replaceScene with a null scene; the running scene stays")) {
        return;
    }
    // Only one request is kept, so a second call before the next frame replaces the first. The
    // running scene is not touched here, which lets its own callbacks ask for a replacement.
    next_ = scene;
}

bool Director::inTransition() const {
    // With no running scene the cast gets null and gives null, so the answer is false.
    return dynamic_cast<TransitionScene*>(running_.get()) != nullptr;
}

void Director::applyNextScene() {
    if (!next_) {
        return;
    }
    // The slot is emptied before any callback runs, so a scene that calls replaceScene() from
    // onEnter() leaves a request for the next frame.
    RefPtr<Scene> next = std::move(next_);
    if (auto* ending = dynamic_cast<TransitionScene*>(running_.get())) {
        // A transition ends when it finished (it asked for its in scene) or when another scene replaces it early.
        RefPtr<TransitionScene> hold(ending);
        // running_ may hold the last count on the transition, so hold keeps it alive while the
        // scene returned by end() takes its place.
        running_ = ending->end();
        running_->onEnterTransitionDidFinish();
        // When the request was for the transition's own in scene, the change is complete.
        // Otherwise that scene is now an ordinary running scene and is replaced below.
        if (next == running_) {
            return;
        }
    }
    if (next == running_) {
        return;
    }
    if (auto* transition = dynamic_cast<TransitionScene*>(next.get())) {
        if (!ENGINE_CHECK(transition->getInScene() != running_.get(),
                          "a transition to the scene that is running already; the scene stays as it is")) {
            return;
        }
        // Keeps the outgoing scene alive until start() has been given it.
        RefPtr<Scene> out = std::move(running_);
        running_ = next;
        // processInput() drops input during a transition, so a touch still down would never see
        // its end. Cancelling first closes it for the listeners.
        cancelAllTouches();
        transition->start(*this, out.get());
        return;
    }
    if (running_) {
        // The old scene is exited and cleaned up completely before the new one enters. running_ is
        // empty during those callbacks, and the local pointer keeps the old scene alive through
        // them.
        RefPtr<Scene> old = std::move(running_);
        old->onExitTransitionDidStart();
        old->onExit();
        old->cleanup();
    }
    running_ = next;
    running_->onEnter();
    running_->onEnterTransitionDidFinish();
}

void Director::end() {
    next_ = nullptr;
    cancelAllTouches();
    if (running_) {
        RefPtr<Scene> old = std::move(running_);
        // Ending in the middle of a transition first settles it on the scene end() returns. That
        // scene gets its enter-finished call before the exit calls, so the callbacks stay in
        // order.
        if (auto* transition = dynamic_cast<TransitionScene*>(old.get())) {
            old = transition->end();
            old->onEnterTransitionDidFinish();
        }
        old->onExitTransitionDidStart();
        old->onExit();
        old->cleanup();
    }
    {
        std::lock_guard<std::mutex> lock(inputMutex_);
        input_.clear();
    }
    down_.clear();
    cancelTouchesPending_ = false;
}

// -- input -----------------------------------------------------------------------------------------------------

void Director::queueTouches(EventTouch::EventCode code, const std::vector<PlatformTouch>& touches) {
    queueTouchInput(code, touches, false);
}

void Director::queueTouchesInDesign(EventTouch::EventCode code, const std::vector<PlatformTouch>& touches) {
    queueTouchInput(code, touches, true);
}

void Director::queueTouchInput(EventTouch::EventCode code, const std::vector<PlatformTouch>& touches, bool inDesign) {
    if (touches.empty()) {
        return;
    }
    QueuedInput item;
    item.code = code;
    item.touches.reserve(touches.size());
    // The one conversion between window pixels and design points, with the view of the time the input came.
    for (const PlatformTouch& p : touches) {
        const Vec2 given(p.x, p.y);
        item.touches.push_back(QueuedTouch{p.id, inDesign ? given : metrics_.viewToDesign(given),
                                           inDesign ? metrics_.designToView(given) : given});
    }
    enqueue(std::move(item));
}

// Goes through the queue so that the cancellation keeps its place among touches queued before and
// after it.
void Director::queueCancelAllTouches() {
    QueuedInput item;
    item.kind = QueuedInput::Kind::CancelAll;
    enqueue(std::move(item));
}

void Director::queueKey(KeyCode code, bool pressed) {
    QueuedInput item;
    item.kind = QueuedInput::Kind::Key;
    item.key = code;
    item.pressed = pressed;
    enqueue(std::move(item));
}

void Director::enqueue(QueuedInput item) {
    // Input that arrives while stopped is dropped, not saved for the restart.
    if (animating_) {
        std::lock_guard<std::mutex> lock(inputMutex_);
        input_.push_back(std::move(item));
    }
}

size_t Director::getQueuedInputCount() const {
    std::lock_guard<std::mutex> lock(inputMutex_);
    return input_.size();
}

// Sorted by touch id, so the result does not depend on the map's order. The pointers are borrowed
// and add no count.
std::vector<Touch*> Director::getAllTouches() const {
    std::vector<Touch*> out;
    out.reserve(down_.size());
    for (const auto& [id, touch] : down_) {
        out.push_back(touch.get());
    }
    std::sort(out.begin(), out.end(), [](const Touch* a, const Touch* b) { return a->getId() < b->getId(); });
    return out;
}

void Director::processInput() {
    std::vector<QueuedInput> items;
    {
        std::lock_guard<std::mutex> lock(inputMutex_);
        // Taking the whole queue at once keeps the lock short. Handlers run without it, so they
        // may queue input themselves, which is then handled in the next frame.
        items.swap(input_);
    }
    // Runs before the queued items, so stale touches are closed before a new press with the same
    // platform id is looked up.
    if (cancelTouchesPending_) {
        cancelTouchesPending_ = false;
        cancelAllTouches();
    }
    // The items taken above are lost here, not deferred until the transition is over.
    if (inTransition()) {
        return;  // nothing reacts to input while one scene turns into another
    }
    for (const QueuedInput& item : items) {
        switch (item.kind) {
            case QueuedInput::Kind::Key: {
                EventKeyboard event(item.key, item.pressed);
                dispatcher_.dispatchEvent(&event);
                break;
            }
            case QueuedInput::Kind::CancelAll:
                cancelAllTouches();
                break;
            case QueuedInput::Kind::Touches:
                dispatchTouches(item);
                break;
        }
    }
}

// Turns one report into at most one event. Platform ids are matched to Touch objects through
// down_, and fingers that cannot be matched are left out.
void Director::dispatchTouches(const QueuedInput& item) {
    using Code = EventTouch::EventCode;
    const Code code = item.code;
    std::vector<RefPtr<Touch>> batch;
    for (const QueuedTouch& p : item.touches) {
        const Vec2& view = p.view;
        const Vec2& location = p.location;
        auto it = down_.find(p.platformId);
        if (code == Code::BEGAN) {
            // A press for a finger already down, or one beyond the limit, is ignored. A refused
            // finger is not in down_, so its later moves and lift are skipped as well.
            if (it != down_.end() || down_.size() >= static_cast<size_t>(EventTouch::MAX_TOUCHES)) {
                continue;
            }
            // The smallest id not in use, so ids stay small and a lifted finger's id comes back.
            int id = 0;
            // With ids 0 and 2 in use, 0 is taken and 1 is free, so the new touch gets 1.
            while (std::any_of(down_.begin(), down_.end(), [id](const auto& e) { return e.second->getId() == id; })) {
                ++id;
            }
            RefPtr<Touch> touch = makeRef<Touch>();
            touch->setTouchInfo(id, location, view);
            down_.emplace(p.platformId, touch);
            batch.push_back(touch);
            continue;
        }
        // The finger was refused, already cancelled, or pressed while input was being dropped.
        if (it == down_.end()) {
            continue;
        }
        RefPtr<Touch> touch = it->second;
        if (std::find(batch.begin(), batch.end(), touch) != batch.end()) {
            continue;  // the same finger twice in one report
        }
        touch->moveTo(location, view);
        batch.push_back(touch);
        if (code == Code::ENDED || code == Code::CANCELLED) {
            // Removed before the dispatch, so a handler that calls getAllTouches() no longer sees
            // the lifted finger. The batch still holds a count and keeps the Touch alive for the
            // event.
            down_.erase(it);
        }
    }
    if (batch.empty()) {
        return;
    }
    // The event takes plain pointers; batch owns the touches until the dispatch returns.
    std::vector<Touch*> raw;
    raw.reserve(batch.size());
    for (const auto& t : batch) {
        raw.push_back(t.get());
    }
    EventTouch event(code, std::move(raw));
    dispatcher_.dispatchEvent(&event);
}

void Director::cancelAllTouches() {
    if (down_.empty()) {
        return;
    }
    std::vector<RefPtr<Touch>> held;
    std::vector<Touch*> raw;
    for (const auto& [id, touch] : down_) {
        held.push_back(touch);
    }
    // Cleared before the dispatch, so a handler that leads back here finds nothing left to cancel.
    // The counts in held keep the touches alive meanwhile.
    down_.clear();
    std::sort(held.begin(), held.end(),
              [](const RefPtr<Touch>& a, const RefPtr<Touch>& b) { return a->getId() < b->getId(); });
    for (const auto& t : held) {
        raw.push_back(t.get());
    }
    EventTouch event(EventTouch::EventCode::CANCELLED, std::move(raw));
    dispatcher_.dispatchEvent(&event);
}

// -- caches ----------------------------------------------------------------------------------------------------

int Director::addPurgeHook(std::function<void()> hook) {
    // Purge and shutdown hooks draw handles from one counter, so a handle from one list does not
    // match an entry in the other.
    const int handle = ++nextPurgeHandle_;
    purgeHooks_.emplace_back(handle, std::move(hook));
    return handle;
}

namespace {

// A handle that is not in the list removes nothing, so removing a hook twice does no harm.
void removeHook(std::vector<std::pair<int, std::function<void()>>>& hooks, int handle) {
    hooks.erase(
        std::remove_if(hooks.begin(), hooks.end(), [handle](const auto& entry) { return entry.first == handle; }),
        hooks.end());
}

}  // namespace

void Director::removePurgeHook(int handle) {
    removeHook(purgeHooks_, handle);
}

void Director::callHooks(const Hooks& hooks) {
    // A copy: a hook may add or remove hooks. One removed by an earlier hook is not called (its owner may be gone).
    const Hooks snapshot = hooks;
    for (const auto& [handle, hook] : snapshot) {
        // hooks refers to the live list, so this sees removals made since the copy. Hooks added
        // during the run are not in the copy and wait for the next call.
        const bool live =
            std::any_of(hooks.begin(), hooks.end(), [h = handle](const auto& entry) { return entry.first == h; });
        // Calling an empty std::function would throw, so an empty hook is skipped.
        if (live && hook) {
            hook();
        }
    }
}

void Director::purgeCachedData() {
    callHooks(purgeHooks_);
}

int Director::addShutdownHook(std::function<void()> hook) {
    const int handle = ++nextPurgeHandle_;
    shutdownHooks_.emplace_back(handle, std::move(hook));
    return handle;
}

void Director::removeShutdownHook(int handle) {
    removeHook(shutdownHooks_, handle);
}

void Director::runShutdownHooks() {
    // The hooks stay registered afterwards, so a second call runs them again.
    callHooks(shutdownHooks_);
}

}  // namespace engine
