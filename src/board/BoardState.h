#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "board/BoardChanges.h"
#include "engine/base/Geometry.h"
#include "model/PixelImage.h"
#include "model/PixelMap.h"

namespace board {

/// Where the board sits in the world: world = origin + scale x board point (the game layer pans and zooms the
/// board and never rotates it).
struct BoardPlacement {
    engine::Vec2 origin;
    float scale = 1.0f;

    engine::Vec2 toWorld(engine::Vec2 p) const { return {origin.x + p.x * scale, origin.y + p.y * scale}; }
};

/// The colouring board without its drawing: per cell of the picture its palette number, shown opacity and brush tag
/// in flat arrays over the grid, the selected number, per-number progress, and the colouring rules for taps, drags
/// and the brush. Each operation reports what changed in a BoardChanges, so the board node only mirrors it into
/// sprites and effects. Owns the picture and its colouring state. Main thread only.
///
/// Points are in the board's own units: cell (x, y) covers [x, x + 1) x [y, y + 1) times the cell size, y up.
class BoardState {
public:
    static constexpr int32_t kCellSize = 128;
    static constexpr uint8_t kOpacityEmpty = 0;
    static constexpr uint8_t kOpacityWrong = 76;
    static constexpr uint8_t kOpacityRight = 255;

    /// A board of the picture and its colouring state, or null (with the reason in *error and an error line) when
    /// the picture is larger than 100 x 100 cells, has no cells, lists a cell twice or outside its grid, or when the
    /// colouring state does not match it (grid size, cells, numbers, colours, or a painted number the palette does
    /// not have). Nothing is written either way.
    static std::unique_ptr<BoardState> create(std::unique_ptr<model::PixelImage> image,
                                              std::unique_ptr<model::PixelMap> map, std::string* error = nullptr,
                                              int32_t cellSize = kCellSize);

    // --- the picture ---------------------------------------------------------------------------------------------
    int32_t getWidth() const { return width_; }
    int32_t getHeight() const { return height_; }
    int32_t getCellSize() const { return cellSize_; }
    const model::PixelImage& getImage() const { return *image_; }
    const model::PixelMap& getMap() const { return *map_; }
    /// Colour of palette number k at k - 1.
    const std::vector<model::Tintel>& getPalette() const { return palette_; }
    int32_t getPaletteSize() const { return static_cast<int32_t>(palette_.size()); }
    /// Cells of number k at k - 1, and the correctly coloured ones among them.
    const std::vector<int32_t>& getPenCellCounts() const { return penCellCounts_; }
    const std::vector<int32_t>& getPenColoredCounts() const { return penColoredCounts_; }
    /// The first number (in strip order) that is not finished, 0 when all are.
    int32_t firstUnfinishedNumber() const;

    // --- cells ---------------------------------------------------------------------------------------------------
    /// The cell at the grid position, or -1 when it is outside the grid or a transparent block.
    CellIndex cellIndexAt(int32_t x, int32_t y) const {
        if (x < 0 || y < 0 || x >= width_ || y >= height_) {
            return -1;
        }
        const CellIndex i = y * width_ + x;
        return number_[static_cast<size_t>(i)] > 0 ? i : -1;
    }
    /// The cell under a point in board units, or -1.
    CellIndex cellIndexAtPoint(engine::Vec2 boardPoint) const;
    model::CellPos getCellPos(CellIndex cell) const { return {cell % width_, cell / width_}; }
    /// Palette number of the cell (0 for an index without a cell).
    int32_t getNumber(CellIndex cell) const { return number_[static_cast<size_t>(cell)]; }
    /// The number painted into the cell (0 nothing).
    int32_t getStatus(CellIndex cell) const;
    /// 0 nothing shown, 76 a wrong number shown, 255 coloured.
    uint8_t getOpacity(CellIndex cell) const { return opacity_[static_cast<size_t>(cell)]; }
    /// 1 for a cell coloured at load time or reached by a brush fill: such cells neither join nor carry a fill.
    uint8_t getUserTag(CellIndex cell) const { return userTag_[static_cast<size_t>(cell)]; }
    /// The colour the cell shows while its opacity is above 0 (the colour of its painted number).
    model::Tintel getShownColor(CellIndex cell) const;
    /// The cells of a number in cell-key order (x, then y); they are what its highlight and its number tiles show.
    std::span<const CellIndex> cellsOfNumber(int32_t number) const;

    // --- selection and brush -------------------------------------------------------------------------------------
    int32_t getSelectedNumber() const { return selectedNumber_; }
    /// Selects a palette number (0 none); any number but 0 also switches the brush off.
    void updateTutorialLayerByPenIndex(int32_t number, BoardChanges& out);
    /// Switches the brush on (it fills only with a brush button) and selects no number.
    void setColorBrushEnabled(bool hasBrushButton, BoardChanges& out);
    bool getBrushMode() const { return brushMode_; }
    /// The brush is on and has its button.
    bool isBrushOn() const { return brushMode_ && hasBrushButton_; }
    /// A fill is being drawn; touches are refused until finishFill().
    bool isFilling() const { return isFilling_; }
    void finishFill() { isFilling_ = false; }

