#include "engine/director/FrameDriver.h"

#include "engine/actions/ActionManager.h"
#include "engine/base/Ref.h"
#include "engine/director/Scheduler.h"

namespace engine {

void stepEngineFrame(float dt) {
    stepEngineFrame(dt, Scheduler::getInstance(), ActionManager::getInstance());
}

void stepEngineFrame(float dt, Scheduler& scheduler, ActionManager& actions) {
    scheduler.update(dt);
    actions.update(dt);
    scheduler.finishFrame();
    AutoreleasePool::global().clear();
}

void runEngineFrames(int frames, float dt) {
    for (int i = 0; i < frames; ++i) {
        stepEngineFrame(dt);
    }
}

}  // namespace engine
