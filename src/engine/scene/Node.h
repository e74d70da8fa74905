#pragma once

#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "engine/base/Colors.h"
#include "engine/base/Geometry.h"
#include "engine/base/Ref.h"
#include "engine/base/RefPtr.h"
#include "engine/scene/Forward.h"
#include "engine/scene/NodeOwner.h"

namespace engine {

/// A node of the retained scene graph. Main thread only.
///
/// Transform: node-to-parent = translate(position) x rotate(rotation skew x/y) x skew(skew x/y) x scale(x/y) x
/// translate(-anchor in points); angles in degrees, clockwise positive; with ignore-anchor on, the position places
/// the unrotated bottom-left corner (the anchor offset, scaled, is added to the position) and rotation and scale
/// still pivot on the anchor. Node-to-parent and node-to-world are cached: a setter marks only this node, and a
/// node sees that an ancestor changed by comparing the version of its parent's world transform with the one it
/// last used, so a change never walks the subtree.
///
/// Children: ordered by local z order, ties by order of arrival. Changing a child's z order counts as a new arrival
/// at that z (it goes after the siblings already there); setting the same z changes nothing.
///
/// Ownership: a parent retains its children. A removed child is released through the autorelease pool, so a node
/// removed inside a callback, an action step or a touch handler stays alive until the frame's pool drains.
///
/// Lifecycle: see onEnter/onExit. Actions and schedules of a node that is not running (or is paused) do not advance.
class Node : public Ref {
public:
    static constexpr int INVALID_TAG = -1;
    static constexpr unsigned REPEAT_FOREVER = std::numeric_limits<unsigned>::max();

    /// A new autoreleased node.
    static Node* create();

    Node();
    ~Node() override;
    virtual bool init() { return true; }

    // -- geometry ------------------------------------------------------------------------------------------
    /// Position of the anchor point in the parent's space, points.
    virtual void setPosition(const Vec2& position);
    void setPosition(float x, float y) { setPosition(Vec2{x, y}); }
    const Vec2& getPosition() const { return position_; }
    void setPositionX(float x) { setPosition(Vec2{x, position_.y}); }
    void setPositionY(float y) { setPosition(Vec2{position_.x, y}); }
    float getPositionX() const { return position_.x; }
    float getPositionY() const { return position_.y; }

    /// Anchor as a fraction of the content size ((0, 0) bottom-left, (1, 1) top-right).
    virtual void setAnchorPoint(const Vec2& anchor);
    const Vec2& getAnchorPoint() const { return anchor_; }
    /// The anchor in points of the content size.
    const Vec2& getAnchorPointInPoints() const { return anchorInPoints_; }

    virtual void setContentSize(const Size& size);
    const Size& getContentSize() const { return contentSize_; }

    virtual void setIgnoreAnchorPointForPosition(bool ignore);
    bool isIgnoreAnchorPointForPosition() const { return ignoreAnchor_; }

    virtual void setScaleX(float sx);
    virtual void setScaleY(float sy);
    void setScale(float s) { setScale(s, s); }
    void setScale(float sx, float sy);
    float getScaleX() const { return scaleX_; }
    float getScaleY() const { return scaleY_; }
    /// The scale when x and y agree; reports an assertion and answers x otherwise.
    float getScale() const;

    /// Sets both rotation-skew angles, degrees clockwise.
    virtual void setRotation(float degrees);
    /// The rotation when both rotation-skew angles agree; reports an assertion and answers x otherwise.
    float getRotation() const;
    virtual void setRotationSkewX(float degrees);
    virtual void setRotationSkewY(float degrees);
    float getRotationSkewX() const { return rotationX_; }
    float getRotationSkewY() const { return rotationY_; }

    /// Shear angles in degrees.
    virtual void setSkewX(float degrees);
    virtual void setSkewY(float degrees);
    float getSkewX() const { return skewX_; }
    float getSkewY() const { return skewY_; }

