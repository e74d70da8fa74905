/*
 * Gathers the quads of a subtree of sprites into one vector and hands them to the renderer as a
 * single command. Creation ties the batch to one texture, and addChild admits only sprites showing
 * it. During visit the render context points at this batch's vector while the children are walked;
 * the filled vector then becomes the command.
 */
#include "engine/scene/SpriteBatchNode.h"

#include "engine/base/Log.h"
#include "engine/render/Renderer.h"
#include "engine/render/TextureCache.h"
#include "engine/scene/RenderContext.h"
#include "engine/scene/Sprite.h"
#include "engine/scene/detail/DrawUtil.h"

namespace engine {

SpriteBatchNode* SpriteBatchNode::create(const std::string& file, size_t capacity) {
    Texture2D* texture = TextureCache::getInstance()->addImage(file);
    if (texture == nullptr) {
        logError("SpriteBatchNode", "cannot load '%s'", file.c_str());
        return nullptr;
    }
    return createWithTexture(texture, capacity);
}

SpriteBatchNode* SpriteBatchNode::createWithTexture(Texture2D* texture, size_t capacity) {
    auto* batch = new SpriteBatchNode();
    if (!batch->initWithTexture(texture, capacity)) {
        delete batch;
        return nullptr;
    }
    batch->autorelease();
    return batch;
}

// Fails on a null texture, which createWithTexture turns into a null result. The blend function
// starts from the texture's alpha kind, so setBlendFunc has to come after this call to last.
bool SpriteBatchNode::initWithTexture(Texture2D* texture, size_t capacity) {
    if (!ENGINE_CHECK(texture != nullptr, "sprite batch with a null texture; load the texture first")) {
        return false;
    }
    texture_ = texture;
    blend_ = detail::blendFor(texture->hasPremultipliedAlpha());
    quads_.reserve(capacity);
    return true;
}

void SpriteBatchNode::addChild(Node* child, int localZOrder) {
    auto* sprite = dynamic_cast<Sprite*>(child);
    // A null child skips both checks and goes to Node::addChild as it is.
    if (child != nullptr) {
        if (!ENGINE_CHECK(sprite != nullptr, "only sprites can join a sprite batch; add other nodes elsewhere")) {
            return;
        }
        if (!ENGINE_CHECK(sprite->getTexture() == texture_.get(),
                          "a sprite in a batch must show the batch's texture; make it with that texture")) {
            return;
        }
    }
    Node::addChild(child, localZOrder);
}

void SpriteBatchNode::visit(DrawContext& context) {
    if (!isVisible()) {
        return;
    }
    RenderContext* rc = RenderContext::from(context);
    if (rc == nullptr) {
        Node::visit(context);
        return;
    }
    // Emptied before the walk, not after, so getDrawnQuadCount keeps the last result between
    // visits.
    quads_.clear();
    // The outer batch's target is saved and put back, so a batch nested below another one doesn't
    // take over the quads that follow it.
    std::vector<Quad>* outer = rc->batchQuads;
    const Texture2D* outerTexture = rc->batchTexture;
    rc->batchQuads = &quads_;
    rc->batchTexture = texture_.get();
    Node::visit(context);
    rc->batchQuads = outer;
    rc->batchTexture = outerTexture;
    QuadCommand command;
    command.globalZ = getGlobalZOrder();
    command.texture = texture_.get();
    command.state = state_.get();
    command.blend = blend_;
    // The command points into quads_, so it is filled in only after the walk, when the vector has
    // stopped growing and moving.
    command.quads = quads_.data();
    command.quadCount = quads_.size();
    rc->getRenderer().addQuads(command);
}

}  // namespace engine
