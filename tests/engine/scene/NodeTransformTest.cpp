/*
 * Checks how nodes place themselves and their descendants: the local transform, world transforms
 * through several ancestors, conversions in both directions, bounding boxes, hit tests and the
 * order of a visit. Most tests build a small tree, change it after it has been queried once, and
 * query it again, so a stale cached transform would show up as a wrong point. The visit test uses
 * a node that writes its name to a shared log when drawn, marking it when its world transform was
 * reported as changed.
 */
#include <gtest/gtest.h>

#include "SceneTestSupport.h"
#include "engine/scene/DrawContext.h"
#include "engine/scene/Layer.h"

namespace engine {
namespace {

using enginetest::RunningScene;

// Two opposite corners are enough to tell the cases apart: the first shows where the origin went,
// the second adds scale, rotation, skew and mirroring. The rotation is split into two angles
// because a node can turn its axes separately.
struct TransformCase {
    const char* what;
    Vec2 anchor;
    bool ignoreAnchor;
    Vec2 scale;
    float rotationX, rotationY;
    float skewX;
    Vec2 expectBottomLeft;  // node (0, 0) in parent space
    Vec2 expectTopRight;    // node (10, 20) in parent space
};

TEST(NodeTransformTest, NodeToParentTable) {
    // Node at (100, 50) with a content size of 10 x 20.
    const TransformCase cases[] = {
        {"plain", {0, 0}, false, {1, 1}, 0, 0, 0, {100, 50}, {110, 70}},
        {"centre anchor", {0.5f, 0.5f}, false, {1, 1}, 0, 0, 0, {95, 40}, {105, 60}},
        {"scale about anchor", {0.5f, 0.5f}, false, {2, 2}, 0, 0, 0, {90, 30}, {110, 70}},
        {"rotate 90 clockwise", {0.5f, 0.5f}, false, {1, 1}, 90, 90, 0, {90, 55}, {110, 45}},
        {"ignore anchor", {0.5f, 0.5f}, true, {1, 1}, 0, 0, 0, {100, 50}, {110, 70}},
        {"ignore anchor scaled", {0.5f, 0.5f}, true, {2, 2}, 0, 0, 0, {100, 50}, {120, 90}},
        {"skew x 45", {0, 0}, false, {1, 1}, 0, 0, 45, {100, 50}, {130, 70}},
        {"rotation skew x only", {0, 0}, false, {1, 1}, 90, 0, 0, {100, 50}, {130, 50}},
        {"flip x", {0.5f, 0.5f}, false, {-1, 1}, 0, 0, 0, {105, 40}, {95, 60}},
    };
    // Worked for "rotate 90 clockwise": the anchor is (5, 10) in points, so corner (0, 0) is
    // offset by (-5, -10). A clockwise quarter turn maps (x, y) to (y, -x), giving (-10, 5), and
    // adding the position (100, 50) gives (90, 55).
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        RefPtr<Node> n = Node::create();
        n->setPosition(100, 50);
        n->setContentSize({10, 20});
        n->setAnchorPoint(c.anchor);
        n->setIgnoreAnchorPointForPosition(c.ignoreAnchor);
        n->setScale(c.scale.x, c.scale.y);
        // Equal angles make a plain rotation. With only this one at 90 the y axis falls onto the x
        // axis while the x axis stays, so (10, 20) goes to (10 + 20, 0) and lands at (130, 50).
        n->setRotationSkewX(c.rotationX);
        n->setRotationSkewY(c.rotationY);
        // At 45 degrees x grows by y * tan(45), so the far corner moves to 100 + 10 + 20 = 130.
        n->setSkewX(c.skewX);
        const AffineTransform& t = n->getNodeToParentTransform();
        EXPECT_TRUE(t.apply(Vec2{0, 0}).fuzzyEquals(c.expectBottomLeft, 1e-4f))
            << t.apply(Vec2{0, 0}).x << "," << t.apply(Vec2{0, 0}).y;
        EXPECT_TRUE(t.apply(Vec2{10, 20}).fuzzyEquals(c.expectTopRight, 1e-4f))
            << t.apply(Vec2{10, 20}).x << "," << t.apply(Vec2{10, 20}).y;
        // The anchor point always lands on the position unless the anchor is ignored.
        if (!c.ignoreAnchor) {
            EXPECT_TRUE(t.apply(n->getAnchorPointInPoints()).fuzzyEquals({100, 50}, 1e-4f));
        }
    }
}

TEST(NodeTransformTest, WorldTransformsFollowAncestorsAndReparenting) {
    RefPtr<Node> root = Node::create();
    Node* parent = Node::create();
    Node* child = Node::create();
    Node* other = Node::create();
    root->addChild(parent);
    root->addChild(other);
    parent->addChild(child);
    parent->setPosition(100, 0);
    parent->setScale(2);
    child->setPosition(10, 10);
    // The parent's scale applies to the child's position too: 100 + 2 * 10 = 120 and 2 * 10 = 20.
    EXPECT_EQ(child->convertToWorldSpace({0, 0}), Vec2(120, 20));

    // A change high up is seen below without touching the child.
    root->setPosition(0, 5);
    EXPECT_EQ(child->convertToWorldSpace({0, 0}), Vec2(120, 25));
    parent->setScale(1);
    // Back at scale 1, x is 100 + 10 + 1 and y is the root's 5 plus 10.
    EXPECT_EQ(child->convertToWorldSpace({1, 0}), Vec2(111, 15));

    // Moving the child to another parent uses the new parent's transform.
    other->setPosition(-50, 0);
    // Brings the new parent up to date before the child arrives, so the child can't rely on that
    // parent being marked as changed and must notice the move itself.
    other->getNodeToWorldTransform();
    // The extra count carries the child over the moment when it has no parent. It is given back
    // only after the new parent has taken the child.
    child->retain();
    child->removeFromParentAndCleanup(false);
    other->addChild(child);
    child->release();
    EXPECT_EQ(child->convertToWorldSpace({0, 0}), Vec2(-40, 15));
}

TEST(NodeTransformTest, ConversionsRoundTripWithAndWithoutAnchor) {
    RefPtr<Node> root = Node::create();
    Node* a = Node::create();
    Node* b = Node::create();
    root->addChild(a);
    a->addChild(b);
    // Rotation, uneven scale and skew together make a transform that can't be undone by reversing
    // the position or one scale factor alone, so the round trip needs the full inverse.
    a->setPosition(30, -20);
    a->setRotation(33);
    a->setScale(1.5f, 0.5f);
    b->setContentSize({40, 10});
    b->setAnchorPoint({0.25f, 0.75f});
    b->setPosition(7, 9);
    b->setSkewY(10);
    for (Vec2 p : {Vec2{0, 0}, Vec2{12.5f, -3}, Vec2{400, 300}}) {
        EXPECT_TRUE(b->convertToNodeSpace(b->convertToWorldSpace(p)).fuzzyEquals(p, 1e-3f));
        EXPECT_TRUE(b->convertToNodeSpaceAR(b->convertToWorldSpaceAR(p)).fuzzyEquals(p, 1e-3f));
    }
    // AR conversions measure from the anchor: the anchor itself is the AR origin.
    EXPECT_TRUE(b->convertToWorldSpaceAR({0, 0}).fuzzyEquals(a->convertToWorldSpace({7, 9}), 1e-3f));
    EXPECT_TRUE(b->convertToNodeSpaceAR(a->convertToWorldSpace({7, 9})).fuzzyEquals({0, 0}, 1e-3f));
}

TEST(NodeTransformTest, BoundingBoxAndLayerDefaults) {
    RefPtr<Node> n = Node::create();
    n->setContentSize({10, 20});
    n->setRotation(90);
    // A clockwise quarter turn about the corner sends (10, 20) to (20, -10). The box therefore
    // lies below the position, with width and height swapped.
    Rect box = n->getBoundingBox();
    EXPECT_NEAR(box.getMinX(), 0, 1e-4);
    EXPECT_NEAR(box.getMinY(), -10, 1e-4);
    EXPECT_NEAR(box.size.width, 20, 1e-4);
    EXPECT_NEAR(box.size.height, 10, 1e-4);

    RefPtr<Layer> layer = Layer::create();
    // With the anchor ignored, the box starts exactly at the position (5, 6). A plain node gets
    // the same placement by default through its zero anchor instead.
    EXPECT_TRUE(layer->isIgnoreAnchorPointForPosition());
    layer->setContentSize({100, 50});
    layer->setPosition(5, 6);
    EXPECT_EQ(layer->getBoundingBox(), Rect(5, 6, 100, 50));
    EXPECT_FALSE(n->isIgnoreAnchorPointForPosition());
    EXPECT_EQ(n->getAnchorPoint(), Vec2::ZERO);
}

// Logs its name at each draw, with a "*" when the visit reports a changed world transform. The log
// is borrowed and must outlive the visits. A created node is autoreleased, so the caller has to
// keep it through a RefPtr or a parent.
class RecordingNode : public Node {
public:
    static RecordingNode* create(std::vector<std::string>* log, const std::string& name) {
        auto* n = new RecordingNode();
        n->log_ = log;
        n->setName(name);
        n->autorelease();
        return n;
    }
    void draw(DrawContext&, const AffineTransform&, bool worldChanged) override {
        log_->push_back(getName() + (worldChanged ? "*" : ""));
    }

private:
    std::vector<std::string>* log_ = nullptr;
};

TEST(NodeTransformTest, HitTestCountsEdgesAndFollowsTheWholeTransform) {
    RefPtr<Node> parent = Node::create();
    parent->setPosition(100, 50);
    parent->setScale(2);
    Node* n = Node::create();
    n->setContentSize({10, 20});  // anchor (0, 0): in the world it covers x 100..120, y 50..90
    parent->addChild(n);
    struct Case {
        Vec2 world;
        bool hit;
    };
    const Case cases[] = {
        {{110, 70}, true},    {{100, 50}, true},     {{120, 90}, true},  // inside, both corners (edges count)
        {{99.9f, 70}, false}, {{120.1f, 70}, false}, {{110, 90.1f}, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(n->hitTest(c.world), c.hit) << c.world.x << "," << c.world.y;
    }
    // An area of the node's own space instead of the content.
    EXPECT_TRUE(n->hitTest({130, 50}, Rect(10, 0, 5, 5)));
    // World (110, 70) is (5, 10) in the node's space: inside the content, but left of the area
    // that starts at x = 10. The point accepted above maps to (15, 0), on the area's corner.
    EXPECT_FALSE(n->hitTest({110, 70}, Rect(10, 0, 5, 5)));
    // Rotated a quarter turn clockwise about its corner, the node lies below its parent's origin.
    n->setRotation(90);
    // The turned content covers world x 100..140 and y 30..50: 20 x 10 units, doubled by the
    // parent.
    EXPECT_TRUE(n->hitTest({130, 40}));
    EXPECT_FALSE(n->hitTest({110, 70}));
    // Scaled to nothing, it is hit nowhere (not even where its corner sits).
    n->setRotation(0);
    n->setScale(0);
    // A zero scale has no inverse, so no world point can be mapped back into the node's space.
    EXPECT_FALSE(n->hitTest({100, 50}));
    EXPECT_FALSE(n->hitTest({0, 0}));
}

TEST(NodeVisitTest, DrawOrderVisibilityAndChangedFlags) {
    std::vector<std::string> log;
    RefPtr<RecordingNode> root = RecordingNode::create(&log, "root");
    auto* back = RecordingNode::create(&log, "back");
    auto* front = RecordingNode::create(&log, "front");
    auto* mid = RecordingNode::create(&log, "mid");
    auto* hidden = RecordingNode::create(&log, "hidden");
    auto* grand = RecordingNode::create(&log, "grand");
    // Added out of z order on purpose. The expected order is children with negative z, then the
    // node itself, then the other children by rising z.
    root->addChild(front, 5);
    root->addChild(back, -1);
    root->addChild(mid, 0);
    root->addChild(hidden, 1);
    hidden->addChild(grand);
    hidden->setVisible(false);

    DrawContext ctx;
    root->visit(ctx);
    EXPECT_EQ(log, (std::vector<std::string>{"back*", "root*", "mid*", "front*"}));
    // The invisible node is skipped together with its visible child, so neither counts.
    EXPECT_EQ(ctx.drawnNodes, 4u);

    log.clear();
    // Nothing moved since the last visit, so the same nodes are drawn again without a change mark.
    root->visit(ctx);
    EXPECT_EQ(log, (std::vector<std::string>{"back", "root", "mid", "front"}));

    // Moving a parent changes its subtree's world transforms, and only theirs.
    log.clear();
    hidden->setVisible(true);
    mid->setPosition(1, 1);
    root->visit(ctx);
    // Only "mid" was moved. "hidden" and "grand" are marked because this is the first visit that
    // reaches them.
    EXPECT_EQ(log, (std::vector<std::string>{"back", "root", "mid*", "hidden*", "grand*", "front"}));
    log.clear();
    hidden->setScale(3);
    root->visit(ctx);
    EXPECT_EQ(log, (std::vector<std::string>{"back", "root", "mid", "hidden*", "grand*", "front"}));
}

}  // namespace
}  // namespace engine
