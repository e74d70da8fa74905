#include "engine/platform/Background.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <deque>

#include "engine/base/Log.h"
#include "engine/platform/MainThread.h"

#if defined(__EMSCRIPTEN__)
#include <emscripten/threading.h>
#endif

namespace engine {
namespace {

using Clock = std::chrono::steady_clock;

struct Task {
    Background::Step step;
    const char* name = "";
    double lastMs = 0;  // how long its last step took
};

std::atomic<bool> gAllowed{true};
std::deque<Task> gTasks;  // main thread only
double gBudgetMs = Background::kDefaultBudgetMs;
// The frame the director is in (none outside one), when its steps ended, and how long the rest of the last frame
// took after them (its drawing, mostly).
bool gInFrame = false;
Clock::time_point gFrameStart;
Clock::time_point gStepsEnd;
double gAfterStepsMs = 0;

double msSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Runs the front task's next step and moves it to the back, or drops it when it has finished.
void stepFront() {
    Task task = std::move(gTasks.front());
    gTasks.pop_front();
    const Clock::time_point start = Clock::now();
    const bool more = task.step();
    task.lastMs = msSince(start);
    if (task.lastMs > Background::kFrameTargetMs) {
        logDebug("background", "a step of %s took %.1f ms", task.name, task.lastMs);
    }
    if (more) {
        gTasks.push_back(std::move(task));
    }
}

}  // namespace

bool Background::threadsAvailable() {
#if defined(__EMSCRIPTEN__)
    // The module built without threads links the library's thread stubs, which answer 0 here.
    return gAllowed.load() && emscripten_has_threading_support();
#else
    return gAllowed.load();
#endif
}

void Background::setThreadsAllowed(bool allowed) {
    gAllowed = allowed;
}

void Background::addTask(Step step, const char* name) {
    if (step) {
        gTasks.push_back({std::move(step), name, 0});
    }
}

int Background::runSteps() {
    const Clock::time_point start = Clock::now();
    // What the frame has left for steps: the budget, and no more than the frame's target allows with the drawing
    // still to come.
    double allowed = gBudgetMs;
    if (gInFrame) {
        allowed = std::min(allowed, Background::kFrameTargetMs - gAfterStepsMs - msSince(gFrameStart));
    }
    int steps = 0;
    while (!gTasks.empty()) {
        // A step that would likely end past what is allowed waits for the next frame (the first one always runs).
        if (steps > 0 && msSince(start) + gTasks.front().lastMs > allowed) {
            break;
        }
        stepFront();
        ++steps;
    }
    gStepsEnd = Clock::now();
    return steps;
}

void Background::beginFrame() {
    gInFrame = true;
    gFrameStart = Clock::now();
    gStepsEnd = gFrameStart;
}

void Background::endFrame() {
    if (gInFrame) {
        gAfterStepsMs = msSince(gStepsEnd);
        gInFrame = false;
    }
}

void Background::setBudgetMs(double ms) {
    gBudgetMs = ms < 0 ? 0 : ms;
}

int Background::pendingTasks() {
    return static_cast<int>(gTasks.size());
}

void Background::runAll() {
    while (!gTasks.empty()) {
        stepFront();
        // A step may wait for something the main-thread queue brings (an answer posted by an earlier step).
        MainThread::drain();
    }
}

}  // namespace engine
