#include "engine/director/FrameDriver.h"

#include "engine/actions/ActionManager.h"
#include "engine/base/Ref.h"
#include "engine/director/Director.h"
#include "engine/director/Scheduler.h"

namespace engine {

void stepEngineFrame(float dt) {
    // The director new nodes are taking now, so a test that made its own steps the nodes it made.
    Director* director = dynamic_cast<Director*>(NodeOwner::current());
    if (director == nullptr) {
        director = Director::getInstance();
    }
    stepEngineFrame(dt, director->getScheduler(), director->getActionManager());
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
