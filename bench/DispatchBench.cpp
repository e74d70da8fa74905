// Touch dispatch through the event dispatcher, and whole frames through the director's loop.
// Targets: a touch through 2,000 listeners under 0.2 ms; a frame of 50,000 nodes with 10,000 running actions and
// one touch under 4 ms on one core.
#include <benchmark/benchmark.h>

#include <memory>

#include "engine/actions/ActionInterval.h"
#include "engine/actions/ActionManager.h"
#include "engine/director/Director.h"
#include "engine/director/FrameDriver.h"
#include "engine/director/Scheduler.h"
#include "engine/scene/Node.h"
#include "engine/scene/Scene.h"

namespace {

using namespace engine;
using Code = EventTouch::EventCode;

/// A button-like listener: claims the touch when it lands inside the node's content rectangle.
EventListenerTouchOneByOne* hitTestListener(Node* node, int* hits) {
    auto* l = EventListenerTouchOneByOne::create();
    l->setSwallowTouches(true);
    l->onTouchBegan = [node, hits](Touch* t, Event*) {
        if (!node->hitTest(t->getLocation())) {
            return false;
        }
        ++*hits;
        return true;
    };
    l->onTouchEnded = [](Touch*, Event*) {};
    return l;
}

/// 20 panels of 100 buttons (30 x 30 points), each button with a listener; the touch lands on the back-most
/// button, so every listener is asked.
struct ButtonWall {
    static constexpr int kPanels = 20;
    static constexpr int kPerPanel = 100;

    RefPtr<Scene> scene = Scene::create();
    EventDispatcher dispatcher;
    RefPtr<Touch> touch = makeRef<Touch>();
    Node* firstPanel = nullptr;
    int hits = 0;

    ButtonWall() {
        for (int p = 0; p < kPanels; ++p) {
            Node* panel = Node::create();
            panel->setPosition(static_cast<float>(p % 4) * 190, static_cast<float>(p / 4) * 330);
            scene->addChild(panel, p % 3);
            firstPanel = firstPanel != nullptr ? firstPanel : panel;
            for (int i = 0; i < kPerPanel; ++i) {
                Node* button = Node::create();
                button->setContentSize({30, 30});
                button->setPosition(static_cast<float>(i % 6) * 31, static_cast<float>(i / 6) * 19);
                panel->addChild(button, i % 2);
                dispatcher.addEventListenerWithSceneGraphPriority(hitTestListener(button, &hits), button);
            }
        }
        scene->onEnter();
        scene->onEnterTransitionDidFinish();
        // The back-most button: first panel (lowest z, earliest), its first z-0 child.
        Node* target = firstPanel->getChildren().front();
        touch->setTouchInfo(0, target->convertToWorldSpace({15, 15}), {});
    }
    ~ButtonWall() {
        dispatcher.removeAllEventListeners();
        scene->onExit();
        scene->cleanup();
        scene = nullptr;
        stepEngineFrame(0.0f);
    }
    void send(Code code) {
        EventTouch event(code, {touch.get()});
        dispatcher.dispatchEvent(&event);
    }
};

void BM_TouchBeganThrough2000Listeners(benchmark::State& state) {
    ButtonWall wall;
    for (auto _ : state) {
        wall.send(Code::BEGAN);
        state.PauseTiming();
        wall.send(Code::ENDED);
        state.ResumeTiming();
    }
    state.counters["listeners"] = ButtonWall::kPanels * ButtonWall::kPerPanel;
    state.counters["claimed"] = benchmark::Counter(wall.hits, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_TouchBeganThrough2000Listeners)->Unit(benchmark::kMicrosecond);

// A whole tap (began to the claimer after asking everyone, ended to the claimer only).
void BM_TapThrough2000Listeners(benchmark::State& state) {
    ButtonWall wall;
    for (auto _ : state) {
        wall.send(Code::BEGAN);
        wall.send(Code::ENDED);
    }
}
BENCHMARK(BM_TapThrough2000Listeners)->Unit(benchmark::kMicrosecond);

// The worst case: the tree changed before every touch, so the front-to-back order is sorted again.
void BM_TouchBeganAfterTreeChange(benchmark::State& state) {
    ButtonWall wall;
    int z = 0;
    for (auto _ : state) {
        state.PauseTiming();
        wall.firstPanel->setLocalZOrder(-1 - (z++ % 2));
        state.ResumeTiming();
        wall.send(Code::BEGAN);
        state.PauseTiming();
        wall.send(Code::ENDED);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_TouchBeganAfterTreeChange)->Unit(benchmark::kMicrosecond);

// -- frames through the director ----------------------------------------------------------------------------

constexpr int kGroups = 500;
constexpr int kLeavesPerGroup = 100;

/// 50,000 leaves in 500 groups, `actions` of them moving, 200 blinking on a timer, one listener per group; a tap
/// on one leaf per frame (began, then ended the next frame).
struct BusyDirector {
    Director director;
    int hits = 0;

    explicit BusyDirector(int actions) {
        // A window of the design size at scale 1, so the tap below lands where it says.
        director.setFrameSize(768, 1663);
        director.setDesignResolutionSize(768, 1663, ResolutionPolicy::SHOW_ALL);
        Scene* scene = Scene::create();
        const int total = kGroups * kLeavesPerGroup;
        for (int g = 0, leaf = 0; g < kGroups; ++g) {
            Node* group = Node::create();
            group->setContentSize({30, 80});
            group->setPosition(static_cast<float>(g % 25) * 30, static_cast<float>(g / 25) * 80);
            scene->addChild(group, g % 3);
            director.getEventDispatcher().addEventListenerWithSceneGraphPriority(hitTestListener(group, &hits), group);
            for (int i = 0; i < kLeavesPerGroup; ++i, ++leaf) {
                Node* n = Node::create();
                n->setContentSize({8, 8});
                n->setAnchorPoint({0.5f, 0.5f});
                n->setPosition(static_cast<float>(i % 10) * 3, static_cast<float>(i / 10) * 8);
                n->setRotation(static_cast<float>(i));
                group->addChild(n, i % 2);
                if (actions > 0 && leaf % (total / actions) == 0) {
                    n->runAction(RepeatForever::create(
                        Sequence::create({MoveBy::create(0.5f, {10, 0}), ScaleTo::create(0.25f, 1.2f),
                                          MoveBy::create(0.5f, {-10, 0}), ScaleTo::create(0.25f, 1.0f)})));
                }
                if (leaf % (total / 200) == 0) {
                    n->schedule([n](float) { n->setOpacity(static_cast<uint8_t>(n->getOpacity() ^ 1)); }, "blink",
                                0.1f);
                }
            }
        }
        director.runWithScene(scene);
        director.mainLoop(0.0f);
    }
    ~BusyDirector() {
        director.end();
        stepEngineFrame(0.0f);
    }
};

void BM_DirectorFrame(benchmark::State& state) {
    BusyDirector busy(static_cast<int>(state.range(0)));
    bool down = false;
    for (auto _ : state) {
        // Window pixels of the design size at scale 1: (400, 1000) from the top-left.
        busy.director.queueTouches(down ? Code::ENDED : Code::BEGAN, {{1, 400, 1000}});
        down = !down;
        busy.director.mainLoop(1.0f / 60);
    }
    state.counters["actions"] = static_cast<double>(busy.director.getActionManager().getNumberOfRunningActions());
    state.counters["claims/frame"] = benchmark::Counter(busy.hits, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_DirectorFrame)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