    // --- touches -------------------------------------------------------------------------------------------------
    /// A new touch: no cell handled yet, no drag path.
    void beginTouch();
    /// The touch has become a colouring drag (counts it when the brush is off).
    void onDragStarted();
    /// The next drag point starts a new path (the view skipped a move, e.g. during a pinch).
    void breakDragPath() { hasDragPoint_ = false; }
    /// Colours the cell under the point: with a number selected by the right/wrong/wipe rules, with none a tap
    /// starts a brush fill. The cell last handled in this touch is skipped. Returns whether a cell was handled.
    bool coloringBlockByWorldPos(engine::Vec2 boardPoint, bool fromDrag, BoardChanges& out);
    /// A held drag moved to the point: every cell on the straight path from the previous drag point is handled in
    /// path order as coloringBlockByWorldPos(…, true) would, so no cell is skipped between two frames' points.
    bool dragColoringTo(engine::Vec2 boardPoint, BoardChanges& out);
    /// Brush fill from the cell over its connected region of the same number, in waves (see BrushFill).
    bool brushBlockByWorldPos(CellIndex start, BoardChanges& out);
    /// Progress of a number after one of its cells was coloured (added) or lost its colour.
    void addColorSetpByIndex(int32_t number, bool noAdvance, bool added, BoardChanges& out);
    /// Stores a painted number in the colouring state only (the shown state is the caller's business).
    void saveColorStateByPos(int32_t x, int32_t y, int32_t status);

    // --- search and pan limits -----------------------------------------------------------------------------------
    /// The offset from the nearest unfinished cell of the selected number (its bottom-left corner in the world) to
    /// the point: (0, 0) without a selection, the point itself when no such cell is left.
    engine::Vec2 findOneBlock(engine::Vec2 worldPoint, const BoardPlacement& placement) const;
    bool cannotMoveLeft(const BoardPlacement& placement, const engine::Rect& visible) const;
    bool cannotMoveRight(const BoardPlacement& placement, const engine::Rect& visible) const;
    bool cannotMoveUp(const BoardPlacement& placement, const engine::Rect& visible) const;
    bool cannotMoveDown(const BoardPlacement& placement, const engine::Rect& visible) const;
    bool cannotMoveX(const BoardPlacement& placement, const engine::Rect& visible) const;
    bool cannotMoveY(const BoardPlacement& placement, const engine::Rect& visible) const;
    /// Corner nodes in board units, and the board's content size (W + 256, H + 512).
    engine::Vec2 leftBottomCorner() const { return {-128.0f, -256.0f}; }
    engine::Vec2 leftTopCorner() const { return {-128.0f, boardHeight() + 256.0f}; }
    engine::Vec2 rightBottomCorner() const { return {boardWidth() + 128.0f, -256.0f}; }
    engine::Vec2 rightTopCorner() const { return {boardWidth() + 128.0f, boardHeight() + 256.0f}; }
    engine::Size getContentSize() const { return {boardWidth() + 256.0f, boardHeight() + 512.0f}; }

    // --- saving --------------------------------------------------------------------------------------------------
    /// Writes the colouring state to the writable folder + "pictureData/<name>.qm2", then records the picture as
    /// done or not and, when a cell is coloured or the list is "importsName", puts the name first in the list under
    /// listKey. False (with an error line, lists untouched) when the name is not a safe relative path or the file
    /// cannot be written.
    bool saveColorStateToFile(const std::string& name, const std::string& listKey);
    /// The same without log lines (the reason of a failure goes to *why) and with the settings written only when
    /// they change; for the autosave.
    bool autosaveColorState(const std::string& name, const std::string& listKey, std::string* why = nullptr);
    /// The colouring-state file of a name, or "" for a name that is not a safe relative path.
    static std::string colorStatePath(const std::string& name);
    /// Goes up with every change of the colouring state; getSavedRevision() is the revision last written.
    uint64_t getRevision() const { return revision_; }
    uint64_t getSavedRevision() const { return savedRevision_; }

private:
    BoardState() = default;

    float boardWidth() const { return static_cast<float>(cellSize_) * static_cast<float>(width_); }
    float boardHeight() const { return static_cast<float>(cellSize_) * static_cast<float>(height_); }
    bool build(std::string& error);
    // The grid position under a board point; false when it lies outside the grid.
    bool gridCellOf(engine::Vec2 boardPoint, int32_t& x, int32_t& y) const;
    // Handles one grid position (possibly outside the grid) of a tap or drag.
    bool handleCellAt(int32_t x, int32_t y, bool outside, bool fromDrag, BoardChanges& out);
    void setStatus(CellIndex cell, int32_t status);
    void countClick();
    // Quiet (no log lines, the reason of a failure in *quietWhy) when quietWhy is not null.
    bool writeColorState(const std::string& name, const std::string& listKey, std::string* quietWhy);

    std::unique_ptr<model::PixelImage> image_;
    std::unique_ptr<model::PixelMap> map_;
    int32_t width_ = 0;
    int32_t height_ = 0;
    int32_t cellSize_ = kCellSize;

    // Per grid position (y * width + x).
    std::vector<int32_t> number_;  // 0 = no cell
    std::vector<uint8_t> opacity_;
    std::vector<uint8_t> userTag_;
    std::vector<uint8_t> mark_;  // scratch of the brush fill, all 0 between fills

    std::vector<model::Tintel> palette_;
    std::vector<int32_t> penCellCounts_;
    std::vector<int32_t> penColoredCounts_;
    std::vector<int32_t> numberStart_;  // cells of number k are keyOrderCells_[numberStart_[k - 1], numberStart_[k])
    std::vector<CellIndex> keyOrderCells_;

    int32_t selectedNumber_ = 0;
    bool brushMode_ = false;
    bool hasBrushButton_ = false;
    bool isFilling_ = false;
    bool completionReported_ = false;

    // The cell last handled in this touch: a grid index, kOutside for any position outside the grid, or kNone.
    static constexpr int64_t kNone = -1;
    static constexpr int64_t kOutside = -2;
    int64_t lastCell_ = kNone;
    bool hasDragPoint_ = false;
    engine::Vec2 dragPoint_;
    std::vector<model::CellPos> walk_;  // scratch of the drag walk

    uint64_t revision_ = 0;
    uint64_t savedRevision_ = 0;
};

}  // namespace board
