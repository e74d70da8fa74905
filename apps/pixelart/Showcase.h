#pragma once

#include <memory>
#include <vector>

#include "engine/base/Colors.h"
#include "engine/base/Geometry.h"
#include "engine/base/RefPtr.h"
#include "engine/scene/Scene.h"

namespace engine {
class EventDispatcher;
class Label;
class Node;
class Sprite;
}  // namespace engine

namespace pixelart {

/// Where the showcase puts things, in design points (768 x 1663, origin bottom-left).
struct ShowcaseLayout {
    static constexpr int kCells = 32;
    static constexpr float kCellSize = 22.0f;
    static constexpr float kBoardX = 32.0f;
    static constexpr float kBoardY = 700.0f;
    static constexpr float kStripX = 32.0f;
    static constexpr float kStripY = 400.0f;
    static constexpr float kStripWidth = 704.0f;
    static constexpr float kStripHeight = 150.0f;
    /// The centre of cell (column, row); row 0 is the picture's bottom row, as in the picture files.
    static engine::Vec2 cellCentre(int column, int row) {
        return engine::Vec2(kBoardX + (static_cast<float>(column) + 0.5f) * kCellSize,
                            kBoardY + (static_cast<float>(row) + 0.5f) * kCellSize);
    }
};

/// The shell's built-in scene until the game lands: the demo photo converted into numbered cells (tap one to colour
/// it), a title, a clipped strip of palette swatches that scrolls by itself and by dragging, and the photo drawn
/// as it is and with the grey program.
class Showcase {
public:
    struct Cell {
        engine::Sprite* sprite = nullptr;
        engine::Label* number = nullptr;
        engine::Color3B color;  // the palette colour
        engine::Color3B grey;   // how an uncoloured cell shows
        bool coloured = false;
        bool used = false;  // false where the picture has no cell
    };

    /// Builds the scene; its listeners go to the dispatcher. Null when the demo picture cannot be read or
    /// converted. The showcase must outlive the scene's listeners (it is the app's, which lives the longest).
    static std::unique_ptr<Showcase> create(engine::EventDispatcher& dispatcher);
    ~Showcase();

    /// The scene (autoreleased until someone, normally the director, retains it; not kept by the showcase).
    engine::Scene* getScene() const { return scene_; }
    /// Colours the cell under the design point; false when there is none or it is already coloured.
    bool colourCellAt(const engine::Vec2& point);
    const Cell* cellAt(int column, int row) const;
    int getColouredCount() const { return coloured_; }
    int getPaletteSize() const { return static_cast<int>(palette_.size()); }
    engine::Node* getStripRow() const { return stripRow_; }

private:
    Showcase() = default;
    bool build(engine::EventDispatcher& dispatcher);
    bool buildBoard();
    void buildStrip(engine::EventDispatcher& dispatcher);
    void buildPhotos();
    void updateCounter();

    engine::Scene* scene_ = nullptr;
    std::vector<Cell> cells_;  // row-major, row 0 at the bottom
    std::vector<engine::Color3B> palette_;
    engine::Label* counter_ = nullptr;
    engine::Node* stripRow_ = nullptr;
    int usedCells_ = 0;
    int coloured_ = 0;
};

}  // namespace pixelart