    virtual void setVisible(bool visible);
    bool isVisible() const { return visible_; }

    // -- z order, identity ---------------------------------------------------------------------------------
    /// Reorders this node among its siblings (through the parent when it has one).
    virtual void setLocalZOrder(int z);
    int getLocalZOrder() const { return localZ_; }
    /// Orders drawing across the whole scene when not 0; read by the renderer's command queue.
    virtual void setGlobalZOrder(float z);
    float getGlobalZOrder() const { return globalZ_; }
    /// Arrival number among siblings (larger = later).
    uint64_t getOrderOfArrival() const { return arrival_; }

    void setTag(int tag) { tag_ = tag; }
    int getTag() const { return tag_; }
    void setName(const std::string& name) { name_ = name; }
    const std::string& getName() const { return name_; }

    /// An opaque slot for the owner's use (not owned, may be null).
    void setUserData(void* data) { userData_ = data; }
    void* getUserData() const { return userData_; }
    /// An engine object held (retained) by the node until replaced or the node goes; may be null.
    void setUserObject(Ref* object) { userObject_ = object; }
    Ref* getUserObject() const { return userObject_.get(); }

    // -- colour and opacity --------------------------------------------------------------------------------
    virtual void setColor(const Color3B& color);
    const Color3B& getColor() const { return color_; }
    /// The colour used for drawing: own colour x parent's displayed colour / 255 when the parent cascades.
    const Color3B& getDisplayedColor() const { return displayedColor_; }
    virtual void setOpacity(uint8_t opacity);
    uint8_t getOpacity() const { return opacity_; }
    /// The opacity used for drawing: own x parent's displayed / 255 when the parent cascades.
    uint8_t getDisplayedOpacity() const { return displayedOpacity_; }
    /// With cascading on, this node's displayed colour / opacity multiply into its children's.
    virtual void setCascadeColorEnabled(bool enabled);
    bool isCascadeColorEnabled() const { return cascadeColor_; }
    virtual void setCascadeOpacityEnabled(bool enabled);
    bool isCascadeOpacityEnabled() const { return cascadeOpacity_; }
    /// Recomputes the displayed colour from the parent's (white when the parent does not cascade) and passes it on.
    virtual void updateDisplayedColor(const Color3B& parentColor);
    virtual void updateDisplayedOpacity(uint8_t parentOpacity);

    // -- tree ----------------------------------------------------------------------------------------------
    /// Adds a child (retained). A child that already has a parent is refused with an assertion report.
    virtual void addChild(Node* child);
    virtual void addChild(Node* child, int localZOrder);
    virtual void addChild(Node* child, int localZOrder, int tag);
    virtual void addChild(Node* child, int localZOrder, const std::string& name);
    /// Removes the child; with cleanup its actions and schedules (and its subtree's) are stopped.
    virtual void removeChild(Node* child, bool cleanup = true);
    void removeChildByTag(int tag, bool cleanup = true);
    void removeChildByName(const std::string& name, bool cleanup = true);
    virtual void removeAllChildrenWithCleanup(bool cleanup);
    void removeAllChildren() { removeAllChildrenWithCleanup(true); }
    void removeFromParent() { removeFromParentAndCleanup(true); }
    void removeFromParentAndCleanup(bool cleanup);
    /// Changes the child's local z order (a new arrival at that z).
    virtual void reorderChild(Node* child, int localZOrder);
    /// Sorts the children by (z, arrival) when an add or reorder left them unsorted.
    void sortAllChildren();

    /// The first direct child with the tag / name, or null.
    Node* getChildByTag(int tag) const;
    Node* getChildByName(const std::string& name) const;
    template <typename T>
    T* getChildByName(const std::string& name) const {
        return dynamic_cast<T*>(getChildByName(name));
    }
    /// Children in drawing order. Copy the vector before changing the tree while walking it.
    const std::vector<Node*>& getChildren() const;
    size_t getChildrenCount() const { return children_.size(); }
    Node* getParent() const { return parent_; }
    /// The scene this node is in, or null.
    virtual Scene* getScene() const;

