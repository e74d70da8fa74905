#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "engine/base/Colors.h"
#include "engine/base/Geometry.h"
#include "engine/base/RefPtr.h"
#include "engine/director/Event.h"
#include "engine/director/EventDispatcher.h"
#include "engine/director/Touch.h"
#include "engine/director/ViewMetrics.h"
#include "engine/scene/DrawContext.h"
#include "engine/scene/Forward.h"
#include "engine/scene/NodeOwner.h"

namespace engine {

class Clock;
class Renderer;

/// A finger as the window layer reports it: the platform's own id for it (any value, stable while the finger is
/// down; the director gives the small touch ids) and where it is: window pixels from the top-left corner, y down
/// (design points, y up, for the design variant of queueTouches).
struct PlatformTouch {
    int64_t id = 0;
    float x = 0.0f;
    float y = 0.0f;
};

/// Runs the game: the view (design size, resolution policy, window size), the running scene and its changes, the
/// per-frame loop, and the queue of platform input. Main thread only, except the input queue.
///
/// Input: the director owns the one queue of platform input. Touch ids are given here (the smallest free one when a
/// finger goes down) and window pixels become design points here, with the view in force when the input is queued
/// (so input queued before a resize keeps its meaning); listeners get Touch objects. Every cancel goes through
/// cancelAllTouches at the frame's dispatch point.
///
/// One frame, mainLoop(): the scene change asked for since the previous frame takes effect; the queued platform
/// input is dispatched (touches, keys, cancels, in the order queued); the scheduler runs (per-frame updates, keyed
/// timers, then the run-on-main-thread queue); the actions step; the autorelease pool drains; the running scene
/// is drawn. dt is the clock's time since the previous frame (0 on the first frame and on the first frame after
/// startAnimation), the same for everyone in the frame.
///
/// Scene changes (runWithScene, replaceScene) take effect at the start of the next frame: without a transition
/// the old scene gets onExitTransitionDidStart, onExit and cleanup, then the new one onEnter and
/// onEnterTransitionDidFinish. With a transition see TransitionScene.
///
/// While the animation is stopped, mainLoop does nothing (no scheduler, actions or drawing) and platform input is
/// dropped; the touches that were down when it stopped are cancelled on the first frame after it starts again, so
/// their claimers always see the end of their gestures.
class Director final : public NodeOwner {
public:
    enum class Projection { ORTHOGRAPHIC_2D };

    /// The process-wide director (made on first use, never destroyed).
    static Director* getInstance();

    /// A director with a scheduler and an action manager of its own. It is the owner new nodes take (NodeOwner)
    /// from now until it is destroyed or a later director is made; its nodes must not outlive it in use.
    Director();
    ~Director();
    Director(const Director&) = delete;
    Director& operator=(const Director&) = delete;

    // -- view ----------------------------------------------------------------------------------------------------
    /// The window size in pixels (the design size until set).
    void setFrameSize(float width, float height);
    const Size& getFrameSize() const { return metrics_.frameSize; }
    /// The design size in points and how it fits the window; also the size new scenes and layers take.
    void setDesignResolutionSize(float width, float height, ResolutionPolicy policy);
    const Size& getDesignResolutionSize() const { return metrics_.designSize; }
    ResolutionPolicy getResolutionPolicy() const { return metrics_.policy; }
    const ViewMetrics& getViewMetrics() const { return metrics_; }
    /// The window size as the game sees it: the design size, points.
    const Size& getWinSize() const { return metrics_.designSize; }
    /// The design size times the content scale factor.
    Size getWinSizeInPixels() const { return metrics_.designSize * contentScaleFactor_; }
    const Size& getVisibleSize() const { return metrics_.visibleSize; }
    const Vec2& getVisibleOrigin() const { return metrics_.visibleOrigin; }
    Rect getVisibleRect() const { return {metrics_.visibleOrigin, metrics_.visibleSize}; }
    /// Window pixels per design point.
    float getScaleX() const { return metrics_.scaleX; }
    float getScaleY() const { return metrics_.scaleY; }
    /// Texture pixels per point of the resources in use (1 unless set).
    void setContentScaleFactor(float factor);
    float getContentScaleFactor() const { return contentScaleFactor_; }
    /// Window pixels (top-left origin, y down) to design points (y up), and back.
    Vec2 convertToGL(const Vec2& viewPoint) const { return metrics_.viewToDesign(viewPoint); }
    Vec2 convertToUI(const Vec2& designPoint) const { return metrics_.designToView(designPoint); }
    void setProjection(Projection projection);
    Projection getProjection() const { return projection_; }
    /// Puts the view's viewport, view scale and projection back on the renderer (after code that changed them).
    void setViewport();

    // -- loop ----------------------------------------------------------------------------------------------------
    /// The renderer the frame is drawn with (not owned; null draws nothing but still visits the scene).
    void setRenderer(Renderer* renderer);
    Renderer* getRenderer() const { return renderer_; }
    /// The colour the frame is cleared to before drawing.
    void setClearColor(const Color4F& color) { clearColor_ = color; }
    /// The clock dt is read from (not owned; null: Clock::shared()).
    void setClock(Clock* clock);
    Clock& getClock() const;
    /// The host's frame period, seconds (the director does not wait itself).
    void setAnimationInterval(double seconds);
    double getAnimationInterval() const { return animationInterval_; }
    void setDisplayStats(bool display) { displayStats_ = display; }
    bool isDisplayStats() const { return displayStats_; }

