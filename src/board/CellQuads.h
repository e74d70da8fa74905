#pragma once

#include <cstdint>
#include <vector>

#include "engine/base/Colors.h"
#include "engine/base/Geometry.h"
#include "engine/base/RefPtr.h"
#include "engine/render/RenderTypes.h"
#include "engine/render/Texture2D.h"
#include "engine/scene/Node.h"

namespace board {

/// One layer of the board's cells drawn from one texture in one quad command: each cell is a rectangle of the
/// node (points) showing the whole texture, with its own colour and opacity, shown or hidden. A cell is a few
/// bytes, not a node, so a 100 x 100 board keeps its four layers of cells in a few megabytes and a frame puts
/// only the shown cells through the world transform in one tight loop. The node's displayed opacity (the fade of
/// its layer) multiplies every cell's. The drawn quads are kept from frame to frame while neither the transform,
/// the view nor any cell changes. Main thread only.
class CellQuads : public engine::Node {
public:
    /// Null for a null texture. `capacity` cells are reserved up front.
    static CellQuads* create(engine::Texture2D* texture, size_t capacity);

    /// Adds a shown cell covering `rect` (points in this node); returns its slot (0, 1, 2 ... in adding order,
    /// which is also the drawing order).
    uint32_t addCell(const engine::Rect& rect, const engine::Color3B& color, uint8_t opacity);
    size_t getCellCount() const { return cells_.size(); }

    void setCellColor(uint32_t slot, const engine::Color3B& color);
    void setCellOpacity(uint32_t slot, uint8_t opacity);
    void setCellShown(uint32_t slot, bool shown);
    engine::Color3B getCellColor(uint32_t slot) const { return cells_[slot].color; }
    uint8_t getCellOpacity(uint32_t slot) const { return cells_[slot].opacity; }
    bool isCellShown(uint32_t slot) const { return cells_[slot].shown; }

    engine::Texture2D* getTexture() const { return texture_.get(); }
    /// Quads queued by the last visit (the shown cells in the view).
    size_t getDrawnQuadCount() const { return drawnCount_; }

    void draw(engine::DrawContext& context, const engine::AffineTransform& world, bool worldChanged) override;

protected:
    void updateColor() override { dirty_ = true; }

private:
    CellQuads() = default;
    bool initWithTexture(engine::Texture2D* texture, size_t capacity);
    void rebuild(const engine::AffineTransform& world, const engine::Rect& view);

    struct Cell {
        float x0, y0, x1, y1;
        engine::Color3B color;
        uint8_t opacity;
        bool shown;
    };

    engine::RefPtr<engine::Texture2D> texture_;
    engine::BlendFunc blend_ = engine::BlendFunc::ALPHA_PREMULTIPLIED;
    bool premultiplied_ = true;
    float u1_ = 1.0f, v1_ = 1.0f;
    std::vector<Cell> cells_;
    // World quads of the shown cells in the view as of the last rebuild: the first drawnCount_.
    std::vector<engine::Quad> drawn_;
    size_t drawnCount_ = 0;
    bool dirty_ = true;
    engine::Rect drawnView_;
};

}  // namespace board
