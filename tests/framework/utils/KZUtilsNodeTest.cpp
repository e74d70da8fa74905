/*
 * Checks the node and scene helpers of KZUtils against small node trees and the shared director.
 * Each tree hangs from a RefPtr root that keeps it alive, and the raw child pointers are valid
 * only as long as that root. The geometry test compares the helpers with the engine's own
 * transforms, and the scene test looks at which scene the director holds as its next one.
 */
#include <gtest/gtest.h>

#include "engine/base/RefPtr.h"
#include "engine/director/Director.h"
#include "engine/director/TransitionScene.h"
#include "engine/scene/Node.h"
#include "engine/scene/Scene.h"
#include "framework/utils/KZUtils.h"

namespace {

using engine::Node;
using engine::Rect;
using engine::Vec2;
using framework::KZUtils;

// Returns a raw pointer for the test to use; the node belongs to the tree, so parent has to
// outlive every use of it.
Node* child(Node* parent, int tag) {
    Node* n = Node::create();
    n->setTag(tag);
    parent->addChild(n);
    return n;
}

TEST(KZUtilsNodeTest, SearchesAndVisibility) {
    engine::RefPtr<Node> root = Node::create();
    Node* a = child(root.get(), 1);
    // Makes the tree root -> a(1) -> (2) -> deep(5), with b(5) as the second child of root, so tag
    // 5 exists at two depths.
    Node* deep = child(child(a, 2), 5);
    Node* b = child(root.get(), 5);
    // Each level looks at its own children first: the direct child wins over the one deeper under an earlier
    // sibling.
    EXPECT_EQ(KZUtils::findChildByTag(root.get(), 5), b);
    EXPECT_EQ(KZUtils::findChildByTag(a, 5), deep);
    EXPECT_EQ(KZUtils::findChildByTag(root.get(), 2), a->getChildren().front());
    EXPECT_EQ(KZUtils::findChildByTag(root.get(), 9), nullptr);
    EXPECT_EQ(KZUtils::findChildByTag(nullptr, 5), nullptr);
    EXPECT_EQ(KZUtils::findChildByTag(deep, 5), nullptr) << "only descendants";

    EXPECT_TRUE(KZUtils::isVisibleInParent(deep));
    a->setVisible(false);
    // deep itself is still set visible; the hidden ancestor a is what makes the answer false,
    // while b under the same root is unaffected.
    EXPECT_FALSE(KZUtils::isVisibleInParent(deep));
    EXPECT_TRUE(KZUtils::isVisibleInParent(b));
    EXPECT_FALSE(KZUtils::isVisibleInParent(nullptr));
}

TEST(KZUtilsNodeTest, WorldGeometry) {
    engine::RefPtr<Node> root = Node::create();
    root->setPosition(100, 50);
    root->setScale(2.0f, 3.0f);
    root->setRotation(10.0f);
    Node* n = Node::create();
    n->setContentSize({10, 20});
    n->setPosition(5, 5);
    n->setScale(0.5f);
    n->setRotation(20.0f);
    root->addChild(n);
    root->setRotation(0.0f);

    const Rect box = KZUtils::calculateAABBInWorld(n);
    const Rect expected = root->getNodeToWorldTransform().apply(n->getBoundingBox());
    EXPECT_EQ(box, expected);
    // Root has no parent, so its own bounding box is already in world space.
    EXPECT_EQ(KZUtils::calculateAABBInWorld(root.get()), root->getBoundingBox());

    // Scales multiply per axis down the tree: 2 * 0.5 = 1 and 3 * 0.5 = 1.5.
    EXPECT_EQ(KZUtils::getNodeToWorldScale(n), Vec2(1.0f, 1.5f));
    EXPECT_FLOAT_EQ(KZUtils::getNodeToWorldRotation(n), 20.0f);
    root->setRotation(15.0f);
    // Rotations add up along the parents: 15 + 20 = 35.
    EXPECT_FLOAT_EQ(KZUtils::getNodeToWorldRotation(n), 35.0f);
    EXPECT_EQ(KZUtils::getNodeToWorldRotationXY(n), Vec2(35.0f, 35.0f));

    // Moving the anchor keeps the node where it is on screen.
    const Vec2 corner = n->convertToWorldSpace(Vec2(0, 0));
    KZUtils::setNodeAnchorPoint(n, Vec2(0.5f, 0.5f));
    EXPECT_EQ(n->getAnchorPoint(), Vec2(0.5f, 0.5f));
    const Vec2 after = n->convertToWorldSpace(Vec2(0, 0));
    // The new anchor shifts the origin by half the 10 x 20 size, so the position must be corrected
    // through scale and rotation; the tolerance allows for float rounding there.
    EXPECT_NEAR(after.x, corner.x, 1e-3);
    EXPECT_NEAR(after.y, corner.y, 1e-3);
}

TEST(KZUtilsNodeTest, ShowSceneReplacesWithOrWithoutAFade) {
    engine::Director* director = engine::Director::getInstance();
    engine::RefPtr<engine::Scene> first = engine::Scene::create();
    KZUtils::showScene(first.get(), 0.0f);
    EXPECT_EQ(director->getNextScene(), first.get());
    // One frame makes first the running scene, so that second is requested as a change from one
    // scene to another.
    director->mainLoop(0.0f);
    engine::RefPtr<engine::Scene> second = engine::Scene::create();
    KZUtils::showScene(second.get(), 0.5f);
    auto* fade = dynamic_cast<engine::TransitionFade*>(director->getNextScene());
    ASSERT_NE(fade, nullptr);
    KZUtils::showScene(nullptr, 0.0f);
    // A null scene is ignored, so the fade requested before it is still the next scene.
    EXPECT_EQ(director->getNextScene(), fade);
    director->end();
}

}  // namespace
