/*
 * Keeps a flat list of coloured rectangles and turns it into a single textured quad command per
 * draw. Edits change the list and mark it dirty; the next draw() rebuilds the world quads if the
 * list, the world transform or the view differs from the last rebuild, and otherwise sends the
 * kept ones again. A rebuild walks the cells in adding order, so later cells are drawn over
 * earlier ones. Slots are plain indices into that list and stay valid because cells are hidden
 * rather than removed.
 */
#include "board/CellQuads.h"

#include <algorithm>

#include "engine/base/Log.h"
#include "engine/render/Renderer.h"
#include "engine/scene/RenderContext.h"

namespace board {

using engine::Color3B;
using engine::Color4B;
using engine::Quad;
using engine::Rect;

namespace {

// The same rounding as a sprite's displayed opacity and vertex colour, so a cell draws exactly as a sprite did.
uint8_t multiplyChannel(uint8_t a, uint8_t b) {
    // The product is computed as int, so 255 * 255 does not wrap; the division rounds down: 76
    // under a layer opacity of 128 gives 9728 / 255 = 38.
    return static_cast<uint8_t>(a * b / 255);
}

}  // namespace

CellQuads* CellQuads::create(engine::Texture2D* texture, size_t capacity) {
    auto* node = new CellQuads();
    if (!node->initWithTexture(texture, capacity)) {
        delete node;
        return nullptr;
    }
    node->autorelease();
    return node;
}

bool CellQuads::initWithTexture(engine::Texture2D* texture, size_t capacity) {
    if (!ENGINE_CHECK(texture != nullptr, "a cell layer with a null texture; load the texture first")) {
        return false;
    }
    texture_ = texture;
    // Chosen once and used for both the blend function and the vertex colours; the two must agree
    // or faded cells get the wrong brightness.
    premultiplied_ = texture->hasPremultipliedAlpha();
    blend_ = premultiplied_ ? engine::BlendFunc::ALPHA_PREMULTIPLIED : engine::BlendFunc::ALPHA_NON_PREMULTIPLIED;
    // The whole texture, as a sprite made from it shows.
    const engine::Size size = texture->getContentSize();
    // A picture 96 wide in a texture 128 pixels wide gives 0.75, which keeps the padding out of
    // the quad. The floor of 1 avoids dividing by zero.
    u1_ = size.width / static_cast<float>(std::max(texture->getPixelsWide(), 1));
    v1_ = size.height / static_cast<float>(std::max(texture->getPixelsHigh(), 1));
    cells_.reserve(capacity);
    return true;
}

uint32_t CellQuads::addCell(const Rect& rect, const Color3B& color, uint8_t opacity) {
    cells_.push_back({rect.getMinX(), rect.getMinY(), rect.getMaxX(), rect.getMaxY(), color, opacity, true});
    dirty_ = true;
    return static_cast<uint32_t>(cells_.size() - 1);
}

void CellQuads::setCellColor(uint32_t slot, const Color3B& color) {
    Cell& cell = cells_[slot];
    if (cell.color != color) {
        cell.color = color;
        // A hidden cell has no quad to refresh, and showing it later forces the rebuild. The old
        // flag is kept so that a pending change is not lost.
        dirty_ = dirty_ || cell.shown;
    }
}

void CellQuads::setCellOpacity(uint32_t slot, uint8_t opacity) {
    Cell& cell = cells_[slot];
    if (cell.opacity != opacity) {
        cell.opacity = opacity;
        dirty_ = dirty_ || cell.shown;
    }
}

void CellQuads::setCellShown(uint32_t slot, bool shown) {
    Cell& cell = cells_[slot];
    if (cell.shown != shown) {
        cell.shown = shown;
        dirty_ = true;
    }
}

void CellQuads::draw(engine::DrawContext& context, const engine::AffineTransform& world, bool worldChanged) {
    engine::RenderContext* rc = engine::RenderContext::from(context);
    if (rc == nullptr) {
        return;
    }
    // A layer fade arrives here too: updateColor() sets dirty_.
    if (dirty_ || worldChanged || !(rc->view == drawnView_)) {
        rebuild(world, rc->view);
    }
    if (drawnCount_ == 0) {
        return;
    }
    engine::QuadCommand command;
    command.globalZ = getGlobalZOrder();
    command.texture = texture_.get();
    command.blend = blend_;
    // Points into drawn_, whose storage moves only when rebuild() enlarges it.
    command.quads = drawn_.data();
    command.quadCount = drawnCount_;
    rc->getRenderer().addQuads(command);
}

void CellQuads::rebuild(const engine::AffineTransform& t, const Rect& view) {
    dirty_ = false;
    drawnView_ = view;
    // Written through a pointer into storage sized for every cell: a frame of panning runs this for each layer.
    if (drawn_.size() < cells_.size()) {
        // Grows but never shrinks, so entries from drawnCount_ on may be stale.
        drawn_.resize(cells_.size());
    }
    Quad* out = drawn_.data();
    Quad q;
    // The texture's first row is the top of the picture: the top edge takes v = 0.
    q.bl.u = 0.0f, q.bl.v = v1_;
    q.br.u = u1_, q.br.v = v1_;
    q.tl.u = 0.0f, q.tl.v = 0.0f;
    q.tr.u = u1_, q.tr.v = 0.0f;
    const uint8_t layerOpacity = getDisplayedOpacity();
    // An empty view turns culling off, and every shown cell gets a quad.
    const bool cull = !view.isEmpty();
    const float vx0 = view.getMinX(), vx1 = view.getMaxX(), vy0 = view.getMinY(), vy1 = view.getMaxY();
    // Neighbouring cells mostly share their colour: the vertex colour is only remade when it changes.
    Color3B lastColor = Color3B::WHITE;
    uint8_t lastOpacity = 0;
    Color4B vertexColor = engine::makeVertexColor(lastColor, lastOpacity, premultiplied_);
    const bool axisAligned = t.b == 0.0f && t.c == 0.0f;
    for (const Cell& cell : cells_) {
        if (!cell.shown) {
            continue;
        }
        if (axisAligned) {
            const float x0 = t.a * cell.x0 + t.tx, x1 = t.a * cell.x1 + t.tx;
            const float y0 = t.d * cell.y0 + t.ty, y1 = t.d * cell.y1 + t.ty;
            // A negative scale swaps the edges, hence min and max. Cells that just touch the
            // view's border are kept.
            if (cull && (std::max(x0, x1) < vx0 || std::min(x0, x1) > vx1 || std::max(y0, y1) < vy0 ||
                         std::min(y0, y1) > vy1)) {
                continue;
            }
            q.bl.x = x0, q.bl.y = y0;
            q.br.x = x1, q.br.y = y0;
            q.tl.x = x0, q.tl.y = y1;
            q.tr.x = x1, q.tr.y = y1;
        } else {
            const engine::Vec2 bl = t.apply(engine::Vec2(cell.x0, cell.y0));
            const engine::Vec2 br = t.apply(engine::Vec2(cell.x1, cell.y0));
            const engine::Vec2 tl = t.apply(engine::Vec2(cell.x0, cell.y1));
            const engine::Vec2 tr = t.apply(engine::Vec2(cell.x1, cell.y1));
            // Tests the bounding box of the turned cell, so a corner case may keep a cell that is
            // just out of view, at the cost of one quad.
            const float minX = std::min(std::min(bl.x, br.x), std::min(tl.x, tr.x));
            const float maxX = std::max(std::max(bl.x, br.x), std::max(tl.x, tr.x));
            const float minY = std::min(std::min(bl.y, br.y), std::min(tl.y, tr.y));
            const float maxY = std::max(std::max(bl.y, br.y), std::max(tl.y, tr.y));
            if (cull && (maxX < vx0 || minX > vx1 || maxY < vy0 || minY > vy1)) {
                continue;
            }
            q.bl.x = bl.x, q.bl.y = bl.y;
            q.br.x = br.x, q.br.y = br.y;
            q.tl.x = tl.x, q.tl.y = tl.y;
            q.tr.x = tr.x, q.tr.y = tr.y;
        }
        // A cell with opacity 0 still gets a quad; only hiding or culling drops it.
        const uint8_t opacity = multiplyChannel(cell.opacity, layerOpacity);
        if (opacity != lastOpacity || cell.color != lastColor) {
            lastOpacity = opacity;
            lastColor = cell.color;
            vertexColor = engine::makeVertexColor(lastColor, lastOpacity, premultiplied_);
        }
        q.bl.color = q.br.color = q.tl.color = q.tr.color = vertexColor;
        *out++ = q;
    }
    // Skipped cells leave no gaps: of five cells, one hidden and one culled, the count is 3.
    drawnCount_ = static_cast<size_t>(out - drawn_.data());
}

}  // namespace board