    /// Runs one frame (see the class comment).
    void mainLoop();
    /// Runs one frame with the given dt in seconds instead of the clock's (for hosts that keep their own time).
    void mainLoop(float dt);
    void stopAnimation();
    void startAnimation();
    bool isAnimating() const { return animating_; }
    /// The dt of the last frame run, seconds.
    float getDeltaTime() const { return deltaTime_; }
    /// Frames run so far (frames skipped while stopped do not count).
    uint64_t getTotalFrames() const { return totalFrames_; }
    /// The next frame gets dt 0 (after a long load, say).
    void setNextDeltaTimeZero() { nextDeltaZero_ = true; }

    // -- scenes --------------------------------------------------------------------------------------------------
    /// The first scene (retained); the same as replaceScene.
    void runWithScene(Scene* scene);
    /// Shows the scene (retained) from the start of the next frame; a later call before then wins.
    void replaceScene(Scene* scene);
    /// The scene being shown (a transition while one runs), or null.
    Scene* getRunningScene() const { return running_.get(); }
    /// The scene waiting for the next frame, or null.
    Scene* getNextScene() const { return next_.get(); }
    /// Ends the running scene now (exit and clean-up), drops the waiting one and all touches and queued input.
    void end();

    // -- input ---------------------------------------------------------------------------------------------------
    /// Queues touches for the next frame's dispatch; safe from any thread. Dropped while the animation is stopped.
    /// A began for an id already down, or beyond EventTouch::MAX_TOUCHES fingers, is ignored, as are moved, ended
    /// and cancelled for ids that are not down.
    void queueTouches(EventTouch::EventCode code, const std::vector<PlatformTouch>& touches);
    /// The same with x, y in design points (y up), for scripted fingers.
    void queueTouchesInDesign(EventTouch::EventCode code, const std::vector<PlatformTouch>& touches);
    /// Queues the cancel of every touch that is down (focus lost, going to the background); safe from any thread.
    void queueCancelAllTouches();
    /// Queues a key press or release for the next frame's dispatch; safe from any thread.
    void queueKey(KeyCode code, bool pressed);
    /// Number of queued input events (tests and diagnostics).
    size_t getQueuedInputCount() const;
    /// The touches that are down now, by id.
    std::vector<Touch*> getAllTouches() const;
    EventDispatcher& getEventDispatcher() { return dispatcher_; }

    // -- caches --------------------------------------------------------------------------------------------------
    /// Registers a function that purgeCachedData calls (caches free what nothing uses); returns its handle.
    int addPurgeHook(std::function<void()> hook);
    void removePurgeHook(int handle);
    /// Calls every purge hook, in the order they were added.
    void purgeCachedData();

    // -- the end of a run ----------------------------------------------------------------------------------------
    /// Registers a function that runShutdownHooks calls once the run has ended: worker threads of caches and
    /// loaders stop and are joined there, before the process's static services go. Returns its handle.
    int addShutdownHook(std::function<void()> hook);
    void removeShutdownHook(int handle);
    /// Calls every shutdown hook, in the order they were added (the host's teardown, after end()). They stay
    /// registered: a later run in the same process ends the same way.
    void runShutdownHooks();

    Scheduler& getScheduler() const { return *scheduler_; }
    ActionManager& getActionManager() const { return *actions_; }
    NodeTimers& nodeTimers() override;
    NodeActions& nodeActions() override;

private:
    /// A finger of a queued report, in both spaces (converted when queued).
    struct QueuedTouch {
        int64_t platformId = 0;
        Vec2 location;  // design points
        Vec2 view;      // window pixels
    };
    struct QueuedInput {
        enum class Kind { Touches, Key, CancelAll };
        Kind kind = Kind::Touches;
        EventTouch::EventCode code = EventTouch::EventCode::BEGAN;
        std::vector<QueuedTouch> touches;
        KeyCode key = KeyCode::KEY_NONE;
        bool pressed = false;
    };

    void applyNextScene();
    void processInput();
    void enqueue(QueuedInput item);
    void queueTouchInput(EventTouch::EventCode code, const std::vector<PlatformTouch>& touches, bool inDesign);
    void dispatchTouches(const QueuedInput& item);
    void runFrame(float dt);
    void cancelAllTouches();
    void drawScene();
    void applyViewToRenderer();
    bool inTransition() const;

    std::unique_ptr<Scheduler> scheduler_;
    std::unique_ptr<ActionManager> actions_;
    EventDispatcher dispatcher_;
    Renderer* renderer_ = nullptr;
    Clock* clock_ = nullptr;
    DrawContext plainContext_;

    ViewMetrics metrics_;
    float contentScaleFactor_ = 1.0f;
    Projection projection_ = Projection::ORTHOGRAPHIC_2D;
    Color4F clearColor_{0.0f, 0.0f, 0.0f, 1.0f};
    double animationInterval_ = 1.0 / 60;
    bool displayStats_ = false;

    RefPtr<Scene> running_;
    RefPtr<Scene> next_;

    std::atomic<bool> animating_{true};
    bool nextDeltaZero_ = true;
    bool cancelTouchesPending_ = false;
    double lastTime_ = 0.0;
    float deltaTime_ = 0.0f;
    uint64_t totalFrames_ = 0;
    uint32_t drawnFrames_ = 0;

    mutable std::mutex inputMutex_;
    std::vector<QueuedInput> input_;
    std::map<int64_t, RefPtr<Touch>> down_;  // platform id -> touch

    using Hooks = std::vector<std::pair<int, std::function<void()>>>;
    static void callHooks(const Hooks& hooks);
    Hooks purgeHooks_;
    Hooks shutdownHooks_;
    int nextPurgeHandle_ = 0;
};

}  // namespace engine
