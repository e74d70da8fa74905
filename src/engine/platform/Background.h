#pragma once

#include <functional>

namespace engine {

/// Where work that must not hold up a frame runs. With threads (the desktop, a cross-origin isolated page) each
/// user starts its own worker thread. Without them (a page built without threads) the work is cut into steps that
/// the main thread runs after each frame's run-on-main-thread queue, as many as fit in the frame's budget, so that
/// a frame keeps to the same time however much work waits.
class Background {
public:
    /// True when a std::thread can be started here. The browser build without threads answers false; tests may
    /// turn it off to run the step paths on the desktop.
    static bool threadsAvailable();
    /// Tests: false makes threadsAvailable() answer false (true gives the platform's own answer back).
    static void setThreadsAllowed(bool allowed);

    /// One piece of a task: does a short part of the work (a millisecond or two at most) and answers true while
    /// there is more to do.
    using Step = std::function<bool()>;
    /// Main thread: queues a task; its steps run from the frames that follow until the step answers false. Tasks
    /// take turns, one step each, in the order they were added. A step longer than a frame's target is logged (at
    /// debug level) under the task's name.
    static void addTask(Step step, const char* name = "a task");
    /// Main thread: runs steps while they fit in the budget (at least one step when a task waits; a task's next
    /// step is taken to last as long as its last one did). The scheduler calls it once a frame. Returns the number
    /// of steps run.
    static int runSteps();
    /// Milliseconds of steps a frame may run; default kDefaultBudgetMs.
    static void setBudgetMs(double ms);
    static constexpr double kDefaultBudgetMs = 5.0;
    /// The director marks each frame: steps also stop where the frame, with the drawing still to come (as long as
    /// the last frame's took), would pass kFrameTargetMs.
    static void beginFrame();
    static void endFrame();
    static constexpr double kFrameTargetMs = 7.0;
    /// Tasks not yet finished.
    static int pendingTasks();
    /// Tests and the end of a run: runs every task to its end.
    static void runAll();
};

}  // namespace engine
