#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/actions/ActionManager.h"
#include "engine/base/RefPtr.h"
#include "engine/director/Director.h"
#include "engine/director/EventDispatcher.h"
#include "engine/director/FrameDriver.h"
#include "engine/director/Scheduler.h"
#include "engine/director/Touch.h"
#include "engine/scene/Node.h"
#include "engine/scene/Scene.h"

namespace directortest {

/// What the listeners heard, as "name:what" lines in the order they heard it.
using Log = std::vector<std::string>;

/// A running scene and a dispatcher of its own for each test; the scheduler, actions and pool are cleared after.
class DispatchTest : public ::testing::Test {
public:
    void SetUp() override {
        scene = engine::Scene::create();
        scene->onEnter();
        scene->onEnterTransitionDidFinish();
    }
    void TearDown() override {
        dispatcher.removeAllEventListeners();
        scene->onExitTransitionDidStart();
        scene->onExit();
        scene->cleanup();
        scene = nullptr;
        touches.clear();
        engine::Director::getInstance()->getScheduler().unscheduleAll();
        engine::Director::getInstance()->getActionManager().removeAllActions();
        engine::stepEngineFrame(0.0f);
    }

    /// A named node added to `parent` (the scene when null) at the local z.
    engine::Node* addNode(const std::string& name, engine::Node* parent = nullptr, int z = 0) {
        engine::Node* n = engine::Node::create();
        n->setName(name);
        (parent != nullptr ? parent : scene.get())->addChild(n, z);
        return n;
    }

    /// A one-by-one listener that logs "name:began" etc., claims at began when `claims`, swallows when `swallows`.
    engine::EventListenerTouchOneByOne* oneByOne(const std::string& name, bool claims = false, bool swallows = false) {
        auto* l = engine::EventListenerTouchOneByOne::create();
        l->setSwallowTouches(swallows);
        l->onTouchBegan = [this, name, claims](engine::Touch* t, engine::Event*) {
            log.push_back(name + ":began" + idSuffix(t));
            return claims;
        };
        l->onTouchMoved = [this, name](engine::Touch* t, engine::Event*) {
            log.push_back(name + ":moved" + idSuffix(t));
        };
        l->onTouchEnded = [this, name](engine::Touch* t, engine::Event*) {
            log.push_back(name + ":ended" + idSuffix(t));
        };
        l->onTouchCancelled = [this, name](engine::Touch* t, engine::Event*) {
            log.push_back(name + ":cancelled" + idSuffix(t));
        };
        return l;
    }

    /// An all-at-once listener that logs "name:began[0,1]" etc. with the ids it got.
    engine::EventListenerTouchAllAtOnce* allAtOnce(const std::string& name) {
        auto* l = engine::EventListenerTouchAllAtOnce::create();
        auto logAs = [this, name](const char* what) {
            return [this, name, what](const std::vector<engine::Touch*>& ts, engine::Event*) {
                std::string ids;
                for (engine::Touch* t : ts) {
                    ids += (ids.empty() ? "" : ",") + std::to_string(t->getId());
                }
                log.push_back(name + ":" + what + "[" + ids + "]");
            };
        };
        l->onTouchesBegan = logAs("began");
        l->onTouchesMoved = logAs("moved");
        l->onTouchesEnded = logAs("ended");
        l->onTouchesCancelled = logAs("cancelled");
        return l;
    }

    /// A touch with the id (kept alive by the fixture), at the design point.
    engine::Touch* touch(int id, engine::Vec2 at = {}) {
        auto t = engine::makeRef<engine::Touch>();
        t->setTouchInfo(id, at, at);
        touches.push_back(t);
        return t.get();
    }

    void send(engine::EventTouch::EventCode code, std::vector<engine::Touch*> ts) {
        engine::EventTouch event(code, std::move(ts));
        dispatcher.dispatchEvent(&event);
    }
    void began(engine::Touch* t) { send(engine::EventTouch::EventCode::BEGAN, {t}); }
    void moved(engine::Touch* t) { send(engine::EventTouch::EventCode::MOVED, {t}); }
    void ended(engine::Touch* t) { send(engine::EventTouch::EventCode::ENDED, {t}); }

    /// Returns the log so far and starts a new one.
    Log take() {
        Log out;
        out.swap(log);
        return out;
    }

    static std::string idSuffix(const engine::Touch* t) {
        return t->getId() == 0 ? "" : "#" + std::to_string(t->getId());
    }

    engine::RefPtr<engine::Scene> scene;
    engine::EventDispatcher dispatcher;
    std::vector<engine::RefPtr<engine::Touch>> touches;
    Log log;
};

}  // namespace directortest
