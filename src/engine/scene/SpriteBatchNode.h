#pragma once

#include <string>
#include <vector>

#include "engine/base/RefPtr.h"
#include "engine/render/ProgramState.h"
#include "engine/render/RenderTypes.h"
#include "engine/render/Texture2D.h"
#include "engine/scene/Node.h"

namespace engine {

/// Draws all its sprites (children and their sprite children) with one texture in one quad command, so the
/// renderer makes one draw call per 16,384 quads (the most 16-bit indices address). Children must be sprites
/// showing the batch's texture; others are refused with an assertion report. The sprites' own blend functions
/// and programs are not used: the batch's are. Non-sprite nodes and sprites of another texture placed under a
/// batched sprite queue their own drawing, which lands beneath the batch's single command.
class SpriteBatchNode : public Node {
public:
    static constexpr size_t kDefaultCapacity = 29;

    /// Null when the file cannot be loaded.
    static SpriteBatchNode* create(const std::string& file, size_t capacity = kDefaultCapacity);
    /// Null for a null texture.
    static SpriteBatchNode* createWithTexture(Texture2D* texture, size_t capacity = kDefaultCapacity);

    bool initWithTexture(Texture2D* texture, size_t capacity);

    Texture2D* getTexture() const { return texture_.get(); }
    /// Quads reserved up front; the batch grows past it as needed.
    size_t getCapacity() const { return quads_.capacity(); }
    void reserveCapacity(size_t capacity) { quads_.reserve(capacity); }
    /// Quads drawn by the last visit.
    size_t getDrawnQuadCount() const { return quads_.size(); }

    void setBlendFunc(const BlendFunc& blend) { blend_ = blend; }
    const BlendFunc& getBlendFunc() const { return blend_; }
    /// Uniform values (and program) for the whole batch; null for the default program.
    void setProgramState(ProgramState* state) { state_ = state; }
    ProgramState* getProgramState() const { return state_.get(); }

    using Node::addChild;
    void addChild(Node* child, int localZOrder) override;
    void visit(DrawContext& context) override;

private:
    RefPtr<Texture2D> texture_;
    RefPtr<ProgramState> state_;
    BlendFunc blend_ = BlendFunc::ALPHA_PREMULTIPLIED;
    std::vector<Quad> quads_;
};

}  // namespace engine
