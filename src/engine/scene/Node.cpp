/*
 * Implements the scene tree: child ownership and order, enter and exit callbacks, cached
 * transforms, cascaded colour, and the link to the owner that runs actions and timers. Setters
 * mostly just mark state as stale; sorting and matrices are redone when the tree is visited or
 * queried, while colour and opacity are pushed down at once. Children are retained when added and
 * released when detached or when the parent dies. Callbacks may change the tree, so the lifecycle
 * walks iterate over copies of the child list and check each child's parent again before calling
 * it.
 */
#include "engine/scene/Node.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <unordered_set>

#include "engine/base/Log.h"
#include "engine/scene/DrawContext.h"
#include "engine/scene/Scene.h"

namespace engine {

namespace {

// Stamped on a child at each insertion and each change of z. It breaks ties between equal z
// values, which matters because std::sort does not keep equal elements in order.
uint64_t gArrival = 0;
// World transforms get versions from one counter, so a version seen from one parent never matches another's.
uint64_t gWorldVersion = 0;

constexpr float kDegToRad = std::numbers::pi_v<float> / 180.0f;

bool drawsBefore(const Node* a, const Node* b) {
    if (a->getLocalZOrder() != b->getLocalZOrder()) {
        return a->getLocalZOrder() < b->getLocalZOrder();
    }
    return a->getOrderOfArrival() < b->getOrderOfArrival();
}

// The product is computed as int, so it cannot overflow, and the division rounds down: 128 * 128 /
// 255 gives 64. A factor of 255 leaves the other value unchanged, which is why white and 255 stand
// for "no parent influence" below.
uint8_t multiplyChannel(uint8_t a, uint8_t b) {
    return static_cast<uint8_t>(a * b / 255);
}

}  // namespace

Node* Node::create() {
    auto* node = new Node();
    if (!node->init()) {
        delete node;
        return nullptr;
    }
    node->autorelease();
    return node;
}

Node::Node() = default;

Node::~Node() {
    // Both managers hold their targets weakly and drop a dead one themselves; this only frees the entries early.
    if (NodeOwner* owner = getOwner()) {
        owner->nodeActions().removeAllActionsFromTarget(this);
        owner->nodeTimers().unscheduleAllForTarget(this);
    }
    // A child that someone else retains outlives this node, so its parent pointer is cleared
    // before the reference taken in addChild is given up. No exit or cleanup callbacks run from
    // here.
    for (Node* child : children_) {
        child->parent_ = nullptr;
        child->release();
    }
}

// -- geometry ------------------------------------------------------------------------------------------------

void Node::markTransformDirty() {
    // Two flags, because getNodeToParentTransform() clears the local one by itself; without the
    // second, refreshWorld() would then miss the change. Children are not marked: they notice a
    // moved parent by its world version.
    localDirty_ = true;
    worldDirty_ = true;
}

void Node::setPosition(const Vec2& position) {
    if (position == position_) {
        return;
    }
    position_ = position;
    markTransformDirty();
}

void Node::setAnchorPoint(const Vec2& anchor) {
    if (anchor == anchor_) {
        return;
    }
    anchor_ = anchor;
    // The anchor is cached in points: a size of 200 x 100 with anchor (0.5, 0.5) gives (100, 50).
    // setContentSize() must recompute it too, as it depends on both values.
    anchorInPoints_ = {contentSize_.width * anchor.x, contentSize_.height * anchor.y};
    markTransformDirty();
}

void Node::setContentSize(const Size& size) {
    if (size == contentSize_) {
        return;
    }
    contentSize_ = size;
    anchorInPoints_ = {size.width * anchor_.x, size.height * anchor_.y};
    markTransformDirty();
}

void Node::setIgnoreAnchorPointForPosition(bool ignore) {
    if (ignore == ignoreAnchor_) {
        return;
    }
    ignoreAnchor_ = ignore;
    markTransformDirty();
}

void Node::setScaleX(float sx) {
    if (sx == scaleX_) {
        return;
    }
    scaleX_ = sx;
    markTransformDirty();
}

void Node::setScaleY(float sy) {
    if (sy == scaleY_) {
        return;
    }
    scaleY_ = sy;
    markTransformDirty();
}

void Node::setScale(float sx, float sy) {
    setScaleX(sx);
    setScaleY(sy);
}

float Node::getScale() const {
    ENGINE_ASSERT(scaleX_ == scaleY_, "scale x and y differ; use getScaleX/getScaleY");
    return scaleX_;
}

// Equal angles on both axes make a plain rotation; setting them apart shears the node, and
// getRotation() then asserts.
void Node::setRotation(float degrees) {
    setRotationSkewX(degrees);
    setRotationSkewY(degrees);
}

float Node::getRotation() const {
    ENGINE_ASSERT(rotationX_ == rotationY_, "rotation skew x and y differ; use getRotationSkewX/Y");
    return rotationX_;
}

void Node::setRotationSkewX(float degrees) {
    if (degrees == rotationX_) {
        return;
    }
    rotationX_ = degrees;
    markTransformDirty();
}

void Node::setRotationSkewY(float degrees) {
    if (degrees == rotationY_) {
        return;
    }
    rotationY_ = degrees;
    markTransformDirty();
}

void Node::setSkewX(float degrees) {
    if (degrees == skewX_) {
        return;
    }
    skewX_ = degrees;
    markTransformDirty();
}

void Node::setSkewY(float degrees) {
    if (degrees == skewY_) {
        return;
    }
    skewY_ = degrees;
    markTransformDirty();
}

void Node::setVisible(bool visible) {
    visible_ = visible;
}

// -- z order ---------------------------------------------------------------------------------------------------

void Node::setLocalZOrder(int z) {
    // A parent has to learn of the change to re-sort its list. Without one the number is just
    // stored, and insertChild() gives the arrival stamp later.
    if (parent_ != nullptr) {
        parent_->reorderChild(this, z);
    } else {
        localZ_ = z;
    }
}

void Node::setGlobalZOrder(float z) {
    globalZ_ = z;
}

void Node::reorderChild(Node* child, int localZOrder) {
    if (!ENGINE_CHECK(child != nullptr && child->parent_ == this, "reorderChild needs a child of this node")) {
        return;
    }
    if (child->localZ_ == localZOrder) {
        return;
    }
    child->localZ_ = localZOrder;
    // The new stamp puts the child after all siblings that already have this z. Asking for the z
    // it already has returns above and keeps its place.
    child->arrival_ = ++gArrival;
    childrenUnsorted_ = true;
}

void Node::sortAllChildren() {
    if (childrenUnsorted_) {
        std::sort(children_.begin(), children_.end(), drawsBefore);
        childrenUnsorted_ = false;
    }
}

const std::vector<Node*>& Node::getChildren() const {
    // Sorting is put off until someone reads the list, so many reorders cost one sort. The
    // reference is to the live list: a caller that adds or removes children while looping must
    // copy it first.
    const_cast<Node*>(this)->sortAllChildren();
    return children_;
}

// -- colour ----------------------------------------------------------------------------------------------------

void Node::setColor(const Color3B& color) {
    if (color == color_) {
        return;
    }
    color_ = color;
    // Only a parent that cascades contributes its displayed colour, which already includes its own
    // ancestors. Otherwise white makes the displayed colour equal to the node's own.
    updateDisplayedColor(parent_ != nullptr && parent_->cascadeColor_ ? parent_->displayedColor_ : Color3B::WHITE);
}

void Node::setOpacity(uint8_t opacity) {
    if (opacity == opacity_) {
        return;
    }
    opacity_ = opacity;
    updateDisplayedOpacity(parent_ != nullptr && parent_->cascadeOpacity_ ? parent_->displayedOpacity_ : 255);
}

void Node::updateDisplayedColor(const Color3B& parentColor) {
    // Always computed from the node's own colour, never from the previous displayed one, so
    // repeated updates do not darken it. A channel of 200 under a parent's 128 shows as 100.
    displayedColor_ = {multiplyChannel(color_.r, parentColor.r), multiplyChannel(color_.g, parentColor.g),
                       multiplyChannel(color_.b, parentColor.b)};
    updateColor();
    if (cascadeColor_) {
        for (Node* child : children_) {
            child->updateDisplayedColor(displayedColor_);
        }
    }
}

void Node::updateDisplayedOpacity(uint8_t parentOpacity) {
    displayedOpacity_ = multiplyChannel(opacity_, parentOpacity);
    updateColor();
    if (cascadeOpacity_) {
        for (Node* child : children_) {
            child->updateDisplayedOpacity(displayedOpacity_);
        }
    }
}

void Node::setCascadeColorEnabled(bool enabled) {
    if (enabled == cascadeColor_) {
        return;
    }
    cascadeColor_ = enabled;
    // The children are updated in both directions: switching off hands them white, which brings
    // back their own colours instead of leaving the old tint in place.
    for (Node* child : children_) {
        child->updateDisplayedColor(enabled ? displayedColor_ : Color3B::WHITE);
    }
}

void Node::setCascadeOpacityEnabled(bool enabled) {
    if (enabled == cascadeOpacity_) {
        return;
    }
    cascadeOpacity_ = enabled;
    for (Node* child : children_) {
        child->updateDisplayedOpacity(enabled ? displayedOpacity_ : 255);
    }
}

// -- tree ------------------------------------------------------------------------------------------------------

void Node::addChild(Node* child) {
    // A null child is passed on with z 0, so that the check in the overload below reports it.
    addChild(child, child != nullptr ? child->localZ_ : 0);
}

void Node::addChild(Node* child, int localZOrder, int tag) {
    addChild(child, localZOrder);
    // The add may have been refused, or the child's onEnter may already have removed it again, so
    // the parent is tested before the tag is written.
    if (child != nullptr && child->parent_ == this) {
        child->tag_ = tag;
    }
}

void Node::addChild(Node* child, int localZOrder, const std::string& name) {
    addChild(child, localZOrder);
    if (child != nullptr && child->parent_ == this) {
        child->name_ = name;
    }
}

void Node::addChild(Node* child, int localZOrder) {
    if (!ENGINE_CHECK(child != nullptr, "addChild with a null child; nothing added")) {
        return;
    }
    if (!ENGINE_CHECK(child->parent_ == nullptr, "child already has a parent; remove it from there first")) {
        return;
    }
    // Starts at this node and climbs to the root. A cycle would make upward walks such as
    // getScene() run forever.
    for (const Node* n = this; n != nullptr; n = n->parent_) {
        if (!ENGINE_CHECK(n != child, "a node cannot become a child of itself or of its own subtree")) {
            return;
        }
    }
    child->retain();
    insertChild(child, localZOrder);
    // Colour and opacity are settled before the child enters, so its onEnter already sees the
    // displayed values it will have under this parent.
    child->updateDisplayedColor(cascadeColor_ ? displayedColor_ : Color3B::WHITE);
    child->updateDisplayedOpacity(cascadeOpacity_ ? displayedOpacity_ : 255);
    // When this node is not running, the child waits for this node's own onEnter. When it is, the
    // child catches up here, and gets the second callback only if this node has had it and the
    // child was not removed by its own onEnter.
    if (running_) {
        child->onEnter();
        if (transitionFinished_ && child->parent_ == this) {
            child->onEnterTransitionDidFinish();
        }
    }
}

void Node::insertChild(Node* child, int z) {
    child->parent_ = this;
    child->localZ_ = z;
    child->arrival_ = ++gArrival;
    child->worldDirty_ = true;
    // Comparing with the last child is enough. In a sorted list, a child whose z is no lower than
    // the last belongs at the end, since it has the newest stamp: after 0, 5 another 5 stays in
    // order, while 3 sets the flag. An unsorted list has the flag set already.
    if (!children_.empty() && children_.back()->localZ_ > z) {
        childrenUnsorted_ = true;
    }
    children_.push_back(child);
}

void Node::removeChild(Node* child, bool cleanup) {
    if (child == nullptr || child->parent_ != this) {
        return;
    }
    detachChild(child, cleanup);
}

// The callbacks run while the child is still linked, so its exit and cleanup code can reach its
// parent and scene. The unlinking comes last.
void Node::detachChild(Node* child, bool cleanup) {
    // The child's own exit code may remove it again (or a sibling whose exit removes it): that inner removal is
    // left to this one, instead of exiting the child twice and recursing without end.
    if (child->detaching_) {
        return;
    }
    child->detaching_ = true;
    // A child may already be running while this node is still entering (its siblings' onEnter removes it).
    if (running_ || child->running_) {
        child->onExitTransitionDidStart();
        child->onExit();
    }
    // Without cleanup, a running child's timers and actions are only paused by onExit(), and
    // resume when it enters a tree again.
    if (cleanup) {
        child->cleanup();
    }
    child->detaching_ = false;
    // The callbacks above may have changed the tree; look the child up again.
    auto it = std::find(children_.begin(), children_.end(), child);
    if (it == children_.end()) {
        return;
    }
    children_.erase(it);
    child->parent_ = nullptr;
    // As a root the child's world transform is its local one alone. refreshWorld() compares no
    // parent version for a root, so the flag has to force the update.
    child->worldDirty_ = true;
    // Released at the end of the frame: the child may be the one whose callback is running right now.
    child->autorelease();
}

void Node::removeChildByTag(int tag, bool cleanup) {
    removeChild(getChildByTag(tag), cleanup);
}

void Node::removeChildByName(const std::string& name, bool cleanup) {
    removeChild(getChildByName(name), cleanup);
}

void Node::removeAllChildrenWithCleanup(bool cleanup) {
    // Works in two passes: first all the callbacks, with the children not yet unlinked by this
    // method, then the unlinking. Children added by a callback are not in the snapshot and stay.
    std::vector<Node*> snapshot = children_;
    for (Node* child : snapshot) {
        // A child already being detached by an outer call gets its callbacks there. The second
        // pass still unlinks it; the outer call then no longer finds it in the list, so it is
        // released only once.
        if (child->parent_ != this || child->detaching_) {
            continue;
        }
        child->detaching_ = true;
        if (running_ || child->running_) {
            child->onExitTransitionDidStart();
            child->onExit();
        }
        if (cleanup && child->parent_ == this) {
            child->cleanup();
        }
        child->detaching_ = false;
    }
    for (Node* child : snapshot) {
        auto it = std::find(children_.begin(), children_.end(), child);
        if (it == children_.end()) {
            continue;  // already removed by a callback
        }
        *it = nullptr;
        child->parent_ = nullptr;
        child->worldDirty_ = true;
        child->autorelease();
    }
    // Slots were set to null and are squeezed out once here, which spares shifting the list for
    // each child. No callback runs between the two, so nobody sees the nulls.
    children_.erase(std::remove(children_.begin(), children_.end(), nullptr), children_.end());
}

void Node::removeFromParentAndCleanup(bool cleanup) {
    if (parent_ != nullptr) {
        parent_->removeChild(this, cleanup);
    }
}

// Looks at direct children only. If several share the tag, the first in draw order wins; the same
// holds for names.
Node* Node::getChildByTag(int tag) const {
    for (Node* child : getChildren()) {
        if (child->tag_ == tag) {
            return child;
        }
    }
    return nullptr;
}

Node* Node::getChildByName(const std::string& name) const {
    // An empty name would match the first child without a name, so it finds nothing.
    if (name.empty()) {
        return nullptr;
    }
    for (Node* child : getChildren()) {
        if (child->name_ == name) {
            return child;
        }
    }
    return nullptr;
}

Scene* Node::getScene() const {
    const Node* root = this;
    while (root->parent_ != nullptr) {
        root = root->parent_;
    }
    // Gives null when the topmost node is not a Scene, as in a subtree that has not been added to
    // one.
    return dynamic_cast<Scene*>(const_cast<Node*>(root));
}

// -- lifecycle -------------------------------------------------------------------------------------------------

void Node::onEnter() {
    // Children enter before this node counts as running, so running_ stays false until the walks
    // below are done.
    transitionFinished_ = false;
    sortAllChildren();
    // A snapshot: a child's onEnter may remove siblings (skipped) or add some, which addChild does not enter
    // while this node is not running yet; those are entered by the second walk, each at most once.
    std::vector<Node*> snapshot = children_;
    for (Node* child : snapshot) {
        if (child->parent_ == this && !child->running_) {
            child->onEnter();
        }
    }
    if (children_ != snapshot) {
        // Remembers who was called as well as checking running_: an override that does not call
        // the base onEnter leaves running_ false, and the loop would otherwise enter that child
        // again and again. The loop ends after a pass that enters nobody new.
        std::unordered_set<Node*> called(snapshot.begin(), snapshot.end());
        for (bool more = true; more;) {
            more = false;
            std::vector<Node*> added = children_;
            for (Node* child : added) {
                if (child->parent_ == this && !child->running_ && called.insert(child).second) {
                    child->onEnter();
                    more = true;
                }
            }
        }
    }
    running_ = true;
    // Comes last, so this node's timers and actions start only after its children have entered.
    resume();
}

void Node::onEnterTransitionDidFinish() {
    // Set before the walk: a child added by one of these callbacks gets its own call from
    // addChild(), and is not in the snapshot to get a second one.
    transitionFinished_ = true;
    std::vector<Node*> snapshot = children_;
    for (Node* child : snapshot) {
        if (child->parent_ == this) {
            child->onEnterTransitionDidFinish();
        }
    }
}

void Node::onExitTransitionDidStart() {
    std::vector<Node*> snapshot = children_;
    for (Node* child : snapshot) {
        if (child->parent_ == this) {
            child->onExitTransitionDidStart();
        }
    }
}

void Node::onExit() {
    pause();
    // Cleared before the children exit, so that a child added from an exit callback is not entered
    // into a tree that is shutting down. This runs parent first, the reverse of onEnter().
    running_ = false;
    std::vector<Node*> snapshot = children_;
    for (Node* child : snapshot) {
        if (child->parent_ == this && child->running_) {
            child->onExit();
        }
    }
}

// Drops the actions and timers of the whole subtree for good, unlike pause(), which keeps them for
// a later resume().
void Node::cleanup() {
    stopAllActions();
    unscheduleAllCallbacks();
    std::vector<Node*> snapshot = children_;
    for (Node* child : snapshot) {
        if (child->parent_ == this) {
            child->cleanup();
        }
    }
}

// -- transforms ------------------------------------------------------------------------------------------------

const AffineTransform& Node::getNodeToParentTransform() const {
    if (!localDirty_) {
        return local_;
    }
    const float sx = scaleX_, sy = scaleY_;
    float px = position_.x, py = position_.y;
    if (ignoreAnchor_) {
        // Here the position means the node's origin, not its anchor. Adding the scaled anchor
        // cancels the subtraction at the end: with position x 10, scale 2 and anchor 100 points,
        // px is 210, and 210 - 2 * 100 puts the origin back at 10 when unrotated.
        px += anchorInPoints_.x * sx;
        py += anchorInPoints_.y * sy;
    }
    float a = sx, b = 0.0f, c = 0.0f, d = sy;
    // Skips the trigonometry for upright nodes and keeps b and c at exactly zero for them.
    if (rotationX_ != 0.0f || rotationY_ != 0.0f || skewX_ != 0.0f || skewY_ != 0.0f) {
        // Clockwise degrees: the x axis turns by rotation-skew y, the y axis by rotation-skew x.
        const float ry = -rotationY_ * kDegToRad, rx = -rotationX_ * kDegToRad;
        const float ar = std::cos(ry), br = std::sin(ry), cr = -std::sin(rx), dr = std::cos(rx);
        const float kx = std::tan(skewX_ * kDegToRad), ky = std::tan(skewY_ * kDegToRad);
        // Scale applies first, then skew, then rotation. At 90 degrees without skew and with scale
        // 1, (a, b) comes out as (0, -1) up to rounding: the x axis points down, a clockwise turn
        // with y upwards.
        a = (ar + cr * ky) * sx;
        b = (br + dr * ky) * sx;
        c = (ar * kx + cr) * sy;
        d = (br * kx + dr) * sy;
    }
    const float ax = anchorInPoints_.x, ay = anchorInPoints_.y;
    // The translation is chosen so that the anchor point lands on (px, py), which makes the anchor
    // the pivot of scale, skew and rotation.
    local_ = {a, b, c, d, px - (a * ax + c * ay), py - (b * ax + d * ay)};
    localDirty_ = false;
    return local_;
}

// Assumes the parent's world transform is fresh.
void Node::refreshWorld() const {
    if (parent_ != nullptr) {
        // Recomputes if the node was re-parented, if its own geometry changed, or if the parent's
        // world transform has a version not seen here. The last case is how a move reaches
        // descendants without a walk at the time of the setter.
        if (worldDirty_ || localDirty_ || parentWorldVersionSeen_ != parent_->worldVersion_) {
            world_ = AffineTransform::concat(getNodeToParentTransform(), parent_->world_);
            parentWorldVersionSeen_ = parent_->worldVersion_;
            // The new version in turn makes this node's children see a mismatch, so the update
            // travels down level by level.
            worldVersion_ = ++gWorldVersion;
            worldDirty_ = false;
        }
    } else if (worldDirty_ || localDirty_) {
        world_ = getNodeToParentTransform();
        worldVersion_ = ++gWorldVersion;
        worldDirty_ = false;
    }
}

const AffineTransform& Node::getNodeToWorldTransform() const {
    if (parent_ != nullptr) {
        // Refreshes the ancestors from the root down, which fulfils what refreshWorld() assumes.
        // The cost grows with the depth of the node, even when nothing has changed.
        parent_->getNodeToWorldTransform();
    }
    refreshWorld();
    return world_;
}

Vec2 Node::convertToNodeSpace(const Vec2& worldPoint) const {
    return getWorldToNodeTransform().apply(worldPoint);
}

Vec2 Node::convertToWorldSpace(const Vec2& nodePoint) const {
    return getNodeToWorldTransform().apply(nodePoint);
}

Vec2 Node::convertToNodeSpaceAR(const Vec2& worldPoint) const {
    // The AR variants measure from the anchor point instead of the content origin.
    return convertToNodeSpace(worldPoint) - anchorInPoints_;
}

Vec2 Node::convertToWorldSpaceAR(const Vec2& nodePoint) const {
    return convertToWorldSpace(nodePoint + anchorInPoints_);
}

bool Node::hitTest(const Vec2& worldPoint) const {
    // The content rectangle starts at the origin; NaN (a singular transform) fails every comparison.
    const Vec2 p = convertToNodeSpace(worldPoint);
    // All four edges count as inside: a 100 x 50 node is hit at (100, 50) but not at (100.1, 50).
    return p.x >= 0.0f && p.y >= 0.0f && p.x <= contentSize_.width && p.y <= contentSize_.height;
}

bool Node::hitTest(const Vec2& worldPoint, const Rect& area) const {
    // A singular transform inverts to NaN, which no rectangle contains.
    return area.containsPoint(convertToNodeSpace(worldPoint));
}

Rect Node::getBoundingBox() const {
    // The box is in the parent's coordinates and covers this node's content rectangle only, not
    // its children.
    return getNodeToParentTransform().apply(Rect{0, 0, contentSize_.width, contentSize_.height});
}

// -- drawing ---------------------------------------------------------------------------------------------------

bool Node::prepareVisit() {
    // Relies on visit() preparing a parent before it descends, so the parent's world transform is
    // fresh at this point.
    refreshWorld();
    sortAllChildren();
    // Compares with the version last drawn rather than asking whether the refresh did anything: a
    // query between two frames may have refreshed the transform already, and the draw still has to
    // hear of the change.
    bool changed = worldVersion_ != drawnWorldVersion_;
    drawnWorldVersion_ = worldVersion_;
    return changed;
}

void Node::visit(DrawContext& context) {
    // Hides the whole subtree and skips its updates too. The dirty flags and versions let it catch
    // up when it is visited again.
    if (!visible_) {
        return;
    }
    bool changed = prepareVisit();
    size_t i = 0;
    // The count is taken once and the loops index the live list, so drawing code must not remove
    // children of this node during the visit.
    const size_t n = children_.size();
    // The list is sorted, so children with negative z come first and are drawn behind this node;
    // the second loop goes on from the same index. With z values -2, -1, 0, 3 the first two come
    // before draw() and the rest after it.
    for (; i < n && children_[i]->localZ_ < 0; ++i) {
        children_[i]->visit(context);
    }
    ++context.drawnNodes;
    draw(context, world_, changed);
    for (; i < n; ++i) {
        children_[i]->visit(context);
    }
}

void Node::draw(DrawContext& /*context*/, const AffineTransform& /*world*/, bool /*worldChanged*/) {}

// -- owner -----------------------------------------------------------------------------------------------------

NodeOwner* Node::getOwner() const {
    // The stored pointer is used only after isLive() has accepted it together with its serial;
    // otherwise the node counts as having no owner.
    return owner_ != nullptr && NodeOwner::isLive(owner_, ownerSerial_) ? owner_ : nullptr;
}

// For calls that start work: binds the node to the current owner if it has no live one, so that
// later calls reach the same managers.
NodeOwner* Node::adoptOwner() {
    if (NodeOwner* owner = getOwner()) {
        return owner;
    }
    NodeOwner* owner = NodeOwner::current();
    if (!ENGINE_CHECK(owner != nullptr, "no director yet: make one before a node schedules or runs actions")) {
        return nullptr;
    }
    owner_ = owner;
    ownerSerial_ = owner->getOwnerSerial();
    return owner;
}

// For calls that stop or query work: falls back to the current owner without storing it, so asking
// never binds the node.
NodeOwner* Node::reachOwner() const {
    NodeOwner* owner = getOwner();
    return owner != nullptr ? owner : NodeOwner::current();
}

void Node::setOwner(NodeOwner* owner) {
    if (owner == nullptr || owner == getOwner()) {
        return;
    }
    // Work registered with the old owner is dropped, not moved: actions and timers have to be
    // started again after a change of owner.
    if (NodeOwner* old = getOwner()) {
        old->nodeActions().removeAllActionsFromTarget(this);
        old->nodeTimers().unscheduleAllForTarget(this);
    }
    owner_ = owner;
    ownerSerial_ = owner->getOwnerSerial();
}

// -- actions ---------------------------------------------------------------------------------------------------

Action* Node::runAction(Action* action) {
    if (!ENGINE_CHECK(action != nullptr, "runAction with a null action; nothing runs")) {
        return nullptr;
    }
    NodeOwner* owner = adoptOwner();
    if (owner == nullptr) {
        return nullptr;
    }
    // An action started on a paused node is registered as paused, and waits for resume(), which
    // onEnter() calls. Timers are handed the same flag.
    owner->nodeActions().addAction(action, this, paused_);
    return action;
}

void Node::stopAllActions() {
    if (NodeOwner* owner = reachOwner()) {
        owner->nodeActions().removeAllActionsFromTarget(this);
    }
}
void Node::stopAction(Action* action) {
    if (NodeOwner* owner = reachOwner()) {
        owner->nodeActions().removeAction(action);
    }
}
void Node::stopActionByTag(int tag) {
    if (NodeOwner* owner = reachOwner()) {
        owner->nodeActions().removeActionByTag(tag, this);
    }
}
void Node::stopAllActionsByTag(int tag) {
    if (NodeOwner* owner = reachOwner()) {
        owner->nodeActions().removeAllActionsByTag(tag, this);
    }
}
Action* Node::getActionByTag(int tag) const {
    NodeOwner* owner = reachOwner();
    return owner != nullptr ? owner->nodeActions().getActionByTag(tag, this) : nullptr;
}
size_t Node::getNumberOfRunningActions() const {
    NodeOwner* owner = reachOwner();
    return owner != nullptr ? owner->nodeActions().getNumberOfRunningActionsInTarget(this) : 0;
}

size_t Node::getNumberOfRunningActionsByTag(int tag) const {
    NodeOwner* owner = reachOwner();
    return owner != nullptr ? owner->nodeActions().getNumberOfRunningActionsByTag(tag, this) : 0;
}

// -- schedules -------------------------------------------------------------------------------------------------

void Node::scheduleUpdateWithPriority(int priority) {
    if (NodeOwner* owner = adoptOwner()) {
        // The callback holds a bare pointer to this node and does not retain it; the destructor
        // removes the entry.
        owner->nodeTimers().scheduleUpdate(this, priority, paused_, [this](float dt) { update(dt); });
    }
}

void Node::unscheduleUpdate() {
    if (NodeOwner* owner = reachOwner()) {
        owner->nodeTimers().unscheduleUpdate(this);
    }
}

void Node::update(float /*dt*/) {}

void Node::schedule(std::function<void(float)> callback, const std::string& key, float interval, unsigned repeat,
                    float delay) {
    if (NodeOwner* owner = adoptOwner()) {
        owner->nodeTimers().schedule(std::move(callback), this, key, interval, repeat, delay, paused_);
    }
}

void Node::scheduleOnce(std::function<void(float)> callback, float delay, const std::string& key) {
    schedule(std::move(callback), key, 0.0f, 0, delay);
}

void Node::unschedule(const std::string& key) {
    if (NodeOwner* owner = reachOwner()) {
        owner->nodeTimers().unschedule(key, this);
    }
}
bool Node::isScheduled(const std::string& key) const {
    NodeOwner* owner = reachOwner();
    return owner != nullptr && owner->nodeTimers().isScheduled(key, this);
}
void Node::unscheduleAllCallbacks() {
    if (NodeOwner* owner = reachOwner()) {
        owner->nodeTimers().unscheduleAllForTarget(this);
    }
}

void Node::pause() {
    // Stored even when no owner can be reached, so work scheduled later still starts paused.
    paused_ = true;
    if (NodeOwner* owner = reachOwner()) {
        owner->nodeTimers().pauseTarget(this);
        owner->nodeActions().pauseTarget(this);
    }
}

void Node::resume() {
    // Pauses are not counted: one resume() undoes any number of pause() calls, and entering a tree
    // also lifts a pause set beforehand.
    paused_ = false;
    if (NodeOwner* owner = reachOwner()) {
        owner->nodeTimers().resumeTarget(this);
        owner->nodeActions().resumeTarget(this);
    }
}

}  // namespace engine
