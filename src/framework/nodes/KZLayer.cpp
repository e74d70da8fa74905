/*
 * Clips a layer's drawing with a scissor and spreads texture loading and bounds queries over its
 * framework children. With clipping on, visit queues a command that sets the scissor, then the
 * content, then a command that restores the enclosing clip. The two commands run later, with the
 * renderer's queue, and pass values to each other through a shared ClipState. That state also
 * keeps the box of the last on-screen draw, which a screen capture reuses. The loading and bounds
 * methods act on the children that convertToKZBase recognises and skip the rest.
 */
#include "framework/nodes/KZLayer.h"

#include <vector>

#include "engine/render/Renderer.h"
#include "engine/scene/RenderContext.h"
#include "framework/utils/KZUtils.h"

namespace framework {

using engine::Node;
using engine::Rect;

KZLayer* KZLayer::create() {
    auto* layer = new KZLayer();
    if (!layer->init()) {
        delete layer;
        return nullptr;
    }
    layer->autorelease();
    return layer;
}

bool KZLayer::init() {
    if (!Layer::init()) {
        return false;
    }
    setCascadeColorEnabled(true);
    setCascadeOpacityEnabled(true);
    return true;
}

void KZLayer::setClipArea(const Rect& rect, bool inParentSpace) {
    clipRect_ = rect;
    clipInParent_ = inParentSpace;
    clipEnabled_ = true;
}

void KZLayer::initContentRectInWorldEdge(float&, float&, float&, float&) {}

// Loading also shows the layer and unloading hides it; the two suffix methods leave visibility
// alone.
void KZLayer::loadSpriteTexture(bool async) {
    setVisible(true);
    // Walks a copy of the child list, so a child added or removed during the calls does not
    // invalidate the loop.
    for (Node* child : std::vector<Node*>(getChildren())) {
        if (KZBase* base = convertToKZBase(child)) {
            base->loadSpriteTexture(async);
        }
    }
}

void KZLayer::unloadSpriteTexture() {
    setVisible(false);
    for (Node* child : std::vector<Node*>(getChildren())) {
        if (KZBase* base = convertToKZBase(child)) {
            base->unloadSpriteTexture();
        }
    }
}

void KZLayer::loadSpriteTextureAddSuffix(const char* suffix, const char* extra, bool async) {
    for (Node* child : std::vector<Node*>(getChildren())) {
        if (KZBase* base = convertToKZBase(child)) {
            base->loadSpriteTextureAddSuffix(suffix, extra, async);
        }
    }
}

void KZLayer::loadSpriteTextureRemoveSuffix(const char* suffix, bool async) {
    for (Node* child : std::vector<Node*>(getChildren())) {
        if (KZBase* base = convertToKZBase(child)) {
            base->loadSpriteTextureRemoveSuffix(suffix, async);
        }
    }
}

Rect KZLayer::getSelfRectInNode() {
    return Rect(0, 0, getContentSize().width, getContentSize().height);
}

Rect KZLayer::getSelfRectInWorld() {
    return getNodeToWorldTransform().apply(getSelfRectInNode());
}

Rect KZLayer::getContentRectInWorld() {
    // The bounds start inside out, so the first child replaces them. Children spanning x 10 to 50
    // and 30 to 90 then give a minimum of 10 and a width of 80.
    float minX = 99999.0f, minY = 99999.0f, maxX = -99999.0f, maxY = -99999.0f;
    initContentRectInWorldEdge(minX, minY, maxX, maxY);
    bool any = false;
    for (Node* child : getChildren()) {
        if (KZBase* base = convertToKZBase(child)) {
            const Rect r = base->getContentRectInWorld();
            minX = std::min(minX, r.getMinX());
            minY = std::min(minY, r.getMinY());
            maxX = std::max(maxX, r.getMaxX());
            maxY = std::max(maxY, r.getMaxY());
            any = true;
        }
    }
    // Bounds seeded by the hook count only when there is at least one framework child.
    if (!any) {
        return getSelfRectInWorld();
    }
    return Rect(minX, minY, maxX - minX, maxY - minY);
}

Rect KZLayer::getContentRectInNode() {
    return getWorldToNodeTransform().apply(getContentRectInWorld());
}

// Measured in world space, so the scales of the ancestors count as well as the layer's own.
engine::Size KZLayer::getContentScaleSize() {
    return getContentRectInWorld().size;
}

KZBase* KZLayer::clone(bool copyTouchSettings, bool clonePlainChildren) {
    KZLayer* c = KZLayer::create();
    c->setContentSize(getContentSize());
    c->setIgnoreAnchorPointForPosition(isIgnoreAnchorPointForPosition());
    copyProperties(this, c, copyTouchSettings);
    // Only the clip settings are copied. The clone keeps its own ClipState; sharing one would let
    // the two layers overwrite each other's saved outer clip.
    c->clipRect_ = clipRect_;
    c->clipInParent_ = clipInParent_;
    c->clipEnabled_ = clipEnabled_;
    if (protected_) {
        cloneSubNodes(protected_.get(), c->getProtectedNode(), copyTouchSettings, clonePlainChildren);
    }
    cloneSubNodes(this, c, copyTouchSettings, clonePlainChildren);
    return c;
}

void KZLayer::visit(engine::DrawContext& context) {
    if (!isVisible()) {
        return;
    }
    // Stays null when clipping is off. The same pointer guards both commands, so a scissor that is
    // set is also restored.
    engine::RenderContext* rc = clipEnabled_ ? engine::RenderContext::from(context) : nullptr;
    const float z = getGlobalZOrder();
    if (rc != nullptr) {
        // The transforms are fresh during the visit, so the clip rectangle goes to world points here; the scissor
        // itself is set when the queue runs, where the enclosing clip is known.
        Node* space = clipInParent_ && getParent() != nullptr ? getParent() : this;
        const Rect world = space->getNodeToWorldTransform().apply(clipRect_);
        // The queued command holds its own reference, so the state outlives the layer if that is
        // destroyed before the queue runs.
        std::shared_ptr<ClipState> state = clip_;
        rc->getRenderer().addCustom(z, [state, world](engine::Renderer& r) {
            // Whatever scissor is active at this point belongs to the surroundings; it is kept for
            // the second command to put back.
            state->outerEnabled = r.isScissorEnabled();
            state->outerBox = r.getScissorBox();
            engine::PixelBox box;
            // A capture starts from the last on-screen box, takes off the viewport origin, divides
            // by the view scale unless s_isCaptureScreenFrameSize is set, and adds the capture
            // offset. With x 300, viewport x 100 and scale 2, x becomes 200, then 100, before the
            // offset. The zero tests keep the divisions defined.
            if (KZUtils::s_isCaptureScreen) {
                box = state->lastBox;
                box.x -= state->lastViewport.x;
                box.y -= state->lastViewport.y;
                if (!KZUtils::s_isCaptureScreenFrameSize && state->lastViewScale.x != 0.0f &&
                    state->lastViewScale.y != 0.0f) {
                    box.x = static_cast<int>(box.x / state->lastViewScale.x);
                    box.width = static_cast<int>(box.width / state->lastViewScale.x);
                    box.y = static_cast<int>(box.y / state->lastViewScale.y);
                    box.height = static_cast<int>(box.height / state->lastViewScale.y);
                }
                box.x += static_cast<int>(KZUtils::s_isCaptureScreenOffset.x);
                box.y += static_cast<int>(KZUtils::s_isCaptureScreenOffset.y);
            } else {
                box = r.pointsToPixels(world);
                // Stored before the intersection below, so lastBox describes this layer's own
                // rectangle whatever encloses it.
                state->lastBox = box;
                state->lastViewport = r.getViewport();
                state->lastViewScale = r.getViewScale();
                // Without the intersection a nested layer could draw outside the clip of the layer
                // around it.
                if (state->outerEnabled) {
                    box = box.intersection(state->outerBox);
                }
            }
            r.setScissorBox(box);
            r.setScissorEnabled(true);
        });
    }
    // Has to be queued between the two commands to be clipped.
    visitContent(context);
    if (rc != nullptr) {
        std::shared_ptr<ClipState> state = clip_;
        rc->getRenderer().addCustom(z, [state](engine::Renderer& r) {
            // Restores the outer box rather than just switching off, so that what the enclosing
            // layer draws next is still clipped.
            if (state->outerEnabled) {
                r.setScissorBox(state->outerBox);
            } else {
                r.setScissorEnabled(false);
            }
        });
    }
}

}  // namespace framework
