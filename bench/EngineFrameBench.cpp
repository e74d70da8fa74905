// One frame of the engine's own work on a big scene: scheduler, action steps, the autorelease drain and a visit
// that refreshes the world transforms that changed. Target: under 4 ms for 50,000 nodes with 10,000 running
// actions on one core.
#include <benchmark/benchmark.h>

#include "engine/actions/ActionInstant.h"
#include "engine/actions/ActionInterval.h"
#include "engine/actions/ActionManager.h"
#include "engine/director/Director.h"
#include "engine/director/FrameDriver.h"
#include "engine/director/Scheduler.h"
#include "engine/scene/DrawContext.h"
#include "engine/scene/Node.h"
#include "engine/scene/Scene.h"

namespace {

using namespace engine;

constexpr int kGroups = 500;
constexpr int kPerGroup = 100;  // 50,000 leaf nodes, plus 500 group nodes and the scene

class CountingNode : public Node {
public:
    static CountingNode* create() {
        auto* n = new CountingNode();
        n->autorelease();
        return n;
    }
    void draw(DrawContext&, const AffineTransform& world, bool worldChanged) override {
        // Stand-in for a sprite refreshing its quad: read the transform when it changed.
        if (worldChanged) {
            checksum_ += world.tx;
        }
    }
    float checksum_ = 0;
};

struct BigScene {
    RefPtr<Scene> scene;
    DrawContext context;

    explicit BigScene(int actions, int timers) {
        scene = Scene::create();
        int leaf = 0;
        for (int g = 0; g < kGroups; ++g) {
            Node* group = Node::create();
            group->setPosition(static_cast<float>(g % 25) * 30, static_cast<float>(g / 25) * 80);
            scene->addChild(group, g % 3);
            for (int i = 0; i < kPerGroup; ++i, ++leaf) {
                auto* n = CountingNode::create();
                n->setContentSize({8, 8});
                n->setAnchorPoint({0.5f, 0.5f});
                n->setPosition(static_cast<float>(i % 10) * 3, static_cast<float>(i / 10) * 8);
                n->setRotation(static_cast<float>(i));
                group->addChild(n, i % 2);
                // Spread the running actions evenly over the groups.
                if (leaf % (kGroups * kPerGroup / actions) == 0) {
                    n->runAction(RepeatForever::create(
                        Sequence::create({MoveBy::create(0.5f, {10, 0}), ScaleTo::create(0.25f, 1.2f),
                                          MoveBy::create(0.5f, {-10, 0}), ScaleTo::create(0.25f, 1.0f)})));
                }
                if (timers > 0 && leaf % (kGroups * kPerGroup / timers) == 0) {
                    n->schedule([n](float) { n->setOpacity(static_cast<uint8_t>(n->getOpacity() ^ 1)); }, "blink",
                                0.1f);
                }
            }
        }
        scene->onEnter();
        scene->onEnterTransitionDidFinish();
        stepEngineFrame(0.0f);
        scene->visit(context);
    }
    ~BigScene() {
        scene->onExit();
        scene->cleanup();
        scene = nullptr;
        stepEngineFrame(0.0f);
    }
};

void BM_EngineFrame(benchmark::State& state) {
    BigScene big(static_cast<int>(state.range(0)), 200);
    for (auto _ : state) {
        stepEngineFrame(1.0f / 60);
        big.scene->visit(big.context);
    }
    state.counters["actions"] =
        static_cast<double>(Director::getInstance()->getActionManager().getNumberOfRunningActions());
    state.counters["drawn/frame"] =
        static_cast<double>(big.context.drawnNodes) / static_cast<double>(state.iterations() + 1);
}
BENCHMARK(BM_EngineFrame)->Arg(10000)->Unit(benchmark::kMillisecond);

// The two halves on their own, for comparison.
void BM_ActionsAndSchedulerOnly(benchmark::State& state) {
    BigScene big(10000, 200);
    for (auto _ : state) {
        stepEngineFrame(1.0f / 60);
    }
}
BENCHMARK(BM_ActionsAndSchedulerOnly)->Unit(benchmark::kMillisecond);

void BM_VisitStaticScene(benchmark::State& state) {
    BigScene big(1, 0);
    Director::getInstance()->getActionManager().removeAllActions();
    for (auto _ : state) {
        big.scene->visit(big.context);
    }
}
BENCHMARK(BM_VisitStaticScene)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
