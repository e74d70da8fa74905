/*
 * Drives a Director frame by frame on a virtual clock and compares what happened with a list of
 * log lines. Scenes, nodes and listeners write into one shared log, and take() empties it, so an
 * expectation covers what came since the previous one. The order within a frame is what most tests
 * rest on: a requested scene change first, then queued input, updates and timers, actions, the
 * autorelease pool and drawing. Scene requests and input wait in the director until the next
 * frame, so a test queues them, runs a frame and then looks.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>

#include "DirectorTestSupport.h"
#include "engine/actions/ActionInstant.h"
#include "engine/actions/ActionInterval.h"
#include "engine/base/Clock.h"
#include "engine/director/Director.h"
#include "engine/director/FrameDriver.h"
#include "engine/director/TransitionScene.h"
#include "engine/platform/MainThread.h"
#include "support/TestSupport.h"

namespace engine {
namespace {

using directortest::Log;
using Code = EventTouch::EventCode;

/// A scene that logs its lifecycle calls as "name:what".
class LoggingScene : public Scene {
public:
    // The scene comes back autoreleased, and a frame drains the pool. It must be given to the
    // director or held in a RefPtr before then.
    static LoggingScene* create(const std::string& name, Log* log) {
        auto* s = new LoggingScene();
        s->init();
        s->name_ = name;
        s->log_ = log;
        s->autorelease();
        return s;
    }
    void onEnter() override {
        // The overrides call the base first and log afterwards, so a line shows that the base has
        // done its part.
        Scene::onEnter();
        log_->push_back(name_ + ":enter");
    }
    void onEnterTransitionDidFinish() override {
        Scene::onEnterTransitionDidFinish();
        log_->push_back(name_ + ":finished");
    }
    void onExitTransitionDidStart() override {
        Scene::onExitTransitionDidStart();
        log_->push_back(name_ + ":exitStart");
    }
    void onExit() override {
        Scene::onExit();
        log_->push_back(name_ + ":exit");
    }
    void cleanup() override {
        Scene::cleanup();
        log_->push_back(name_ + ":cleanup");
    }

private:
    std::string name_;
    Log* log_ = nullptr;
};

/// A node that logs each draw.
class DrawLoggingNode : public Node {
public:
    static DrawLoggingNode* create(Log* log) {
        auto* n = new DrawLoggingNode();
        n->log_ = log;
        n->autorelease();
        return n;
    }
    void draw(DrawContext&, const AffineTransform&, bool) override { log_->push_back("draw"); }

private:
    Log* log_ = nullptr;
};

class DirectorTest : public ::testing::Test {
public:
    void SetUp() override {
        director = std::make_unique<Director>();
        // Time moves only when a test moves it, which makes the length of a frame exact.
        director->setClock(&clock);
    }
    void TearDown() override {
        // The director goes while the clock and the log still exist, since it uses the one and its
        // scenes write to the other as they leave.
        director.reset();
        stepEngineFrame(0.0f);
        // The default scene size is static and follows the design resolution, so tests that change
        // it must not leave it behind.
        Scene::setDefaultSize({768, 1663});
    }
    /// Advances the virtual clock and runs one frame.
    void frame(double dt = 0.125) {
        // The director takes its delta from the clock, so the clock moves first. The usual 1/8 s
        // is exact in binary, and sums of frames carry no rounding error.
        clock.advance(dt);
        director->mainLoop();
    }
    /// A one-by-one listener on the node that logs "name:began" etc. with the touch id and claims.
    EventListenerTouchOneByOne* listen(Node* node, const std::string& name) {
        auto* l = EventListenerTouchOneByOne::create();
        l->setSwallowTouches(true);
        // Captures the name by value, because the callbacks live on in the listener after this
        // method has returned.
        auto line = [this, name](const char* what, Touch* t) {
            log.push_back(name + ":" + what + "#" + std::to_string(t->getId()));
        };
        l->onTouchBegan = [line](Touch* t, Event*) {
            line("began", t);
            // Claims the touch. A listener that returns false here would not get the moved, ended
            // and cancelled calls.
            return true;
        };
        l->onTouchMoved = [line](Touch* t, Event*) { line("moved", t); };
        l->onTouchEnded = [line](Touch* t, Event*) { line("ended", t); };
        l->onTouchCancelled = [line](Touch* t, Event*) { line("cancelled", t); };
        director->getEventDispatcher().addEventListenerWithSceneGraphPriority(l, node);
        return l;
    }
    Log take() {
        // Swapping with an empty log returns the lines and clears the member in one step.
        Log out;
        out.swap(log);
        return out;
    }

    // Declared before the director, which keeps a pointer to it, so that it is destroyed later.
    VirtualClock clock;
    std::unique_ptr<Director> director;
    Log log;
};

// -- view ------------------------------------------------------------------------------------------------------

TEST_F(DirectorTest, ResolutionPoliciesGiveScaleVisibleAreaAndViewport) {
    struct Case {
        Size frame;
        ResolutionPolicy policy;
        float scaleX, scaleY;
        Size visible;
        Vec2 origin;
        Rect viewport;
    };
    const auto NB = ResolutionPolicy::NO_BORDER, SA = ResolutionPolicy::SHOW_ALL, EF = ResolutionPolicy::EXACT_FIT;
    // Take 1080x1920 with NO_BORDER. The scale is the larger of 1080/768 = 1.40625 and 1920/1663 =
    // 1.1545. The visible height is 1920/1.40625 = 1365.33, centred from y 148.83, and the
    // viewport is 1663 x 1.40625 = 2338.59 high, starting at -209.30. SHOW_ALL takes the smaller
    // scale and leaves bars: 768 x 1.1545 = 886.69 wide, from x 96.66. EXACT_FIT scales the axes
    // separately.
    const Case cases[] = {
        {{768, 1663}, NB, 1, 1, {768, 1663}, {0, 0}, {0, 0, 768, 1663}},
        {{1536, 3326}, NB, 2, 2, {768, 1663}, {0, 0}, {0, 0, 1536, 3326}},
        {{1080, 1920}, NB, 1.40625f, 1.40625f, {768, 1365.3334f}, {0, 148.8333f}, {0, -209.2969f, 1080, 2338.5938f}},
        {{1080, 2400}, NB, 1.4431750f, 1.4431750f, {748.3500f, 1663}, {9.8250f, 0}, {-14.1792f, 0, 1108.3584f, 2400}},
        {{2048, 1536}, NB, 2.6666667f, 2.6666667f, {768, 576}, {0, 543.5f}, {0, -1449.3334f, 2048, 4434.6667f}},
        {{1080, 1920}, SA, 1.1545400f, 1.1545400f, {768, 1663}, {0, 0}, {96.6567f, 0, 886.6867f, 1920}},
        {{2048, 1536}, SA, 0.9236320f, 0.9236320f, {768, 1663}, {0, 0}, {669.3253f, 0, 709.3494f, 1536}},
        {{1080, 1920}, EF, 1.40625f, 1.1545400f, {768, 1663}, {0, 0}, {0, 0, 1080, 1920}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << c.frame.width << "x" << c.frame.height << " policy " << static_cast<int>(c.policy));
        director->setFrameSize(c.frame.width, c.frame.height);
        director->setDesignResolutionSize(768, 1663, c.policy);
        // Sizes and positions run into the thousands, where a float is too coarse for the tighter
        // bound used on the scales.
        const float tol = 2e-3f;
        EXPECT_NEAR(director->getScaleX(), c.scaleX, 1e-5f);
        EXPECT_NEAR(director->getScaleY(), c.scaleY, 1e-5f);
        EXPECT_NEAR(director->getVisibleSize().width, c.visible.width, tol);
        EXPECT_NEAR(director->getVisibleSize().height, c.visible.height, tol);
        EXPECT_NEAR(director->getVisibleOrigin().x, c.origin.x, tol);
        EXPECT_NEAR(director->getVisibleOrigin().y, c.origin.y, tol);
        const Rect& v = director->getViewMetrics().viewport;
        EXPECT_NEAR(v.origin.x, c.viewport.origin.x, tol);
        EXPECT_NEAR(v.origin.y, c.viewport.origin.y, tol);
        EXPECT_NEAR(v.size.width, c.viewport.size.width, tol);
        EXPECT_NEAR(v.size.height, c.viewport.size.height, tol);
        EXPECT_EQ(director->getWinSize(), Size(768, 1663)) << "the game always sees the design size";
        EXPECT_EQ(Scene::getDefaultSize(), Size(768, 1663));

        // The window's centre is the design centre; its top-left corner is the visible area's top-left.
        const Vec2 centre = director->convertToGL({c.frame.width / 2, c.frame.height / 2});
        EXPECT_NEAR(centre.x, 384, tol);
        EXPECT_NEAR(centre.y, 831.5f, tol);
        // With SHOW_ALL the window's corner can lie in a bar outside the visible area, so the
        // corner check is kept to NO_BORDER.
        if (c.policy == NB) {
            const Vec2 corner = director->convertToGL({0, 0});
            EXPECT_NEAR(corner.x, c.origin.x, tol);
            // Window y grows downwards and design y upwards, so pixel row 0 maps to the top of the
            // visible area: 148.83 + 1365.33 = 1514.17 in the third case.
            EXPECT_NEAR(corner.y, c.origin.y + c.visible.height, tol);
        }
        const Vec2 back = director->convertToUI(director->convertToGL({10, 20}));
        EXPECT_NEAR(back.x, 10, tol);
        EXPECT_NEAR(back.y, 20, tol);
    }
}

// -- scenes ----------------------------------------------------------------------------------------------------

TEST_F(DirectorTest, ReplacingTheSceneTakesEffectAtTheStartOfTheNextFrame) {
    auto* a = LoggingScene::create("a", &log);
    // This merely notes the scene. It is entered at the start of the first frame, so that a switch
    // never happens halfway through one.
    director->runWithScene(a);
    EXPECT_EQ(director->getRunningScene(), nullptr) << "nothing runs before the first frame";
    EXPECT_EQ(take(), Log{});
    frame();
    EXPECT_EQ(take(), (Log{"a:enter", "a:finished"}));
    listen(a, "a");

    // Asked for from inside the frame: the frame finishes with a, the next one starts with b.
    auto* b = LoggingScene::create("b", &log);
    listen(b, "b");
    // The update may run again as long as the scene lives, so the flag keeps it to a single
    // request.
    bool asked = false;
    director->getScheduler().scheduleUpdate(a, 0, false, [&](float) {
        if (!asked) {
            asked = true;
            director->replaceScene(b);
        }
    });
    frame();
    EXPECT_EQ(director->getRunningScene(), a);
    EXPECT_EQ(director->getNextScene(), b);
    EXPECT_EQ(take(), Log{});
    // Queued while a still runs, yet it reaches b, because the scene change comes before the input
    // of the frame. The platform's finger 7 shows up as touch 0.
    director->queueTouches(Code::BEGAN, {{7, 384, 831}});
    frame();
    EXPECT_EQ(director->getRunningScene(), b);
    EXPECT_EQ(take(), (Log{"a:exitStart", "a:exit", "a:cleanup", "b:enter", "b:finished", "b:began#0"}));

    // The last request before a frame wins; a scene that never ran is never entered.
    director->replaceScene(LoggingScene::create("never", &log));
    director->replaceScene(LoggingScene::create("c", &log));
    frame();
    EXPECT_EQ(take(), (Log{"b:exitStart", "b:exit", "b:cleanup", "c:enter", "c:finished"}));
    // Replacing the scene by itself changes nothing.
    director->replaceScene(director->getRunningScene());
    frame();
    EXPECT_EQ(take(), Log{});

    // Ending takes effect at once and needs no further frame: the running scene gets its full set
    // of exit calls.
    director->end();
    EXPECT_EQ(take(), (Log{"c:exitStart", "c:exit", "c:cleanup"}));
    EXPECT_EQ(director->getRunningScene(), nullptr);
}

TEST_F(DirectorTest, FadeTransitionRunsItsDurationInFramesAndBlocksInput) {
    RefPtr<LoggingScene> a = LoggingScene::create("a", &log);  // kept to look at after it left
    director->runWithScene(a.get());
    frame();
    listen(a.get(), "a");
    // This finger stays down, so the start of the transition has a held touch to cancel.
    director->queueTouches(Code::BEGAN, {{1, 100, 100}});
    frame();
    EXPECT_EQ(take(), (Log{"a:enter", "a:finished", "a:began#0"}));

    RefPtr<LoggingScene> b = LoggingScene::create("b", &log);
    listen(b.get(), "b");
    // Held here so that its state can still be read after the director has moved on to b.
    RefPtr<TransitionFade> fade = TransitionFade::create(1.0f, b.get(), Color3B(10, 20, 30));
    ASSERT_NE(fade, nullptr);
    director->replaceScene(fade.get());

    // dt 1/8 s: the fade to the colour takes frames 1-4 after the start, the fade back frames 5-8, and the frame
    // after that hands over to b.
    struct Expect {
        int frame;
        uint8_t opacity;
        bool aVisible, bVisible;
        Log log;
    };
    // Each half of the fade lasts 0.5 s, or four frames. Frame 1 gives 255/4 = 63.75, rounded to
    // 64, and frame 3 gives 191.25, rounded to 191. The scenes change places on frame 4, when the
    // layer is opaque and hides it. Frame 6 is halfway back, 127.5, which rounds to 128.
    const Expect expect[] = {
        {0, 0, true, false, {"a:cancelled#0", "a:exitStart", "b:enter"}},
        {1, 64, true, false, {}},
        {2, 128, true, false, {}},
        {3, 191, true, false, {}},
        {4, 255, false, true, {}},
        {6, 128, false, true, {}},
        {8, 0, false, true, {}},
        // Input flows again on the frame b is shown: the switch comes before the input.
        {9, 0, true, true, {"fade-over", "a:exit", "a:cleanup", "b:finished", "b:began#0"}},
    };
    int at = 0;
    for (const auto& e : expect) {
        // The counter carries on from row to row, so frames without a row of their own, 5 and 7,
        // are still run.
        for (; at <= e.frame; ++at) {
            if (at == 9) {
                // Written before frame 9 runs. The fade has reached its end by then, and as the
                // other lines follow this one, the hand-over itself belongs to frame 9.
                log.push_back("fade-over");
                EXPECT_TRUE(fade->isFinished());
            }
            // Input during the transition goes nowhere.
            director->queueTouches(Code::BEGAN, {{2 + at, 100, 100}});
            director->queueKey(KeyCode::KEY_BACK, false);
            frame(at == 0 ? 0.5 : 0.125);  // the transition's first frame counts no time
        }
        SCOPED_TRACE(::testing::Message() << "frame " << e.frame);
        if (e.frame < 9) {
            EXPECT_EQ(director->getRunningScene(), fade.get());
            EXPECT_EQ(fade->getFadeLayer()->getOpacity(), e.opacity);
            EXPECT_EQ(fade->getFadeLayer()->getColor(), Color3B(10, 20, 30));
        } else {
            EXPECT_EQ(director->getRunningScene(), b.get());
        }
        // Both scenes read visible in the last row, so a scene that was hidden for the fade can be
        // shown again later.
        EXPECT_EQ(a->isVisible(), e.aVisible);
        EXPECT_EQ(b->isVisible(), e.bVisible);
        EXPECT_EQ(take(), e.log);
    }
}

TEST_F(DirectorTest, ASceneReplacedDuringATransitionEndsItAtOnce) {
    RefPtr<LoggingScene> a = LoggingScene::create("a", &log);  // kept to look at after it left
    director->runWithScene(a.get());
    frame();
    RefPtr<LoggingScene> b = LoggingScene::create("b", &log);
    director->replaceScene(TransitionFade::create(1.0f, b.get()));
    // Two frames put the fade well short of its 1 s, so the outgoing and the incoming scene are
    // both still entered when c is asked for.
    frame();
    frame();
    auto* c = LoggingScene::create("c", &log);
    director->replaceScene(c);
    frame();
    EXPECT_EQ(director->getRunningScene(), c);
    // The transition is completed before c comes in: a leaves, b is told that its entry has
    // finished, and then b leaves as well. No scene misses a call that belongs to its lifecycle.
    EXPECT_EQ(take(), (Log{"a:enter", "a:finished", "a:exitStart", "b:enter", "a:exit", "a:cleanup", "b:finished",
                           "b:exitStart", "b:exit", "b:cleanup", "c:enter", "c:finished"}));
    EXPECT_TRUE(a->isVisible());
    EXPECT_TRUE(b->isVisible());
}

TEST_F(DirectorTest, ASceneAskedForWhileTheFadeEndsStillWins) {
    // Fade of 0.25 s at dt 1/8: frame 1 starts it, frame 3 ends it. The request comes from an update, which runs
    // before the actions of its frame, so on frame 3 it precedes the fade's own hand-over to b.
    for (int askAt : {2, 3}) {
        SCOPED_TRACE(::testing::Message() << "asked on frame " << askAt);
        // A new director for each round, so that no scene or transition of the first round reaches
        // into the second.
        director = std::make_unique<Director>();
        director->setClock(&clock);
        RefPtr<LoggingScene> a = LoggingScene::create("a", &log);
        RefPtr<LoggingScene> b = LoggingScene::create("b", &log);
        RefPtr<LoggingScene> c = LoggingScene::create("c", &log);
        director->runWithScene(a.get());
        frame();
        director->replaceScene(TransitionFade::create(0.25f, b.get()));
        int frames = 0;
        // The updates of a go on during the fade, because a exits only when the fade is over. That
        // makes its update a counter of frames since the request for the fade.
        director->getScheduler().scheduleUpdate(a.get(), 0, false, [&](float) {
            if (++frames == askAt) {
                director->replaceScene(c.get());
            }
        });
        for (int i = 0; i < 5; ++i) {
            frame();
        }
        EXPECT_EQ(director->getRunningScene(), c.get());
        // Both rounds expect the same lines. Whether the request comes in the middle of the fade
        // or on its last frame, b finishes its entry and leaves before c is entered.
        EXPECT_EQ(take(), (Log{"a:enter", "a:finished", "a:exitStart", "b:enter", "a:exit", "a:cleanup", "b:finished",
                               "b:exitStart", "b:exit", "b:cleanup", "c:enter", "c:finished"}));
        director->end();
        // Throws away the exit lines of c, which would otherwise open the log of the second round.
        take();
    }
}

TEST_F(DirectorTest, TheFirstSceneMayFadeInFromNothing) {
    RefPtr<LoggingScene> a = LoggingScene::create("a", &log);
    director->runWithScene(TransitionFade::create(0.25f, a.get()));
    // The first frame starts the fade, two frames of 1/8 s make up its 0.25 s, and the fourth
    // hands over to a.
    for (int i = 0; i < 4; ++i) {
        frame();
    }
    EXPECT_EQ(director->getRunningScene(), a.get());
    EXPECT_EQ(take(), (Log{"a:enter", "a:finished"}));
}

// -- the frame -------------------------------------------------------------------------------------------------

TEST_F(DirectorTest, OneFrameRunsInputSchedulerActionsPoolThenDrawing) {
    // Logs its own destruction, which marks the point in the frame where the autorelease pool is
    // drained.
    struct Noisy : Ref {
        explicit Noisy(Log* l) : log(l) {}
        ~Noisy() override { log->push_back("released"); }
        Log* log;
    };
    auto* scene = Scene::create();
    director->runWithScene(scene);
    Node* node = DrawLoggingNode::create(&log);
    scene->addChild(node);
    auto* l = EventListenerTouchOneByOne::create();
    l->onTouchBegan = [this](Touch*, Event*) {
        log.push_back("input");
        // Leaves the touch unclaimed, so no later touch lines can mix into the expected order.
        return false;
    };
    director->getEventDispatcher().addEventListenerWithSceneGraphPriority(l, node);
    director->getScheduler().scheduleUpdate(node, 0, false, [this](float) { log.push_back("update"); });
    director->getScheduler().schedule(
        [this](float) {
            log.push_back("timer");
            (new Noisy(&log))->autorelease();
            // Posted from a timer, and still expected within the same frame, after the timers and
            // before the actions.
            MainThread::post([this] { log.push_back("main-thread"); });
        },
        node, "timer", 0, 0);
    frame();  // the first frame: the timer's first update counts no time
    // Drops what the first frame wrote, so the list below describes the second frame alone.
    take();
    node->runAction(CallFunc::create([this] { log.push_back("action"); }));
    director->queueTouches(Code::BEGAN, {{1, 0, 0}});
    frame();
    // The pool is drained before drawing. An object autoreleased during updates is therefore gone
    // by the time the frame is drawn, unless something has retained it.
    EXPECT_EQ(take(), (Log{"input", "update", "timer", "main-thread", "action", "released", "draw"}));
    EXPECT_FLOAT_EQ(director->getDeltaTime(), 0.125f);
    EXPECT_EQ(director->getTotalFrames(), 2u);
    // A host with its own time passes dt in.
    director->mainLoop(0.25f);
    EXPECT_FLOAT_EQ(director->getDeltaTime(), 0.25f);
}

TEST_F(DirectorTest, NodesRunOnTheSchedulerAndActionsOfTheDirectorTheyWereMadeUnder) {
    Scene* scene = Scene::create();
    Node* node = Node::create();
    scene->addChild(node);
    int ticks = 0;
    // Scheduled before the scene runs. The callback and the action are bound to the director
    // already and start to count once the scene is entered.
    node->schedule([&ticks](float) { ++ticks; }, "tick");
    node->runAction(MoveBy::create(0.25f, {10, 0}));
    EXPECT_EQ(node->getOwner(), director.get());
    director->runWithScene(scene);

    // The process-wide director's frames do not step them.
    Director* processWide = Director::getInstance();
    // The check below would prove nothing if both names led to the same director.
    ASSERT_NE(processWide, director.get());
    stepEngineFrame(0.125f, processWide->getScheduler(), processWide->getActionManager());
    EXPECT_EQ(ticks, 0);
    EXPECT_EQ(node->getPosition(), Vec2(0, 0));

    // The first frame enters the scene and counts no time for the move; the next two, 0.125 s
    // each, complete its 0.25 s.
    frame();
    frame();
    frame();
    EXPECT_GE(ticks, 2);
    EXPECT_EQ(node->getPosition(), Vec2(10, 0));

    // Once the director is gone the node has nothing left to stop, and schedules on whoever owns nodes now.
    RefPtr<Node> kept(node);
    director.reset();
    EXPECT_EQ(kept->getOwner(), nullptr);
    // These calls run without an owner and must cope with that. The tick went away with the
    // director's scheduler, so the name is no longer scheduled.
    kept->pause();
    kept->stopAllActions();
    kept->unscheduleAllCallbacks();
    EXPECT_FALSE(kept->isScheduled("tick"));
}

TEST_F(DirectorTest, StoppedAnimationHaltsTheLoopDropsInputAndCancelsHeldTouches) {
    auto* scene = Scene::create();
    director->runWithScene(scene);
    frame();
    Node* node = DrawLoggingNode::create(&log);
    scene->addChild(node);
    listen(node, "n");
    int updates = 0;
    director->getScheduler().scheduleUpdate(node, 0, false, [&updates](float) { ++updates; });
    director->queueTouches(Code::BEGAN, {{1, 10, 10}});
    frame();
    EXPECT_EQ(take(), (Log{"n:began#0", "draw"}));
    EXPECT_EQ(updates, 1);

    director->queueTouches(Code::MOVED, {{1, 12, 12}});  // queued, then dropped by the stop
    director->stopAnimation();
    EXPECT_EQ(director->getQueuedInputCount(), 0u);
    // While stopped, new input is not even queued; otherwise it would all arrive in a burst on the
    // first frame after the restart.
    director->queueTouches(Code::BEGAN, {{2, 10, 10}});
    director->queueKey(KeyCode::KEY_BACK, true);
    EXPECT_EQ(director->getQueuedInputCount(), 0u);
    const uint64_t framesBefore = director->getTotalFrames();
    for (int i = 0; i < 3; ++i) {
        // Three seconds pass on the clock, but mainLoop returns without counting a frame or
        // running an update.
        frame(1.0);
    }
    EXPECT_EQ(updates, 1);
    EXPECT_EQ(director->getTotalFrames(), framesBefore);
    EXPECT_EQ(take(), Log{}) << "no drawing, no input";

    // This end is dropped like the other input, so the listener would wait for it forever. That is
    // why the touch held at the stop is reported as cancelled after the restart.
    director->queueTouches(Code::ENDED, {{1, 12, 12}});  // the finger lifted while stopped
    director->startAnimation();
    // Eight seconds have gone by on the clock since the last real frame. Passing them on as one
    // delta would make animations jump.
    frame(5.0);
    EXPECT_FLOAT_EQ(director->getDeltaTime(), 0.0f) << "the time spent stopped does not count";
    EXPECT_EQ(updates, 2);
    EXPECT_EQ(take(), (Log{"n:cancelled#0", "draw"}));
    EXPECT_TRUE(director->getAllTouches().empty());
}

// -- touches ---------------------------------------------------------------------------------------------------

TEST_F(DirectorTest, TouchIdsAreSmallAndStableAndLocationsAreDesignPoints) {
    director->setFrameSize(1080, 1920);
    director->setDesignResolutionSize(768, 1663, ResolutionPolicy::NO_BORDER);
    auto* scene = Scene::create();
    director->runWithScene(scene);
    frame();
    std::vector<std::string> seen;
    auto* all = EventListenerTouchAllAtOnce::create();
    auto record = [&seen](const char* what) {
        // Copies the label but refers to the shared list, so the three callbacks append to one
        // sequence in the order of delivery.
        return [&seen, what](const std::vector<Touch*>& ts, Event*) {
            for (Touch* t : ts) {
                char line[96];
                std::snprintf(line, sizeof line, "%s#%d@%.1f,%.1f", what, t->getId(), t->getLocation().x,
                              t->getLocation().y);
                seen.push_back(line);
            }
        };
    };
    all->onTouchesBegan = record("began");
    all->onTouchesMoved = record("moved");
    all->onTouchesEnded = record("ended");
    director->getEventDispatcher().addEventListenerWithSceneGraphPriority(all, scene);

    // Pixel (540, 960) is the design centre; pixel (0, 1920) the visible area's bottom-left.
    director->queueTouches(Code::BEGAN, {{1001, 540, 960}, {77, 0, 1920}, {1001, 1, 1}});
    director->queueTouches(Code::BEGAN, {{77, 5, 5}});   // already down: ignored
    director->queueTouches(Code::MOVED, {{999, 5, 5}});  // never began: ignored
    director->queueTouches(Code::ENDED, {{1001, 540, 960}});
    // Design coordinates are taken as they are, without the window conversion. As finger 1001 has
    // lifted just before, the new finger gets the lowest free id, 0.
    director->queueTouchesInDesign(Code::BEGAN, {{5, 100, 200}});  // gets the freed id 0
    frame();
    // All five batches were delivered within one frame and in the order they were queued, so a
    // touch may begin and end without a frame in between.
    EXPECT_EQ(seen, (std::vector<std::string>{"began#0@384.0,831.5", "began#1@0.0,148.8", "ended#0@384.0,831.5",
                                              "began#0@100.0,200.0"}));
    auto down = director->getAllTouches();
    ASSERT_EQ(down.size(), 2u);
    EXPECT_EQ(down[0]->getId(), 0);
    // The touch was queued in design points and is turned back into window pixels here: 100 x
    // 1.40625 = 140.625.
    EXPECT_NEAR(down[0]->getLocationInView().x, 140.625f, 1e-3f);
    EXPECT_EQ(down[1]->getId(), 1);
    // Still the position of the first began; the ignored second one at (5, 5) has not moved it.
    EXPECT_TRUE(down[1]->getStartLocation().fuzzyEquals(Vec2(0, 148.8333f), 1e-3f));

    // At most MAX_TOUCHES fingers at once.
    std::vector<PlatformTouch> many;
    for (int i = 0; i < 12; ++i) {
        many.push_back({200 + i, 10, 10});
    }
    seen.clear();
    director->queueTouches(Code::BEGAN, many);
    frame();
    // Two fingers are down already, so that many fewer can begin. The rest of the batch is dropped
    // without an event.
    EXPECT_EQ(seen.size(), static_cast<size_t>(EventTouch::MAX_TOUCHES - 2));
    EXPECT_EQ(director->getAllTouches().size(), static_cast<size_t>(EventTouch::MAX_TOUCHES));
}

TEST_F(DirectorTest, QueuedKeysReachKeyboardListeners) {
    auto* scene = Scene::create();
    director->runWithScene(scene);
    auto* keys = EventListenerKeyboard::create();
    keys->onKeyReleased = [this](KeyCode k, Event*) { log.push_back(k == KeyCode::KEY_BACK ? "back" : "menu"); };
    director->getEventDispatcher().addEventListenerWithSceneGraphPriority(keys, scene);
    // The second argument is false for a release and true for a press, which decides the callback
    // of the listener that is called.
    director->queueKey(KeyCode::KEY_BACK, false);
    director->queueKey(KeyCode::KEY_MENU, false);
    frame();
    EXPECT_EQ(take(), (Log{"back", "menu"}));
}

TEST_F(DirectorTest, InputMayBeQueuedFromAnotherThread) {
    auto* scene = Scene::create();
    director->runWithScene(scene);
    int backs = 0;
    auto* keys = EventListenerKeyboard::create();
    // The count can be a plain int: the other thread only queues, and the listener runs inside
    // frame() on this thread.
    keys->onKeyPressed = [&backs](KeyCode, Event*) { ++backs; };
    director->getEventDispatcher().addEventListenerWithSceneGraphPriority(keys, scene);
    std::atomic<bool> done{false};
    std::thread host([&] {
        for (int i = 0; i < 500; ++i) {
            director->queueKey(KeyCode::KEY_BACK, true);
        }
        done = true;
    });
    while (!done) {
        frame();
    }
    host.join();
    // The last keys may have been queued after the final frame of the loop had taken its input, so
    // one more frame is needed to deliver them.
    frame();
    EXPECT_EQ(backs, 500);
}

// -- caches ----------------------------------------------------------------------------------------------------

TEST_F(DirectorTest, PurgeCallsTheRegisteredHooksInOrder) {
    int second = 0;
    director->addPurgeHook([this] { log.push_back("textures"); });
    // The hook removes itself while it runs. It refers to the id by reference, because the id is
    // known only when addPurgeHook has returned.
    second = director->addPurgeHook([this, &second] {
        log.push_back("once");
        director->removePurgeHook(second);
    });
    const int gone = director->addPurgeHook([this] { log.push_back("gone"); });
    director->removePurgeHook(gone);
    // A hook whose owner goes away while an earlier hook runs: not called once removed.
    int owned = 0;
    director->addPurgeHook([this, &owned] {
        log.push_back("owner");
        director->removePurgeHook(owned);
    });
    owned = director->addPurgeHook([this] { log.push_back("owned"); });
    director->addPurgeHook([this] { log.push_back("skeletons"); });
    director->purgeCachedData();
    // On this second run the owner hook removes an id that is already gone, which has no effect.
    director->purgeCachedData();
    // Hooks run in the order they were added. "once" is missing from the second run, and "owned"
    // from both, since the hook before it had removed it in time.
    EXPECT_EQ(take(), (Log{"textures", "once", "owner", "skeletons", "textures", "owner", "skeletons"}));
}

}  // namespace
}  // namespace engine
