/*
 * Drives a dispatcher owned by the fixture with touches, keys and custom events, and checks which
 * callbacks ran and in what order. Callbacks append strings to the fixture's shared log, and a
 * test compares the list from take(), which also empties the log so that the next phase starts
 * clean. Nodes go into a scene that has already entered, because a listener tied to a node off
 * stage stays silent. The tests cover ordering, claiming and swallowing of touches, pausing with
 * the node's stage state, and changes made to the listener list from inside a callback. Several of
 * them destroy nodes between or during events, with a scoped autorelease pool fixing the moment at
 * which the memory goes.
 */
#include <gtest/gtest.h>

#include <functional>

#include "DirectorTestSupport.h"
#include "engine/base/WeakPtr.h"
#include "support/TestSupport.h"

namespace engine {
namespace {

using directortest::DispatchTest;
using directortest::Log;
using Code = EventTouch::EventCode;

// -- order -----------------------------------------------------------------------------------------------------

struct OrderCase {
    const char* name;
    // Receives the base fixture, but the builders cast it down to DispatchOrderTest to reach
    // listenOn and listenAt, so a case may be run only from a test of that fixture.
    std::function<void(DispatchTest&)> build;
    Log expect;
};

// Registers listeners that neither claim nor swallow, so one began passes through the whole list
// and the log shows the complete visiting order.
class DispatchOrderTest : public DispatchTest {
public:
    // The node's name doubles as the log name, which is why the expected lists can be read as
    // lists of nodes.
    void listenOn(Node* node) { dispatcher.addEventListenerWithSceneGraphPriority(oneByOne(node->getName()), node); }
    // The priority must not be 0, as the dispatcher refuses that value for fixed listeners;
    // negative ones run before the scene graph and positive ones after it.
    void listenAt(const std::string& name, int priority) {
        dispatcher.addEventListenerWithFixedPriority(oneByOne(name), priority);
    }
};

// Each case builds its own tree and listeners, sends one began and compares the full order. Where
// it can, a case registers in an order that differs from the expected one, so that registration
// order alone could not produce the result.
TEST_F(DispatchOrderTest, BeganVisitsFixedNegativeThenSceneGraphFrontMostThenFixedPositive) {
    const OrderCase cases[] = {
        {"later siblings are in front",
         [](DispatchTest& t) {
             // All three share local z 0, so only arrival decides: c was added last, is drawn on
             // top and hears the touch first.
             for (const char* n : {"a", "b", "c"}) {
                 static_cast<DispatchOrderTest&>(t).listenOn(t.addNode(n));
             }
         },
         {"c:began", "b:began", "a:began"}},
        {"local z beats arrival",
         [](DispatchTest& t) {
             auto& f = static_cast<DispatchOrderTest&>(t);
             f.listenOn(t.addNode("front", nullptr, 1));
             f.listenOn(t.addNode("middle", nullptr, 0));
             f.listenOn(t.addNode("back", nullptr, -1));
         },
         {"front:began", "middle:began", "back:began"}},
        {"a child is in front of its parent unless its z is negative",
         [](DispatchTest& t) {
             // The parent sits between its children: a child at z -1 is drawn before it and hears
             // the touch after it, while a child at z 0 already counts as in front.
             auto& f = static_cast<DispatchOrderTest&>(t);
             Node* p = t.addNode("parent");
             f.listenOn(t.addNode("under", p, -1));
             f.listenOn(p);
             f.listenOn(t.addNode("over", p, 0));
         },
         {"over:began", "parent:began", "under:began"}},
        {"a subtree drawn later is in front as a whole",
         [](DispatchTest& t) {
             // Local z is compared among siblings only. top-child has -100 and low-child 100, yet
             // top-child comes first because its parent top (z 1) is in front of low (z 0). Within
             // low, low-child at 100 is in front of low-mid at 0 and so of low-mid's whole
             // subtree.
             auto& f = static_cast<DispatchOrderTest&>(t);
             Node* top = t.addNode("top", nullptr, 1);
             Node* low = t.addNode("low", nullptr, 0);
             f.listenOn(t.addNode("low-child", low, 100));
             f.listenOn(t.addNode("top-child", top, -100));
             f.listenOn(t.addNode("low-grandchild", t.addNode("low-mid", low), 0));
         },
         {"top-child:began", "low-child:began", "low-grandchild:began"}},
        {"global z orders across the tree before the drawing order",
         [](DispatchTest& t) {
             // Global z outranks both depth and local z: raised hangs under a node at -5 but has
             // global 2, and sunk has local 10 but global -1. The plain node keeps the default and
             // lands between them. Registration runs sunk, plain, raised, exactly the reverse of
             // the expected order.
             auto& f = static_cast<DispatchOrderTest&>(t);
             Node* raised = t.addNode("raised", t.addNode("deep", nullptr, -5));
             raised->setGlobalZOrder(2);
             Node* sunk = t.addNode("sunk", nullptr, 10);
             sunk->setGlobalZOrder(-1);
             f.listenOn(sunk);
             f.listenOn(t.addNode("plain"));
             f.listenOn(raised);
         },
         {"raised:began", "plain:began", "sunk:began"}},
        {"fixed priorities around the scene graph, equal ones and one node's listeners by registration",
         [](DispatchTest& t) {
             // Registered as p5, m1, node, node-second, m10, p1, p5-later and heard by number:
             // -10, -1, the node's two listeners, 1, then both 5s. The ties, two listeners on one
             // node and two at priority 5, keep the order in which they were registered.
             auto& f = static_cast<DispatchOrderTest&>(t);
             f.listenAt("p5", 5);
             f.listenAt("m1", -1);
             Node* n = t.addNode("node");
             f.listenOn(n);
             t.dispatcher.addEventListenerWithSceneGraphPriority(t.oneByOne("node-second"), n);
             f.listenAt("m10", -10);
             f.listenAt("p1", 1);
             f.listenAt("p5-later", 5);
         },
         {"m10:began", "m1:began", "node:began", "node-second:began", "p1:began", "p5:began", "p5-later:began"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Both the listeners and the nodes of the previous case must go, or they would show up in
        // this case's log.
        dispatcher.removeAllEventListeners();
        scene->removeAllChildren();
        c.build(*this);
        // Id 0 gets no suffix in the log, which is why the expected strings are plain "c:began"
        // and not "c:began#0".
        began(touch(0));
        EXPECT_EQ(take(), c.expect);
    }
}

// The listeners are registered once and then only the tree changes, so an order remembered from an
// earlier touch would make a later step fail.
TEST_F(DispatchOrderTest, OrderFollowsChangesOfTheTreeBetweenTouches) {
    Node* a = addNode("a");
    Node* b = addNode("b");
    Node* c = addNode("c");
    for (Node* n : {a, b, c}) {
        listenOn(n);
    }
    // Steps build on each other: each expected list includes the effect of every change before it.
    struct Step {
        const char* what;
        std::function<void()> change;
        Log expect;
    };
    const Step steps[] = {
        {"as added", [] {}, {"c:began", "b:began", "a:began"}},
        {"a raised by local z", [a] { a->setLocalZOrder(3); }, {"a:began", "c:began", "b:began"}},
        {"c moved under b",
         [b, c] {
             // Holds c between leaving the old parent and joining the new one, when no parent has
             // a reference to it. The removal is done without cleanup, and c's listener is still
             // registered afterwards, as the expected list shows.
             RefPtr<Node> keep(c);
             c->removeFromParentAndCleanup(false);
             b->addChild(c, -1);
         },
         {"a:began", "b:began", "c:began"}},
        {"b's global z", [b] { b->setGlobalZOrder(1); }, {"b:began", "a:began", "c:began"}},
        {"same z set again keeps the arrival", [a] { a->setLocalZOrder(3); }, {"b:began", "a:began", "c:began"}},
    };
    // After b gets global z 1 it moves to the front, but its child c stays behind a: a global z
    // counts for the node it is set on and is not passed on to its children. Setting a's local z
    // to 3 a second time then changes nothing.
    for (const auto& s : steps) {
        s.change();
        began(touch(0));
        EXPECT_EQ(take(), s.expect) << s.what;
    }
}

// -- claiming and swallowing ---------------------------------------------------------------------------------------

TEST_F(DispatchTest, ClaimedTouchesGoOnlyToClaimersAndSwallowingStopsTheRest) {
    // Sends one touch through began, moved and ended for each combination of claiming and
    // swallowing. The answer given at began decides who hears the rest of the gesture; the
    // all-at-once listener needs no claim and misses out only when the touch is swallowed.
    struct Case {
        const char* name;
        // The back listener never swallows in this test, so there is no backSwallows to set.
        bool frontClaims, frontSwallows, backClaims;
        Log expect;  // began, moved, ended of one touch
    };
    const Case cases[] = {
        {"nobody claims: only all-at-once hears the rest",
         false,
         false,
         false,
         {"front:began", "back:began", "all:began[0]", "all:moved[0]", "all:ended[0]"}},
        {"front claims and swallows", true, true, false, {"front:began", "front:moved", "front:ended"}},
        {"front claims without swallowing, back claims too",
         true,
         false,
         true,
         {"front:began", "back:began", "all:began[0]", "front:moved", "back:moved", "all:moved[0]", "front:ended",
          "back:ended", "all:ended[0]"}},
        {"back claims alone",
         false,
         false,
         true,
         {"front:began", "back:began", "all:began[0]", "back:moved", "all:moved[0]", "back:ended", "all:ended[0]"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        dispatcher.removeAllEventListeners();
        scene->removeAllChildren();
        Node* back = addNode("back");
        // Added after back at the same z, so it lies in front and is asked first.
        Node* front = addNode("front");
        dispatcher.addEventListenerWithSceneGraphPriority(oneByOne("back", c.backClaims, false), back);
        auto* f = oneByOne("front", c.frontClaims, c.frontSwallows);
        dispatcher.addEventListenerWithSceneGraphPriority(f, front);
        // Sits on the back node and gets what the one-by-one listeners leave over, so in the logs
        // its line follows theirs within each phase.
        dispatcher.addEventListenerWithSceneGraphPriority(allAtOnce("all"), back);
        Touch* t = touch(0);
        began(t);
        // A claim is recorded on the listener itself during began, and only when the callback
        // returned true.
        EXPECT_EQ(f->getClaimedTouches().size(), c.frontClaims ? 1u : 0u);
        moved(t);
        ended(t);
        EXPECT_EQ(take(), c.expect);
        EXPECT_TRUE(f->getClaimedTouches().empty()) << "a claim ends with the touch";
        // A touch that is over has no claimer left.
        moved(t);
        // Holds in the swallowing case too: swallowing depends on a live claim, so once the touch
        // has ended a further moved reaches the all-at-once listener again.
        EXPECT_EQ(take(), Log{"all:moved[0]"});
    }
}

// Three fingers arrive in one event. The one-by-one listener is asked about each of them
// separately, and the fingers it did not swallow are handed to the all-at-once listener together
// in a single call, here as [0,2].
TEST_F(DispatchTest, EachTouchOfAnEventIsClaimedOnItsOwnAndTheRestGoTogether) {
    Node* board = addNode("board");
    auto* claimer = EventListenerTouchOneByOne::create();
    claimer->setSwallowTouches(true);
    claimer->onTouchBegan = [this](Touch* t, Event*) {
        log.push_back("one:began" + idSuffix(t));
        return t->getId() == 1;  // takes only the second finger
    };
    claimer->onTouchMoved = [this](Touch* t, Event*) { log.push_back("one:moved" + idSuffix(t)); };
    dispatcher.addEventListenerWithSceneGraphPriority(claimer, board);
    dispatcher.addEventListenerWithSceneGraphPriority(allAtOnce("all"), board);
    Touch* t0 = touch(0);
    Touch* t1 = touch(1);
    Touch* t2 = touch(2);
    send(Code::BEGAN, {t0, t1, t2});
    send(Code::MOVED, {t0, t1, t2});
    // The claimer has no cancelled callback and the touch is swallowed, so this leaves no line in
    // the log. It must still end the claim, which the last check of the test looks at.
    send(Code::CANCELLED, {t1});
    EXPECT_EQ(take(),
              (Log{"one:began", "one:began#1", "one:began#2", "all:began[0,2]", "one:moved#1", "all:moved[0,2]"}));
    EXPECT_TRUE(claimer->getClaimedTouches().empty());
}

// The stopper returns false, so it claims and swallows nothing; the silence of the others comes
// from stopPropagation alone. Without that call the log would go on with "a:began" and
// "all:began[0]".
TEST_F(DispatchTest, StopPropagationEndsTheDispatchForEveryListenerKind) {
    Node* a = addNode("a");
    Node* b = addNode("b");
    auto* stopper = EventListenerTouchOneByOne::create();
    stopper->onTouchBegan = [this](Touch*, Event* e) {
        log.push_back("b:began");
        e->stopPropagation();
        return false;
    };
    dispatcher.addEventListenerWithSceneGraphPriority(stopper, b);
    dispatcher.addEventListenerWithSceneGraphPriority(oneByOne("a"), a);
    dispatcher.addEventListenerWithSceneGraphPriority(allAtOnce("all"), a);
    began(touch(0));
    EXPECT_EQ(take(), Log{"b:began"});
}

// -- listeners of nodes that are not running ----------------------------------------------------------------

TEST_F(DispatchTest, ListenersOfNodesOffStageArePausedAndResumeOnEnter) {
    // Held by the test, since no parent owns it at first and none does again after the step that
    // takes it off the stage.
    RefPtr<Node> loose = Node::create();
    loose->setName("loose");
    Node* child = Node::create();
    // The child joins before the parent is on stage, so its listener can only wake up through the
    // parent's enter.
    loose->addChild(child);
    dispatcher.addEventListenerWithSceneGraphPriority(oneByOne("loose"), loose.get());
    dispatcher.addEventListenerWithSceneGraphPriority(oneByOne("child"), child);
    Node* paused = addNode("paused");
    dispatcher.addEventListenerWithSceneGraphPriority(oneByOne("paused"), paused);
    // This node is on stage, so its silence in the first steps comes from the explicit pause and
    // not from a missing enter.
    dispatcher.pauseEventListenersForTarget(paused);

    struct Step {
        const char* what;
        std::function<void()> change;
        Log expect;
    };
    // The steps are cumulative. When all three are heard, child comes before loose because a child
    // at z 0 is in front of its parent, and paused comes last because it joined the scene earlier
    // than loose.
    const Step steps[] = {
        {"never entered", [] {}, {}},
        {"entered with its child", [&] { scene->addChild(loose.get()); }, {"child:began", "loose:began"}},
        {"left the stage (kept alive)", [&] { loose->removeFromParentAndCleanup(false); }, {}},
        {"entered again", [&] { scene->addChild(loose.get()); }, {"child:began", "loose:began"}},
        {"explicit resume",
         [&] { dispatcher.resumeEventListenersForTarget(paused); },
         {"child:began", "loose:began", "paused:began"}},
        {"recursive pause", [&] { dispatcher.pauseEventListenersForTarget(loose.get(), true); }, {"paused:began"}},
        {"disabled listener",
         [&] {
             // Lifts the recursive pause of the step before, so that only the listener of the
             // paused node is silent.
             dispatcher.resumeEventListenersForTarget(loose.get(), true);
             dispatcher.pauseEventListenersForTarget(paused);
             // Pausing does not unregister: the count stays at 3 although only two of the
             // listeners are heard.
             EXPECT_EQ(dispatcher.getListenerCount(EventListener::Type::TOUCH_ONE_BY_ONE), 3u);
         },
         {"child:began", "loose:began"}},
    };
    for (const auto& s : steps) {
        s.change();
        began(touch(0));
        EXPECT_EQ(take(), s.expect) << s.what;
    }
    // A claimer that leaves the stage mid-gesture hears nothing more, and nothing after it does either.
    auto* claimer = oneByOne("claimer", true, true);
    Node* holder = addNode("holder", nullptr, 5);
    dispatcher.addEventListenerWithSceneGraphPriority(claimer, holder);
    Touch* t = touch(3);
    began(t);
    // Discards the began line, as only what follows the removal matters here. At z 5 the claimer
    // was asked first and swallowed the touch.
    take();
    // Listeners further back were not asked about touch 3 and so hold no claim on it, which is why
    // the moved and ended below find no one-by-one listener to call.
    holder->removeFromParent();
    moved(t);
    ended(t);
    EXPECT_EQ(take(), Log{});
}

// -- changing the listeners during a dispatch ------------------------------------------------------------------

TEST_F(DispatchTest, ListenersAddedDuringADispatchHearTheNextEventOnly) {
    Node* a = addNode("a");
    auto* adder = EventListenerTouchOneByOne::create();
    // Lets only the first began register listeners. The adder hears the second began as well and
    // would otherwise add another set.
    int adds = 0;
    adder->onTouchBegan = [&](Touch*, Event*) {
        log.push_back("adder:began");
        if (adds++ == 0) {
            // In front of the adder and behind it, a fixed one, and a custom one heard by a nested dispatch.
            dispatcher.addEventListenerWithSceneGraphPriority(oneByOne("front"), addNode("front", nullptr, 1));
            dispatcher.addEventListenerWithSceneGraphPriority(oneByOne("behind"), addNode("behind", nullptr, -1));
            dispatcher.addEventListenerWithFixedPriority(oneByOne("fixed"), 1);
            // The dispatch in the next statement starts after this registration, yet "ping" stays
            // out of the log: a listener added during an outer dispatch has to wait until that one
            // is over, even for a nested event of another kind.
            dispatcher.addCustomEventListener("ping", [this](EventCustom*) { log.push_back("ping"); });
            dispatcher.dispatchCustomEvent("ping");
            // The new listeners count at once, adder, front, behind and fixed, even though none of
            // the added ones can be heard yet.
            EXPECT_EQ(dispatcher.getListenerCount(EventListener::Type::TOUCH_ONE_BY_ONE), 4u);
            // The end of the nested dispatch must not mark the outer one as finished.
            EXPECT_TRUE(dispatcher.isDispatching());
        }
        return false;
    };
    dispatcher.addEventListenerWithSceneGraphPriority(adder, a);
    began(touch(0));
    EXPECT_EQ(take(), Log{"adder:began"});
    began(touch(0));
    // The new listeners now take their proper places by z 1, 0 and -1, followed by the fixed
    // priority 1, and not the order in which they were added.
    EXPECT_EQ(take(), (Log{"front:began", "adder:began", "behind:began", "fixed:began"}));
    dispatcher.dispatchCustomEvent("ping");
    EXPECT_EQ(take(), Log{"ping"});
}

// The walk goes c, b, a. While it runs, c adds and removes a listener, and b removes both itself
// and a, which is still to come.
TEST_F(DispatchTest, ListenersRemovedDuringADispatchAreNotCalledAgain) {
    Node* a = addNode("a");
    Node* b = addNode("b");
    Node* c = addNode("c");
    auto* la = oneByOne("a");
    dispatcher.addEventListenerWithSceneGraphPriority(la, a);
    auto* lb = EventListenerTouchOneByOne::create();
    lb->onTouchBegan = [&](Touch*, Event*) {
        log.push_back("b:began");
        dispatcher.removeEventListener(la);  // not yet reached in this walk
        dispatcher.removeEventListener(lb);  // itself
        // The listener reports itself as unregistered at once, while its own callback is still
        // running.
        EXPECT_FALSE(lb->isRegistered());
        return false;
    };
    dispatcher.addEventListenerWithSceneGraphPriority(lb, b);
    auto* added = oneByOne("added");
    auto* lc = EventListenerTouchOneByOne::create();
    lc->onTouchBegan = [&](Touch*, Event*) {
        log.push_back("c:began");
        dispatcher.addEventListenerWithFixedPriority(added, -1);
        dispatcher.removeEventListener(added);  // added and removed within one dispatch: never heard
        return false;
    };
    dispatcher.addEventListenerWithSceneGraphPriority(lc, c);
    began(touch(0));
    EXPECT_EQ(take(), (Log{"c:began", "b:began"}));
    // Only c's listener is left: a and b were removed, and the added one came and went within the
    // callback.
    EXPECT_EQ(dispatcher.getListenerCount(EventListener::Type::TOUCH_ONE_BY_ONE), 1u);
    began(touch(0));
    EXPECT_EQ(take(), Log{"c:began"});
    // A removed listener may be registered again.
    EXPECT_TRUE(dispatcher.addEventListenerWithFixedPriority(la, 2));
    // The re-registered listener now has fixed priority 2 and no longer depends on node a, so it
    // follows the scene graph listener of c.
    began(touch(0));
    EXPECT_EQ(take(), (Log{"c:began", "a:began"}));
}

TEST_F(DispatchTest, AListenerRemovedAndAddedAgainDuringADispatchWaitsForTheNextEvent) {
    // As a node does that moves itself to another parent inside a callback: its listener leaves and comes back.
    Node* mover = addNode("mover");
    Node* front = addNode("front", nullptr, 1);
    auto* moverTouch = oneByOne("mover");
    // Keeps the listener alive while it is unregistered, so that the same object can be added
    // again.
    RefPtr<EventListener> keepTouch(moverTouch);
    dispatcher.addEventListenerWithSceneGraphPriority(moverTouch, mover);
    auto* moverCustom = EventListenerCustom::create("e", [this](EventCustom*) { log.push_back("mover:e"); });
    RefPtr<EventListener> keepCustom(moverCustom);
    dispatcher.addEventListenerWithSceneGraphPriority(moverCustom, mover);
    // Arms one move per phase. The name hides the fixture's moved() within this test, which sends
    // only began events.
    bool moved = false;
    auto moveOnce = [&] {
        if (!moved) {
            moved = true;
            // Takes both the touch and the custom listener off the node in one call, so both have
            // to be added again below.
            dispatcher.removeEventListenersForTarget(mover);
            dispatcher.addEventListenerWithSceneGraphPriority(moverTouch, mover);
            dispatcher.addEventListenerWithSceneGraphPriority(moverCustom, mover);
        }
    };
    auto* frontTouch = EventListenerTouchOneByOne::create();
    frontTouch->onTouchBegan = [&](Touch*, Event*) {
        log.push_back("front:began");
        moveOnce();
        return false;
    };
    dispatcher.addEventListenerWithSceneGraphPriority(frontTouch, front);
    // Registered after the mover's custom listener, so the mover has already been heard when this
    // callback moves it. If the new registration joined the running walk, "mover:e" would appear
    // twice.
    dispatcher.addCustomEventListener("e", [&](EventCustom*) {
        log.push_back("other:e");
        moveOnce();
    });
    dispatcher.dispatchCustomEvent("e");
    EXPECT_EQ(take(), (Log{"mover:e", "other:e"}));
    dispatcher.dispatchCustomEvent("e");
    EXPECT_EQ(take(), (Log{"other:e", "mover:e"})) << "registered again, so heard last";

    // Arms the move again for the touch half. Here the front listener moves the mover before the
    // walk has reached it, so the mover misses this event altogether.
    moved = false;
    began(touch(0));
    EXPECT_EQ(take(), Log{"front:began"}) << "back in the list, but not before the next event";
    EXPECT_EQ(dispatcher.getListenerCount(EventListener::Type::TOUCH_ONE_BY_ONE), 2u);
    began(touch(0));
    EXPECT_EQ(take(), (Log{"front:began", "mover:began"}));
}

TEST_F(DispatchTest, RemovingTheListenersNodeInsideItsOwnCallbackIsSafe) {
    // The node goes from the tree, its listeners are removed, and the last reference to it is dropped, all inside
    // its own began; a scoped pool makes sure it is really freed before the next event.
    auto pool = std::make_unique<AutoreleasePool>();
    // Created after the pool, so the reference from its creation is dropped when the pool is
    // reset. With the parent's reference gone as well, nothing keeps the node.
    Node* front = addNode("front", nullptr, 1);
    // Watches the node without keeping it alive, which a RefPtr would do.
    WeakPtr<Node> watch(front);
    auto* self = EventListenerTouchOneByOne::create();
    self->setSwallowTouches(false);
    self->onTouchBegan = [&](Touch*, Event*) {
        log.push_back("front:began");
        dispatcher.removeEventListenersForTarget(front);
        front->removeFromParent();
        // Claims the touch after its own registration is gone. The claim must come to nothing, so
        // "front:moved" may not appear in the log.
        return true;
    };
    self->onTouchMoved = [&](Touch*, Event*) { log.push_back("front:moved"); };
    dispatcher.addEventListenerWithSceneGraphPriority(self, front);
    dispatcher.addEventListenerWithSceneGraphPriority(oneByOne("back", true), addNode("back"));
    // The fixture holds a reference to the touch, so it survives the pool reset in the middle of
    // the gesture.
    Touch* t = touch(0);
    began(t);
    pool.reset();
    EXPECT_TRUE(watch.expired());
    moved(t);
    ended(t);
    // The front listener does not swallow, so back still hears the began in the same walk, claims
    // the touch and gets the rest of the gesture alone.
    EXPECT_EQ(take(), (Log{"front:began", "back:began", "back:moved", "back:ended"}));
    EXPECT_EQ(dispatcher.getListenerCount(EventListener::Type::TOUCH_ONE_BY_ONE), 1u);
}

TEST_F(DispatchTest, DestroyedClaimerMidGestureEndsQuietly) {
    auto pool = std::make_unique<AutoreleasePool>();
    Node* front = addNode("front", nullptr, 1);
    WeakPtr<Node> watch(front);
    // The callbacks hold nothing but the log; the listener itself stays registered until the node goes.
    dispatcher.addEventListenerWithSceneGraphPriority(oneByOne("front", true, true), front);
    // This listener would claim any began it was offered, but front swallowed this one. It may not
    // inherit the gesture when front is gone. Its node was made under the same pool and survives
    // the reset because the scene holds it.
    dispatcher.addEventListenerWithSceneGraphPriority(oneByOne("back", true, true), addNode("back"));
    dispatcher.addEventListenerWithSceneGraphPriority(allAtOnce("all"), scene.get());
    Touch* t = touch(0);
    began(t);
    front->removeFromParent();
    pool.reset();  // destroyed mid-gesture
    // An ASSERT, because the rest of the test means something only if the node is really gone.
    ASSERT_TRUE(watch.expired());
    moved(t);
    ended(t);
    // Nobody claimed the rest of the gesture any longer, so only the all-at-once listener hears it.
    EXPECT_EQ(take(), (Log{"front:began", "all:moved[0]", "all:ended[0]"}));
    EXPECT_EQ(dispatcher.getListenerCount(EventListener::Type::TOUCH_ONE_BY_ONE), 1u) << "dropped with its node";
}

TEST_F(DispatchTest, ListenersOfADestroyedNodeAreReleasedByTheNextEventOfTheirKind) {
    // Writes to the log when it is destroyed, which makes the moment visible at which a callback,
    // and the listener that owns it, are let go.
    struct Noisy : Ref {
        explicit Noisy(Log* l) : log(l) {}
        ~Noisy() override { log->push_back("released"); }
        Log* log;
    };
    struct Case {
        const char* kind;
        // The callback captures the RefPtr by value, so the object lives exactly as long as some
        // copy of that callback.
        std::function<EventListener*(RefPtr<Noisy>)> make;
        std::function<void()> send;
    };
    const Case cases[] = {
        {"custom", [](RefPtr<Noisy> held) { return EventListenerCustom::create("e", [held](EventCustom*) {}); },
         [this] { dispatcher.dispatchCustomEvent("e"); }},
        {"keyboard",
         [](RefPtr<Noisy> held) {
             auto* l = EventListenerKeyboard::create();
             l->onKeyPressed = [held](KeyCode, Event*) {};
             return l;
         },
         [this] {
             EventKeyboard key(KeyCode::KEY_BACK, true);
             dispatcher.dispatchEvent(&key);
         }},
        {"touch",
         [](RefPtr<Noisy> held) {
             auto* l = EventListenerTouchOneByOne::create();
             l->onTouchBegan = [held](Touch*, Event*) { return false; };
             return l;
         },
         [this] { began(touch(0)); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        auto pool = std::make_unique<AutoreleasePool>();
        Node* node = addNode("gone");
        // The Noisy is passed as a temporary, so after this statement only the listener's callback
        // still holds it.
        dispatcher.addEventListenerWithSceneGraphPriority(c.make(makeRef<Noisy>(&log)), node);
        node->removeFromParent();
        pool.reset();
        // The node is gone but its listener is not yet: the dispatcher lets go of it only when it
        // handles an event of that kind.
        EXPECT_EQ(take(), Log{});
        c.send();
        EXPECT_EQ(take(), Log{"released"}) << "with the listener goes what its callback holds";
    }
}

TEST_F(DispatchTest, RegistrationMistakesAreRefusedWithAReport) {
    // Stands before the first refused call, so that the error count at the end covers them all.
    testsupport::LogCapture capture;
    auto* l = oneByOne("x");
    EXPECT_FALSE(dispatcher.addEventListenerWithFixedPriority(l, 0));
    EXPECT_FALSE(dispatcher.addEventListenerWithSceneGraphPriority(l, nullptr));
    EXPECT_FALSE(dispatcher.addEventListenerWithFixedPriority(nullptr, 1));
    EXPECT_FALSE(dispatcher.addEventListenerWithFixedPriority(EventListenerTouchOneByOne::create(), 1))
        << "a one-by-one listener without began";
    EXPECT_EQ(dispatcher.addCustomEventListener("", [](EventCustom*) {}), nullptr);
    // The same listener was refused twice above; a refusal leaves it unregistered and fit for a
    // valid registration.
    EXPECT_TRUE(dispatcher.addEventListenerWithFixedPriority(l, 1));
    EXPECT_FALSE(dispatcher.addEventListenerWithFixedPriority(l, 2)) << "registered twice";
    // Matches the six refused calls; the successful registration adds no error.
    EXPECT_EQ(capture.errorCount(), 6u);
    // The clone is a fresh, unregistered copy with the same callbacks.
    auto* copy = l->clone();
    EXPECT_FALSE(copy->isRegistered());
    EXPECT_TRUE(dispatcher.addEventListenerWithFixedPriority(copy, -1));
    // Original and copy log the same name, one at priority -1 and one at 1, so two equal lines
    // prove that both were called.
    began(touch(0));
    EXPECT_EQ(take(), (Log{"x:began", "x:began"}));
}

// -- custom events and keys ------------------------------------------------------------------------------------

TEST_F(DispatchTest, CustomEventsReachTheirListenersInRegistrationOrderWithTheirData) {
    // At z 9 this node would come first for a touch or a key. Custom events ignore that, and its
    // listener is heard second because it was registered second.
    Node* late = addNode("late", nullptr, 9);
    // Never enters the stage, so its listener stays paused and "off" is missing from the expected
    // log.
    RefPtr<Node> offStage = Node::create();
    // Logs the pointer payload when there is one and the text otherwise. The cast holds only
    // because the one non-null pointer sent in this test is the address of a std::string.
    auto record = [this](const std::string& who) {
        return [this, who](EventCustom* e) {
            log.push_back(
                who + ":" + e->getEventName() + ":" +
                (e->getUserData() != nullptr ? *static_cast<std::string*>(e->getUserData()) : e->getUserText()));
        };
    };
    // Priority 7 does not push this one back: for custom events registration order counts, so it
    // is heard before the others.
    dispatcher.addEventListenerWithFixedPriority(EventListenerCustom::create("sync", record("first")), 7);
    dispatcher.addEventListenerWithSceneGraphPriority(EventListenerCustom::create("sync", record("node")), late);
    dispatcher.addEventListenerWithSceneGraphPriority(EventListenerCustom::create("sync", record("off")),
                                                      offStage.get());
    dispatcher.addCustomEventListener("sync", record("third"));
    dispatcher.addCustomEventListener("other", record("other"));

    std::string payload = "pointer";
    dispatcher.dispatchCustomEvent("sync", &payload);
    dispatcher.dispatchCustomEventWithText("sync", "text");
    dispatcher.dispatchCustomEvent("nobody");
    EXPECT_EQ(take(), (Log{"first:sync:pointer", "node:sync:pointer", "third:sync:pointer", "first:sync:text",
                           "node:sync:text", "third:sync:text"}));

    // Removes by event name, whether a listener was added with a fixed priority, with a node or
    // through the shorthand; "other" is untouched.
    dispatcher.removeCustomEventListeners("sync");
    dispatcher.dispatchCustomEventWithText("sync", "gone");
    dispatcher.dispatchCustomEventWithText("other", "kept");
    EXPECT_EQ(take(), Log{"other:other:kept"});
}

TEST_F(DispatchTest, KeysReachKeyboardListenersFrontMostFirst) {
    // Builds a listener that logs presses and releases; `stop` takes effect on the release only.
    auto keys = [this](const std::string& who, bool stop) {
        auto* l = EventListenerKeyboard::create();
        // An unmapped key is logged as "?", so the "back" expected for the escape key further down
        // shows that the callback really received KEY_BACK.
        auto name = [](KeyCode k) { return k == KeyCode::KEY_BACK ? "back" : k == KeyCode::KEY_MENU ? "menu" : "?"; };
        l->onKeyPressed = [this, who, name](KeyCode k, Event*) { log.push_back(who + ":down:" + name(k)); };
        l->onKeyReleased = [this, who, name, stop](KeyCode k, Event* e) {
            log.push_back(who + ":up:" + name(k));
            if (stop) {
                e->stopPropagation();
            }
        };
        return l;
    };
    Node* sceneBar = addNode("scene-bar");
    Node* dialog = addNode("dialog", nullptr, 10);
    // Registered before the dialog's listener but heard after it: keys follow the drawing order,
    // like touches, and fixed priority 1 comes after both.
    dispatcher.addEventListenerWithSceneGraphPriority(keys("scene", false), sceneBar);
    auto* dialogKeys = keys("dialog", false);
    dispatcher.addEventListenerWithSceneGraphPriority(dialogKeys, dialog);
    dispatcher.addEventListenerWithFixedPriority(keys("app", false), 1);
    for (bool pressed : {true, false}) {
        EventKeyboard event(KeyCode::KEY_BACK, pressed);
        dispatcher.dispatchEvent(&event);
    }
    EXPECT_EQ(take(), (Log{"dialog:down:back", "scene:down:back", "app:down:back", "dialog:up:back", "scene:up:back",
                           "app:up:back"}));
    // A front listener may keep the key to itself; the escape key is the back key.
    dispatcher.removeEventListener(dialogKeys);
    // This one stops the event at release, so neither the scene's nor the app's listener hears the
    // two releases below.
    dispatcher.addEventListenerWithSceneGraphPriority(keys("dialog", true), dialog);
    EventKeyboard menu(KeyCode::KEY_MENU, false);
    dispatcher.dispatchEvent(&menu);
    EventKeyboard escape(KeyCode::KEY_ESCAPE, false);
    dispatcher.dispatchEvent(&escape);
    EXPECT_EQ(take(), (Log{"dialog:up:menu", "dialog:up:back"}));
}

TEST_F(DispatchTest, ADisabledDispatcherDropsEverything) {
    auto* l = oneByOne("l", true, true);
    dispatcher.addEventListenerWithFixedPriority(l, 1);
    dispatcher.addCustomEventListener("e", [this](EventCustom*) { log.push_back("e"); });
    Touch* held = touch(1);
    // Claims the touch while the dispatcher is still enabled, so there is a claim left to clear
    // once it is disabled.
    began(held);
    take();
    dispatcher.setEnabled(false);
    began(touch(0));
    dispatcher.dispatchCustomEvent("e");
    // Calls no callback, but must still end the claim, or the listener would keep a touch whose
    // end it can no longer receive.
    ended(held);
    EXPECT_EQ(take(), Log{});
    EXPECT_TRUE(l->getClaimedTouches().empty()) << "the touch is over even though nobody heard it end";
    dispatcher.setEnabled(true);
    // Disabling keeps the registrations: the same listener is heard again without being added
    // anew.
    dispatcher.dispatchCustomEvent("e");
    EXPECT_EQ(take(), Log{"e"});
}

}  // namespace
}  // namespace engine
