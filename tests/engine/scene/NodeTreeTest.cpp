/*
 * Exercises the scene tree as a structure and as a running stage: child order, refused adds,
 * ownership, the enter and exit callbacks, and the colours and opacity passed down to children.
 * The lifecycle tests run on a live scene and step frames by hand, because removed nodes are
 * released with the frame's pool and not at the moment of removal. Weak pointers show when a node
 * is really gone, while string logs and counters show which callbacks ran, in what order and how
 * often. Many of these tests change the tree from inside a callback that the tree itself is
 * calling.
 */
#include <gtest/gtest.h>

#include <functional>

#include "SceneTestSupport.h"
#include "engine/actions/ActionInstant.h"
#include "engine/actions/ActionInterval.h"
#include "engine/base/WeakPtr.h"
#include "engine/scene/Layer.h"
#include "support/TestSupport.h"

namespace engine {
namespace {

using enginetest::RunningScene;

// Takes the names in the order getChildren gives them, which is the order under test.
std::vector<std::string> namesOf(const Node* parent) {
    std::vector<std::string> out;
    for (Node* c : parent->getChildren()) {
        out.push_back(c->getName());
    }
    return out;
}

TEST(NodeTreeTest, ChildrenOrderedByZThenArrivalAlsoAfterReorder) {
    RefPtr<Node> root = Node::create();
    const std::pair<const char*, int> adds[] = {{"a", 0}, {"b", -1}, {"c", 0}, {"d", 2}, {"e", -1}, {"f", 0}};
    for (auto [name, z] : adds) {
        root->addChild(Node::create(), z, name);
    }
    // By z: b and e at -1, then a, c and f at 0, then d at 2. Within one z the order of adding
    // decides.
    EXPECT_EQ(namesOf(root.get()), (std::vector<std::string>{"b", "e", "a", "c", "f", "d"}));

    struct Step {
        const char* child;
        int z;
        std::vector<std::string> expect;
    };
    const Step steps[] = {
        {"a", 0, {"b", "e", "a", "c", "f", "d"}},   // same z: nothing moves
        {"c", 2, {"b", "e", "a", "f", "d", "c"}},   // arrives after d at z 2
        {"b", 0, {"e", "a", "f", "b", "d", "c"}},   // arrives last at z 0
        {"d", -5, {"d", "e", "a", "f", "b", "c"}},  // to the very back
    };
    // Each step starts from the order the previous one left, so the rows can't be rearranged. A
    // change to a new z counts as a fresh arrival there, while setting the same z again keeps the
    // place.
    for (const auto& s : steps) {
        root->getChildByName(s.child)->setLocalZOrder(s.z);
        EXPECT_EQ(namesOf(root.get()), s.expect) << s.child << " -> " << s.z;
    }

    // Many equal keys keep their arrival order through sorts.
    RefPtr<Node> wide = Node::create();
    // Two z values over 200 children make long runs of ties, where a sort that isn't stable would
    // mix the tags. Tags follow the order of adding, so they must rise within each run.
    for (int i = 0; i < 200; ++i) {
        wide->addChild(Node::create(), i % 3 == 0 ? 1 : 0, i);
    }
    // Start values no child has, so the first child is not compared with a neighbour.
    int lastZ = -1000, lastTag = -1;
    for (Node* c : wide->getChildren()) {
        if (c->getLocalZOrder() == lastZ) {
            EXPECT_GT(c->getTag(), lastTag);
        }
        lastZ = c->getLocalZOrder();
        lastTag = c->getTag();
    }
}

TEST(NodeTreeTest, LookupAndRefusedAdds) {
    testsupport::LogCapture logs;
    RefPtr<Node> root = Node::create();
    Node* child = Node::create();
    root->addChild(child, 0, 7);
    child->setName("kid");
    EXPECT_EQ(root->getChildByTag(7), child);
    EXPECT_EQ(root->getChildByName("kid"), child);
    EXPECT_EQ(root->getChildByName(""), nullptr);
    EXPECT_EQ(root->getChildByTag(8), nullptr);

    RefPtr<Node> other = Node::create();
    other->addChild(child);  // already has a parent
    child->addChild(root);   // would make a cycle
    // Both refused calls leave the tree as it was and log one error each.
    EXPECT_EQ(child->getParent(), root.get());
    EXPECT_EQ(root->getParent(), nullptr);
    EXPECT_EQ(logs.errorCount(), 2u);
}

TEST(NodeTreeTest, UserObjectIsRetainedUntilReplaced) {
    struct Payload : public Ref {};
    RefPtr<Node> n = Node::create();
    auto* payload = new Payload();
    // The payload's count goes from 1 to 2 when the node takes it, back to 1 at the release below,
    // and to 0 when the user object is replaced by null. The weak pointer turns empty at that last
    // step.
    WeakPtr<Payload> weak = payload;
    n->setUserObject(payload);
    payload->release();  // the node's count keeps it
    EXPECT_EQ(n->getUserObject(), payload);
    int data = 3;
    n->setUserData(&data);
    EXPECT_EQ(n->getUserData(), &data);
    n->setUserObject(nullptr);
    EXPECT_FALSE(weak);
}

// Writes each lifecycle callback to a borrowed log that must outlive the node's time on stage. The
// place of each line relative to the base call matters: the base call goes on to the children, so
// a line before it comes ahead of theirs and a line after it follows them.
class LifeNode : public Node {
public:
    static LifeNode* create(std::vector<std::string>* log, const std::string& name) {
        auto* n = new LifeNode();
        n->log_ = log;
        n->setName(name);
        n->autorelease();
        return n;
    }
    void onEnter() override {
        // The suffix would appear if the node already counted as running before the base call. The
        // expected logs have no such entry.
        log_->push_back("before-enter " + getName() + (isRunning() ? " running" : ""));
        Node::onEnter();
        log_->push_back("enter " + getName());
    }
    void onEnterTransitionDidFinish() override {
        Node::onEnterTransitionDidFinish();
        log_->push_back("finish " + getName());
    }
    void onExitTransitionDidStart() override {
        log_->push_back("exit-start " + getName());
        Node::onExitTransitionDidStart();
    }
    void onExit() override {
        log_->push_back("exit " + getName());
        Node::onExit();
    }
    void cleanup() override {
        log_->push_back("cleanup " + getName());
        Node::cleanup();
    }

private:
    std::vector<std::string>* log_ = nullptr;
};

// The base fixture provides the running scene, addNode and the frame stepping used below.
class LifecycleTest : public RunningScene {};

TEST_F(LifecycleTest, SubtreeOrderOnAddAndRemove) {
    std::vector<std::string> log;
    auto* a = LifeNode::create(&log, "A");
    auto* a1 = LifeNode::create(&log, "A1");
    auto* a2 = LifeNode::create(&log, "A2");
    // Added in reverse, so A1 coming before A2 in the logs shows that callbacks follow z order and
    // not the order of adding.
    a->addChild(a2, 1);
    a->addChild(a1, 0);
    EXPECT_TRUE(log.empty());  // nothing is entered off stage

    // Entering takes two passes: the whole subtree enters, with A completing after its children,
    // and only then does the finish callback go through it.
    scene->addChild(a);
    const std::vector<std::string> entered = {"before-enter A",  "before-enter A1", "enter A1",
                                              "before-enter A2", "enter A2",        "enter A",
                                              "finish A1",       "finish A2",       "finish A"};
    EXPECT_EQ(log, entered);
    EXPECT_TRUE(a->isRunning() && a1->isRunning() && a2->isRunning());

    log.clear();
    WeakPtr<Node> weak = a;
    // Leaving takes three full passes over the subtree: exit start, exit, clean-up. No node is
    // cleaned up while another one is still to exit.
    scene->removeChild(a, true);
    const std::vector<std::string> left = {"exit-start A", "exit-start A1", "exit-start A2", "exit A",    "exit A1",
                                           "exit A2",      "cleanup A",     "cleanup A1",    "cleanup A2"};
    EXPECT_EQ(log, left);
    // The raw pointers may still be read here only because the pool has not released the nodes
    // yet.
    EXPECT_FALSE(a->isRunning() || a1->isRunning());
    EXPECT_TRUE(weak);  // released with the frame's pool, not at once
    stepEngineFrame(0.0f);
    EXPECT_FALSE(weak);
}

TEST_F(LifecycleTest, ChildAddedDuringEnterIsEnteredOnce) {
    std::vector<std::string> log;
    struct Spawner : public Node {
        std::vector<std::string>* log = nullptr;
        void onEnter() override {
            // The parent is not running yet, so adding the child does not enter it. The base call
            // below then enters it with the other children. If both did, the log would hold "enter
            // late" twice.
            addChild(LifeNode::create(log, "late"));
            Node::onEnter();
        }
    };
    RefPtr<Spawner> parent = makeRef<Spawner>();
    parent->log = &log;
    scene->addChild(parent);
    EXPECT_EQ(log, (std::vector<std::string>{"before-enter late", "enter late", "finish late"}));
    scene->removeChild(parent);  // while the log still exists
}

TEST_F(LifecycleTest, RemovalInsideCallbacksKeepsNodesAlive) {
    // A node removes itself from inside its own timer and keeps using itself afterwards.
    Node* self = addNode("self");
    WeakPtr<Node> weakSelf = self;
    std::string seen;
    self->scheduleOnce(
        [self, &seen](float) {
            self->removeFromParent();
            seen = self->getName();  // still alive: released at the end of the frame
        },
        0.0f, "bye");
    frames(2, 0.1f);
    EXPECT_EQ(seen, "self");
    EXPECT_FALSE(weakSelf);

    // RemoveSelf with clean-up ends the sequence; without clean-up the rest still runs this frame.
    for (bool cleanup : {true, false}) {
        Node* n = addNode();
        WeakPtr<Node> weak = n;
        int after = 0;
        // Both actions are instant and would run in the same step. Clean-up stops the node's
        // actions during the first one, so the second is never reached and the counter stays 0.
        n->runAction(Sequence::create({RemoveSelf::create(cleanup), CallFunc::create([&after] { ++after; })}));
        frames(1, 0.1f);
        EXPECT_EQ(after, cleanup ? 0 : 1) << cleanup;
        EXPECT_FALSE(weak);  // off the tree and released with the frame's pool
    }

    // A callback removing the parent of the node whose action is running.
    Node* holder = addNode("holder");
    Node* inner = Node::create();
    holder->addChild(inner);
    WeakPtr<Node> weakInner = inner;
    int calls = 0;
    // Removing the holder cleans up its whole subtree, including the action that is running at
    // that moment. The second callback must not run, so the total stays at 1.
    inner->runAction(Sequence::create({CallFuncN::create([&calls](Node* target) {
                                           target->getParent()->removeFromParent();
                                           ++calls;
                                           // The count is already 0 inside the callback, though
                                           // the sequence has not returned yet.
                                           EXPECT_EQ(target->getNumberOfRunningActions(), 0u);
                                       }),
                                       CallFunc::create([&calls] { ++calls; })}));
    frames(2, 0.1f);
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(weakInner);
}

TEST_F(LifecycleTest, ExitCodeThatRemovesANodeAgainExitsItOnce) {
    // An onExit that removes its own node (before or after the base call), or a sibling whose onExit removes
    // it back, while the parent is already removing it: each node exits once and leaves the tree.
    struct Remover : public Node {
        // Not owned. The test keeps both nodes in RefPtrs, so the pointer stays valid after they
        // leave the tree.
        Node* victim = nullptr;
        bool beforeBase = false;
        int exits = 0;
        void onExit() override {
            // Counted before anything else, so a nested second call would be seen even if it
            // returned early.
            ++exits;
            if (!beforeBase) {
                Node::onExit();
            }
            // Before the base call the node may still have its parent, so this starts a second
            // removal inside the first. That inner removal must not call onExit again.
            if (victim->getParent() != nullptr) {
                victim->removeFromParent();
            }
            if (beforeBase) {
                Node::onExit();
            }
        }
    };
    struct Case {
        const char* what;
        bool sibling;
        bool beforeBase;
        bool removeAll;
    };
    const Case cases[] = {
        {"itself after the base call", false, false, false},
        {"itself before the base call", false, true, false},
        {"each other", true, false, false},
        {"each other, all children removed", true, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Node* parent = addNode();
        RefPtr<Remover> a = makeRef<Remover>();
        RefPtr<Remover> b = makeRef<Remover>();
        a->beforeBase = b->beforeBase = c.beforeBase;
        // Without a sibling case each node is its own victim. Only a is removed then, so b never
        // exits and stays as the one remaining child.
        a->victim = c.sibling ? b.get() : a.get();
        b->victim = c.sibling ? a.get() : b.get();
        parent->addChild(a);
        parent->addChild(b);
        if (c.removeAll) {
            parent->removeAllChildren();
        } else {
            a->removeFromParent();
        }
        EXPECT_EQ(a->exits, 1);
        EXPECT_EQ(a->getParent(), nullptr);
        EXPECT_FALSE(a->isRunning());
        EXPECT_EQ(b->exits, c.sibling ? 1 : 0);
        EXPECT_EQ(parent->getChildrenCount(), c.sibling ? 0u : 1u);
    }
}

TEST_F(LifecycleTest, NodeRemovedWhileItsParentEntersLeavesTheStage) {
    // The second child's onEnter removes the first, already entered while the parent itself is not running yet.
    struct Remover : public Node {
        std::function<void(Node*)> remove;
        void onEnter() override {
            // The base call comes first, so this node has entered when it changes its parent's
            // list of children, while the parent is still going through that list.
            Node::onEnter();
            remove(getParent());
        }
    };
    const std::pair<const char*, std::function<void(Node*)>> cases[] = {
        {"removeChild without clean-up", [](Node* parent) { parent->removeChildByName("first", false); }},
        {"removeAllChildren", [](Node* parent) { parent->removeAllChildren(); }},
    };
    for (const auto& [what, remove] : cases) {
        SCOPED_TRACE(what);
        RefPtr<Node> parent = Node::create();
        RefPtr<Node> first = Node::create();
        parent->addChild(first, 0, "first");
        int ticks = 0;
        // Scheduled before the node is on stage. Removal without clean-up keeps the timer, so the
        // tick count stays 0 only if the node was paused again on leaving.
        first->schedule([&ticks](float) { ++ticks; }, "tick", 0.0f);
        RefPtr<Remover> remover = makeRef<Remover>();
        remover->remove = remove;
        parent->addChild(remover);
        scene->addChild(parent);
        EXPECT_EQ(first->getParent(), nullptr);
        EXPECT_FALSE(first->isRunning());
        frames(3, 0.1f);
        EXPECT_EQ(ticks, 0) << "a node off the stage does not tick";
    }
}

TEST_F(LifecycleTest, DestroyedNodeEndsItsActionsAndTimers) {
    Node* n = addNode();
    int ticks = 0;
    n->runAction(
        RepeatForever::create(Sequence::create({DelayTime::create(0.1f), CallFunc::create([&] { ++ticks; })})));
    // Adds 100 per tick against 1 for the action, so a wrong total tells which of the two kept
    // running.
    n->schedule([&ticks](float) { ticks += 100; }, "t", 0.0f);
    EXPECT_EQ(Director::getInstance()->getActionManager().getNumberOfRunningActions(), 1u);
    // The extra count spans a removal that leaves the action and the timer registered. It is the
    // node's destruction that has to end them, and the zero totals below check that.
    n->retain();
    n->removeFromParentAndCleanup(false);  // keeps actions and timers, but the node goes off stage: paused
    n->release();
    frames(3, 0.1f);
    EXPECT_EQ(ticks, 0);
    EXPECT_EQ(Director::getInstance()->getActionManager().getNumberOfRunningActions(), 0u);
    EXPECT_EQ(Director::getInstance()->getScheduler().timerCount(), 0u);
}

TEST(ColorCascadeTest, DisplayedValuesTable) {
    struct Case {
        bool cascadeParent;
        uint8_t parentOpacity, childOpacity;
        Color3B parentColor, childColor;
        uint8_t expectOpacity;
        Color3B expectColor;
    };
    // Third row: each channel is child * parent / 255, so green is 128 * 128 / 255 = 64, red is
    // 255 * 128 / 255 = 128 and blue stays 0. The opacity 200 is unchanged under a parent at 255.
    const Case cases[] = {
        {false, 128, 128, {255, 0, 0}, {255, 255, 255}, 128, {255, 255, 255}},
        {true, 128, 128, {255, 0, 0}, {255, 255, 255}, 64, {255, 0, 0}},
        {true, 255, 200, {128, 128, 128}, {255, 128, 0}, 200, {128, 64, 0}},
        {true, 0, 255, {0, 0, 0}, {10, 20, 30}, 0, {0, 0, 0}},
    };
    for (const auto& c : cases) {
        RefPtr<Node> parent = Node::create();
        Node* child = Node::create();
        parent->addChild(child);
        // The switch sits on the parent: it decides whether its values reach the children.
        parent->setCascadeOpacityEnabled(c.cascadeParent);
        parent->setCascadeColorEnabled(c.cascadeParent);
        parent->setOpacity(c.parentOpacity);
        parent->setColor(c.parentColor);
        child->setOpacity(c.childOpacity);
        child->setColor(c.childColor);
        EXPECT_EQ(child->getDisplayedOpacity(), c.expectOpacity);
        EXPECT_EQ(child->getDisplayedColor(), c.expectColor);
        EXPECT_EQ(child->getOpacity(), c.childOpacity);  // own values never change
    }
}

TEST(ColorCascadeTest, ThreeLevelsToggleAndReparent) {
    RefPtr<Node> a = Node::create();
    Node* b = Node::create();
    Node* c = Node::create();
    a->addChild(b);
    b->addChild(c);
    a->setCascadeOpacityEnabled(true);
    b->setCascadeOpacityEnabled(true);
    a->setOpacity(128);
    b->setOpacity(128);
    EXPECT_EQ(c->getDisplayedOpacity(), 64);  // 255 * (128*128/255 = 64) / 255
    b->setCascadeOpacityEnabled(false);
    // The value of a reaches c only through b, so switching b off cuts c off from both and leaves
    // its own 255.
    EXPECT_EQ(c->getDisplayedOpacity(), 255);
    b->setCascadeOpacityEnabled(true);
    EXPECT_EQ(c->getDisplayedOpacity(), 64);
    // A child added under a cascading parent picks the parent's displayed value up at once.
    Node* d = Node::create();
    b->addChild(d);
    EXPECT_EQ(d->getDisplayedOpacity(), 64);
}

TEST(LayerTest, GradientCornerColours) {
    RefPtr<LayerGradient> g = LayerGradient::create(Color4B(255, 0, 0, 255), Color4B(0, 0, 255, 0));
    // Going by the checks here, the corners are stored as bottom-left, bottom-right, top-left,
    // top-right.
    auto colors = g->getVertexColors();         // default: top (start) to bottom (end)
    EXPECT_EQ(colors[2], Color4F(1, 0, 0, 1));  // top-left
    EXPECT_EQ(colors[3], Color4F(1, 0, 0, 1));
    EXPECT_EQ(colors[0], Color4F(0, 0, 1, 0));  // bottom-left
    g->setVector({1, 0});                       // left to right
    colors = g->getVertexColors();
    EXPECT_EQ(colors[0], Color4F(1, 0, 0, 1));
    EXPECT_EQ(colors[1], Color4F(0, 0, 1, 0));
    g->setVector({1, 1});  // diagonal: compressed reaches both ends at opposite corners
    colors = g->getVertexColors();
    EXPECT_EQ(colors[0], Color4F(1, 0, 0, 1));
    EXPECT_EQ(colors[3], Color4F(0, 0, 1, 0));
    // The bottom-right corner lies halfway along the diagonal, so it gets an even mix of both
    // colours.
    EXPECT_NEAR(colors[1].r, 0.5f, 1e-6);
    // Without compression the gradient spans the circle around the rectangle: edges stop short of the ends.
    g->setCompressedInterpolation(false);
    g->setVector({1, 0});
    colors = g->getVertexColors();
    // The right edge lies past the middle of the gradient but short of its end, where blue would
    // be 1.
    EXPECT_GT(colors[1].b, 0.5f);
    EXPECT_LT(colors[1].b, 1.0f);
    g->setCompressedInterpolation(true);
    // Turned back to top-to-bottom, so corner 2 has the start colour with its full alpha. What
    // remains is the layer's own opacity, 128 / 255.
    g->setVector({0, -1});
    g->setOpacity(128);
    EXPECT_NEAR(g->getVertexColors()[2].a, 128 / 255.0f, 1e-6);

    RefPtr<LayerColor> c = LayerColor::create(Color4B(10, 20, 30, 40), 5, 6);
    EXPECT_EQ(c->getContentSize(), Size(5, 6));
    // A plain colour layer carries its creation colour to the vertices, alpha 40 included, scaled
    // to 0..1.
    EXPECT_EQ(c->getVertexColors()[0], Color4F(Color4B(10, 20, 30, 40)));
}

}  // namespace
}  // namespace engine
