/*
 * Brings a scene up by calling its enter hooks directly, lets a test add nodes and step frames,
 * and takes it down in the opposite order. The scheduler and action manager belong to the Director
 * singleton, so they outlive each test and are emptied here.
 */
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/actions/ActionManager.h"
#include "engine/base/RefPtr.h"
#include "engine/director/Director.h"
#include "engine/director/FrameDriver.h"
#include "engine/director/Scheduler.h"
#include "engine/scene/Node.h"
#include "engine/scene/Scene.h"

namespace enginetest {

/// A running scene for each test, torn down with everything it scheduled.
class RunningScene : public ::testing::Test {
protected:
    void SetUp() override {
        scene = engine::Scene::create();
        scene->onEnter();
        scene->onEnterTransitionDidFinish();
    }
    void TearDown() override {
        scene->onExitTransitionDidStart();
        scene->onExit();
        scene->cleanup();
        scene = nullptr;
        // Without this, callbacks and actions left by one test could still fire during the frames
        // of the next.
        engine::Director::getInstance()->getScheduler().unscheduleAll();
        engine::Director::getInstance()->getActionManager().removeAllActions();
        engine::stepEngineFrame(0.0f);
    }
    /// A new node added to the scene.
    engine::Node* addNode(const std::string& name = {}) {
        engine::Node* n = engine::Node::create();
        n->setName(name);
        scene->addChild(n);
        return n;
    }
    void frames(int n, float dt) { engine::runEngineFrames(n, dt); }

    engine::RefPtr<engine::Scene> scene;
};

}  // namespace enginetest