    // -- lifecycle -----------------------------------------------------------------------------------------
    /// Entering the stage. The base call enters the children first, then marks this node running and resumes
    /// its actions and schedules; override, call the base first, and the children are entered when your code runs.
    virtual void onEnter();
    /// The scene finished its transition in; the base call marks this node and then the children.
    virtual void onEnterTransitionDidFinish();
    /// The scene starts its transition out; the base call passes it to the children.
    virtual void onExitTransitionDidStart();
    /// Leaving the stage: the base call pauses this node, marks it not running, then exits the children.
    virtual void onExit();
    /// Stops the actions and schedules of this node and its subtree (on removal with clean-up).
    virtual void cleanup();
    bool isRunning() const { return running_; }
    bool isTransitionFinished() const { return transitionFinished_; }

    // -- transforms ----------------------------------------------------------------------------------------
    const AffineTransform& getNodeToParentTransform() const;
    AffineTransform getParentToNodeTransform() const { return getNodeToParentTransform().inverted(); }
    const AffineTransform& getNodeToWorldTransform() const;
    AffineTransform getWorldToNodeTransform() const { return getNodeToWorldTransform().inverted(); }
    /// Converts a world point (points) to this node's space (origin at the content's bottom-left).
    Vec2 convertToNodeSpace(const Vec2& worldPoint) const;
    Vec2 convertToWorldSpace(const Vec2& nodePoint) const;
    /// As above, with node-space points measured from the anchor point.
    Vec2 convertToNodeSpaceAR(const Vec2& worldPoint) const;
    Vec2 convertToWorldSpaceAR(const Vec2& nodePoint) const;
    /// The content rectangle through node-to-parent (parent space, axis-aligned bounds).
    Rect getBoundingBox() const;
    /// The engine's one hit test: true when the world point (points) falls on the content rectangle, or on
    /// `area` (node space) when one is given. Edges count as inside; a node that cannot be inverted (scaled to 0)
    /// is never hit. Visibility is not looked at (the caller decides whether a hidden node takes touches).
    bool hitTest(const Vec2& worldPoint) const;
    bool hitTest(const Vec2& worldPoint, const Rect& area) const;

    // -- drawing seam --------------------------------------------------------------------------------------
    /// Walks this visible subtree in drawing order: children with negative z, this node's draw(), the others.
    /// Refreshes cached world transforms on the way (only where something changed).
    virtual void visit(DrawContext& context);
    /// Queues this node's own drawing. `world` is its node-to-world transform, `worldChanged` true when it
    /// differs from the previous visit (so cached vertices can be kept). The base draws nothing.
    virtual void draw(DrawContext& context, const AffineTransform& world, bool worldChanged);

    // -- actions -------------------------------------------------------------------------------------------
    /// Runs the action on this node (retained by the action manager). Returns the action (null stays null).
    Action* runAction(Action* action);
    void stopAllActions();
    void stopAction(Action* action);
    void stopActionByTag(int tag);
    void stopAllActionsByTag(int tag);
    Action* getActionByTag(int tag) const;
    size_t getNumberOfRunningActions() const;
    size_t getNumberOfRunningActionsByTag(int tag) const;

