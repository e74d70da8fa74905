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
class Touch;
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
/// it, pinch to zoom), a title, a clipped strip of palette swatches that scrolls by itself and by dragging, and the
/// photo drawn as it is and with the grey program.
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
    /// Colours the cell under the design point (world space); false when there is none or it is coloured already.
    bool colourCellAt(const engine::Vec2& worldPoint);
    const Cell* cellAt(int column, int row) const;
    int getColouredCount() const { return coloured_; }
    int getPaletteSize() const { return static_cast<int>(palette_.size()); }
    engine::Node* getStripRow() const { return stripRow_; }
    /// The board's zoom (1 at the start) and offset: a board point b shows at offset + zoom x b. Kept by the
    /// showcase, so they can be read after the scene is gone.
    float getZoom() const { return zoom_; }
    engine::Vec2 getBoardOffset() const { return offset_; }
    /// Where the board's cells sit unzoomed, design points.
    static engine::Rect boardArea();

private:
    Showcase() = default;
    bool build(engine::EventDispatcher& dispatcher);
    bool buildBoard();
    void buildStrip(engine::EventDispatcher& dispatcher);
    void buildPhotos();
    void updateCounter();
    void startPinch();
    void updatePinch();

    engine::Scene* scene_ = nullptr;
    std::vector<Cell> cells_;  // row-major, row 0 at the bottom
    std::vector<engine::Color3B> palette_;
    engine::Label* counter_ = nullptr;
    engine::Node* stripRow_ = nullptr;
    engine::Node* board_ = nullptr;
    engine::Node* boardClip_ = nullptr;    // the board's clip, at the scene's origin: touches are hit-tested on it
    std::vector<engine::Touch*> fingers_;  // on the board, in the order they came down
    bool pinched_ = false;
    bool dragged_ = false;
    float pinchStartDistance_ = 1.0f;
    float pinchStartScale_ = 1.0f;
    engine::Vec2 pinchStartPosition_;
    engine::Vec2 pinchCentre_;
    float zoom_ = 1.0f;
    engine::Vec2 offset_;
    int usedCells_ = 0;
    int coloured_ = 0;
};

}  // namespace pixelart