    // -- schedules -----------------------------------------------------------------------------------------
    /// Calls update(dt) every frame, lower priority first.
    void scheduleUpdate() { scheduleUpdateWithPriority(0); }
    void scheduleUpdateWithPriority(int priority);
    void unscheduleUpdate();
    /// Per-frame hook for scheduleUpdate; dt in seconds.
    virtual void update(float dt);
    /// A keyed timer on this node: `interval` seconds (0 = every frame), `repeat` extra calls after the first
    /// (REPEAT_FOREVER by default), first call after `delay` (or after one interval when delay is 0). The callback
    /// gets the seconds since its previous call. Scheduling an existing key replaces its timer.
    void schedule(std::function<void(float)> callback, const std::string& key, float interval = 0.0f,
                  unsigned repeat = REPEAT_FOREVER, float delay = 0.0f);
    /// One call after `delay` seconds.
    void scheduleOnce(std::function<void(float)> callback, float delay, const std::string& key);
    void unschedule(const std::string& key);
    bool isScheduled(const std::string& key) const;
    /// Drops every timer and the update of this node.
    void unscheduleAllCallbacks();

    /// Gives the node the owner whose scheduler and action manager run it (see NodeOwner); what it had scheduled
    /// or running on the previous owner is dropped. Null is ignored.
    void setOwner(NodeOwner* owner);
    /// The owner the node took (null until it first scheduled or ran something, or when that owner is gone).
    NodeOwner* getOwner() const;

    /// Pauses / resumes this node's actions and schedules (not its children's).
    virtual void pause();
    virtual void resume();

protected:
    /// Called when the displayed colour or opacity changed (node kinds refresh their vertex colours here).
    virtual void updateColor() {}
    /// For visit() overrides: refreshes the world transform from the (already fresh) parent and sorts the
    /// children. Returns true when the world transform changed since the previous visit.
    bool prepareVisit();
    /// For visit() overrides: the node's world transform as refreshed by prepareVisit().
    const AffineTransform& visitWorldTransform() const { return world_; }
    void markTransformDirty();

    mutable std::vector<Node*> children_;
    Node* parent_ = nullptr;

private:
    void insertChild(Node* child, int z);
    void detachChild(Node* child, bool cleanup);
    void refreshWorld() const;
    /// The owner to schedule on, taking the current one the first time; null (with an assertion report) when no
    /// director exists.
    NodeOwner* adoptOwner();
    /// The owner that may hold this node's timers and actions: its own, or the current one when it has none yet
    /// (code may schedule on a node through the scheduler directly).
    NodeOwner* reachOwner() const;

    Vec2 position_;
    Vec2 anchor_;
    Vec2 anchorInPoints_;
    Size contentSize_;
    float scaleX_ = 1.0f, scaleY_ = 1.0f;
    float rotationX_ = 0.0f, rotationY_ = 0.0f;
    float skewX_ = 0.0f, skewY_ = 0.0f;
    bool ignoreAnchor_ = false;
    bool visible_ = true;
    bool running_ = false;
    bool transitionFinished_ = false;
    bool cascadeColor_ = false;
    bool cascadeOpacity_ = false;
    bool paused_ = true;  // not running yet; onEnter resumes
    mutable bool childrenUnsorted_ = false;
    bool detaching_ = false;  // its parent is running its exit and clean-up callbacks

    int localZ_ = 0;
    float globalZ_ = 0.0f;
    uint64_t arrival_ = 0;
    int tag_ = INVALID_TAG;
    std::string name_;
    void* userData_ = nullptr;
    RefPtr<Ref> userObject_;

    Color3B color_ = Color3B::WHITE;
    Color3B displayedColor_ = Color3B::WHITE;
    uint8_t opacity_ = 255;
    uint8_t displayedOpacity_ = 255;

    // Transform caches; mutable because the getters fill them lazily.
    mutable AffineTransform local_;
    mutable AffineTransform world_;
    mutable bool localDirty_ = true;
    mutable bool worldDirty_ = true;
    mutable uint64_t worldVersion_ = 0;
    mutable uint64_t parentWorldVersionSeen_ = 0;
    uint64_t drawnWorldVersion_ = 0;

    /// The owner this node's timers and actions live on; only used while NodeOwner::isLive says it lives.
    NodeOwner* owner_ = nullptr;
    uint64_t ownerSerial_ = 0;
};

}  // namespace engine
