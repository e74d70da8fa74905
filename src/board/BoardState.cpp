/*
 * Holds the rules of a colouring board apart from its drawing: touches become cell changes,
 * progress is counted, panning is limited and the state is saved. create() checks a picture
 * against its colouring state and builds arrays indexed by cell from the pair. Taps and drags then
 * meet in handleCellAt, which paints, wipes or starts a brush fill, and appends what happened to
 * the caller's BoardChanges. Status changes pass through setStatus, whose revision tells the
 * saving code what is not on disk yet. beginTouch must come before the points of a new touch,
 * because a cell repeated within a touch is skipped.
 */
#include "board/BoardState.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "board/CellKey.h"
#include "board/CellWalk.h"
#include "data/GameSaveData.h"
#include "engine/base/Log.h"
#include "engine/platform/FileUtils.h"
#include "framework/utils/KZUtils.h"

namespace board {
namespace {

constexpr const char* kLogTag = "KZUtils";
// At and above this opacity a cell shows a colour; below it a tap with no number selected may start a fill.
constexpr uint8_t kShowsColourFrom = 51;
constexpr uint8_t kBrushStartsBelow = 235;
// Margins of the pan limits: the board may leave 100 units of the visible rectangle free, and 230 more above and
// below for the bars over and under it.
constexpr float kPanMargin = 100.0f;
constexpr float kBarMargin = 230.0f;
constexpr float kNoCandidate = 99999.0f;

std::string format(const char* fmt, int a, int b, int c = 0, int d = 0) {
    char text[160];
    std::snprintf(text, sizeof text, fmt, a, b, c, d);
    return text;
}

}  // namespace

// The board takes over both objects even when building fails; they are then destroyed with the
// half-built board. The reason goes to the log, and to error if the caller passed one.
std::unique_ptr<BoardState> BoardState::create(std::unique_ptr<model::PixelImage> image,
                                               std::unique_ptr<model::PixelMap> map, std::string* error,
                                               int32_t cellSize) {
    std::unique_ptr<BoardState> board(new BoardState());
    board->image_ = std::move(image);
    board->map_ = std::move(map);
    board->cellSize_ = cellSize;
    std::string why;
    if (!board->build(why)) {
        engine::logError(kLogTag, "%s: %s", __func__, why.c_str());
        if (error) {
            *error = why;
        }
        return nullptr;
    }
    return board;
}

bool BoardState::build(std::string& error) {
    if (!image_ || !map_) {
        error = "the board needs a picture and its colouring state";
        return false;
    }
    if (cellSize_ <= 0) {
        error = "the cell size must be positive";
        return false;
    }
    width_ = image_->getImageWidth();
    height_ = image_->getImageHeight();
    // Checked before the grid is allocated, so the side limit also bounds the memory and keeps y *
    // width + x in range.
    if (width_ < 1 || height_ < 1 || width_ > kMaxBoardSide || height_ > kMaxBoardSide) {
        error = format("the picture is %d x %d cells; a board holds 1 to %d cells on each side", width_, height_,
                       kMaxBoardSide);
        return false;
    }
    const size_t gridSize = static_cast<size_t>(width_) * static_cast<size_t>(height_);
    number_.assign(gridSize, 0);

    // Numbers and palette from the picture, in palette order.
    const auto sorted = image_->getSortedImageData();
    int32_t cellCount = 0;
    for (size_t k = 0; k < sorted.size(); ++k) {
        // Numbers start at 1 so that 0 in number_ can mean that the picture has no cell there. The
        // palette and the pen counters are indexed by number - 1.
        const int32_t number = static_cast<int32_t>(k) + 1;
        palette_.push_back(sorted[k]->getColor());
        penCellCounts_.push_back(static_cast<int32_t>(sorted[k]->getSize()));
        penColoredCounts_.push_back(0);
        for (const model::CellPos& pos : sorted[k]->getPixelList()) {
            if (pos.x < 0 || pos.y < 0 || pos.x >= width_ || pos.y >= height_) {
                error =
                    format("the picture lists cell (%d,%d) outside its %d x %d grid", pos.x, pos.y, width_, height_);
                return false;
            }
            int32_t& slot = number_[static_cast<size_t>(pos.y * width_ + pos.x)];
            if (slot != 0) {
                error = format("the picture lists cell (%d,%d) twice", pos.x, pos.y);
                return false;
            }
            slot = number;
            ++cellCount;
        }
    }
    if (cellCount == 0) {
        error = "the picture has no cells";
        return false;
    }

    // The colouring state must describe exactly these cells.
    if (map_->getImageWidth() != width_ || map_->getImageHeight() != height_) {
        error = format("the colouring state is for a %d x %d grid but the picture is %d x %d", map_->getImageWidth(),
                       map_->getImageHeight(), width_, height_);
        return false;
    }
    // Equal counts, together with the loop below finding each state cell in the picture, show that
    // both describe the same set of cells; neither check would be enough alone.
    if (map_->getPixelCount() != cellCount) {
        error = format("the colouring state has %d cells but the picture %d", map_->getPixelCount(), cellCount);
        return false;
    }
    opacity_.assign(gridSize, kOpacityEmpty);
    userTag_.assign(gridSize, 0);
    mark_.assign(gridSize, 0);
    const int32_t paletteSize = getPaletteSize();
    for (const auto& [pos, info] : map_->getPixelStatusMap()) {
        const CellIndex cell = cellIndexAt(pos.x, pos.y);
        if (cell < 0) {
            error = format("the colouring state has cell (%d,%d), which the picture does not have", pos.x, pos.y);
            return false;
        }
        const int32_t number = getNumber(cell);
        if (info.number != number) {
            error = format("cell (%d,%d) has number %d in the colouring state but %d in the picture", pos.x, pos.y,
                           info.number, number);
            return false;
        }
        if (info.color != palette_[static_cast<size_t>(number - 1)]) {
            error = format("cell (%d,%d) has another colour in the colouring state than in the picture", pos.x, pos.y);
            return false;
        }
        if (info.status < 0 || info.status > paletteSize) {
            error = format("cell (%d,%d) holds the number %d, which the palette of %d colours does not have", pos.x,
                           pos.y, info.status, paletteSize);
            return false;
        }
        const size_t i = static_cast<size_t>(cell);
        if (info.status == 0) {
            opacity_[i] = kOpacityEmpty;
        } else if (info.status == number) {
            opacity_[i] = kOpacityRight;
            // The tag stops a brush fill from spreading into this cell. Cells that are right at
            // load get it here, and filled cells get it in brushBlockByWorldPos; painting with a
            // pen does not set it.
            userTag_[i] = 1;
            ++penColoredCounts_[static_cast<size_t>(number - 1)];
        } else {
            opacity_[i] = kOpacityWrong;
        }
    }

    // The cells of each number in key order (x, then y): a counting sort over the grid walked by columns.
    numberStart_.assign(static_cast<size_t>(paletteSize) + 1, 0);
    for (int32_t n = 0; n < paletteSize; ++n) {
        numberStart_[static_cast<size_t>(n) + 1] = numberStart_[static_cast<size_t>(n)] + penCellCounts_[n];
    }
    keyOrderCells_.assign(static_cast<size_t>(cellCount), 0);
    // The next free position of each number, {0, 3} in that example. It is a copy because the loop
    // moves it on, while numberStart_ must keep the starts.
    std::vector<int32_t> fill(numberStart_.begin(), numberStart_.end() - 1);
    for (int32_t x = 0; x < width_; ++x) {
        for (int32_t y = 0; y < height_; ++y) {
            const CellIndex cell = y * width_ + x;
            const int32_t number = number_[static_cast<size_t>(cell)];
            if (number > 0) {
                keyOrderCells_[static_cast<size_t>(fill[static_cast<size_t>(number - 1)]++)] = cell;
            }
        }
    }
    // A picture that is loaded already finished counts as reported, so opening it does not
    // announce completion again.
    completionReported_ = map_->isAllTinteled();
    return true;
}

// Returns the lowest number that still lacks cells, which may lie before the one just finished, or
// 0 when all are complete.
int32_t BoardState::firstUnfinishedNumber() const {
    for (size_t k = 0; k < penCellCounts_.size(); ++k) {
        if (penColoredCounts_[k] < penCellCounts_[k]) {
            return static_cast<int32_t>(k) + 1;
        }
    }
    return 0;
}

bool BoardState::gridCellOf(engine::Vec2 boardPoint, int32_t& x, int32_t& y) const {
    // The same arithmetic as the drag walk, so a drag point and the walk agree on its cell.
    const double fx = std::floor(boardPoint.x / static_cast<double>(cellSize_));
    const double fy = std::floor(boardPoint.y / static_cast<double>(cellSize_));
    // Compared as floating point first, so that far-away (or NaN) points never reach an integer conversion.
    if (!(fx >= 0.0 && fy >= 0.0 && fx < width_ && fy < height_)) {
        return false;
    }
    x = static_cast<int32_t>(fx);
    y = static_cast<int32_t>(fy);
    return true;
}

CellIndex BoardState::cellIndexAtPoint(engine::Vec2 boardPoint) const {
    int32_t x = 0;
    int32_t y = 0;
    return gridCellOf(boardPoint, x, y) ? cellIndexAt(x, y) : -1;
}

int32_t BoardState::getStatus(CellIndex cell) const {
    const model::PixelInfo* info = map_->getPixelStatusMap().get(getCellPos(cell));
    return info ? info->status : 0;
}

// The colour belongs to the number painted on the cell, not to the cell's own number, so a wrongly
// painted cell shows the wrong colour. An uncoloured cell gives a default Tintel.
model::Tintel BoardState::getShownColor(CellIndex cell) const {
    const int32_t status = getStatus(cell);
    return status > 0 ? palette_[static_cast<size_t>(status - 1)] : model::Tintel{};
}

// The span points into keyOrderCells_, which is filled while the board is built, so it must not
// outlive the board. A number outside the palette gives an empty span.
std::span<const CellIndex> BoardState::cellsOfNumber(int32_t number) const {
    if (number < 1 || number > getPaletteSize()) {
        return {};
    }
    const auto first = static_cast<size_t>(numberStart_[static_cast<size_t>(number - 1)]);
    const auto last = static_cast<size_t>(numberStart_[static_cast<size_t>(number)]);
    return std::span<const CellIndex>(keyOrderCells_.data() + first, last - first);
}

// --- selection and brush -----------------------------------------------------------------------------------------

void BoardState::updateTutorialLayerByPenIndex(int32_t number, BoardChanges& out) {
    if (!ENGINE_CHECK(number >= 0 && number <= getPaletteSize(), "select 0 or a number of the palette")) {
        return;
    }
    // Picking a number leaves brush mode, even if that number is selected already, which is why
    // this comes before the early return.
    if (number != 0) {
        brushMode_ = false;
    }
    if (number == selectedNumber_) {
        return;
    }
    // Only the first change since clear() records the old selection. Going from 2 to 3 and then to
    // 5 in one batch reports 2 as previous and 5 as selected, so the view removes the highlight it
    // really shows.
    if (!out.selectionChanged) {
        out.selectionChanged = true;
        out.previousSelected = selectedNumber_;
    }
    selectedNumber_ = number;
    out.selected = number;
}

void BoardState::setColorBrushEnabled(bool hasBrushButton, BoardChanges& out) {
    brushMode_ = true;
    hasBrushButton_ = hasBrushButton;
    updateTutorialLayerByPenIndex(0, out);
}

// --- touches -----------------------------------------------------------------------------------------------------

void BoardState::beginTouch() {
    // Forgetting the last cell lets a new touch act on the cell where the previous one ended, for
    // example to wipe a wrong number just painted. Forgetting the drag point keeps two separate
    // touches from being joined by a line.
    lastCell_ = kNone;
    hasDragPoint_ = false;
}

void BoardState::onDragStarted() {
    if (!isBrushOn()) {
        data::GameSaveData* saves = data::GameSaveData::getInstance();
        saves->setDragColoringCount(saves->getDragColoringCount() + 1);
    }
}

void BoardState::countClick() {
    data::GameSaveData* saves = data::GameSaveData::getInstance();
    saves->setClickColoringCount(saves->getClickColoringCount() + 1);
}

bool BoardState::coloringBlockByWorldPos(engine::Vec2 boardPoint, bool fromDrag, BoardChanges& out) {
    int32_t x = 0;
    int32_t y = 0;
    const bool inside = gridCellOf(boardPoint, x, y);
    // When the point is outside, x and y are still 0; the outside flag keeps them from being taken
    // for cell (0,0).
    const bool handled = handleCellAt(x, y, !inside, fromDrag, out);
    if (!fromDrag && handled && !isBrushOn()) {
        countClick();
    }
    return handled;
}

bool BoardState::dragColoringTo(engine::Vec2 boardPoint, BoardChanges& out) {
    bool handled = false;
    if (hasDragPoint_) {
        walk_.clear();
        cellsOnSegment(dragPoint_, boardPoint, static_cast<float>(cellSize_), width_, height_, walk_);
        for (const model::CellPos& pos : walk_) {
            // The call has to stand before the ||. The other way round, the first handled cell
            // would short-circuit the rest and leave the remaining cells of the segment unpainted.
            handled = handleCellAt(pos.x, pos.y, false, true, out) || handled;
        }
    }
    // The end point itself: the last cell of the walk again (skipped), or the outside when the path left the grid.
    handled = coloringBlockByWorldPos(boardPoint, true, out) || handled;
    dragPoint_ = boardPoint;
    hasDragPoint_ = true;
    return handled;
}

// Applies one touch point to one cell and returns whether it changed anything. Taps, drag points
// and the cells walked between them all come through here, so they share one memory of the last
// cell.
bool BoardState::handleCellAt(int32_t x, int32_t y, bool outside, bool fromDrag, BoardChanges& out) {
    const int64_t key = outside ? kOutside : static_cast<int64_t>(y) * width_ + x;
    if (key == lastCell_) {
        return false;
    }
    // Remembered before any test, so cells without effect count as visited too. A finger resting
    // on a cell therefore does not paint and wipe it by turns, while leaving the grid stores
    // kOutside and makes the same cell count again on return.
    lastCell_ = key;
    const CellIndex cell = outside ? -1 : cellIndexAt(x, y);
    if (cell < 0) {
        return false;
    }
    const size_t i = static_cast<size_t>(cell);
    const int32_t number = number_[i];
    if (selectedNumber_ > 0) {
        // Copied because addColorSetpByIndex may move the selection to another number when this
        // cell finishes the current one. The remaining cells of the same drag are then painted
        // with the new number.
        const int32_t selected = selectedNumber_;
        const uint8_t opacity = opacity_[i];
        // A cell with its right number is final: no later touch repaints or wipes it.
        if (opacity >= kOpacityRight) {
            return false;
        }
        if (number != selected) {
            // A wrong cell stands at opacity 76, above the limit of 51, so the touch takes the
            // colour off; an empty one at 0 gets the wrong colour. Neither case touches the pen
            // counters, which count right cells only.
            if (opacity >= kShowsColourFrom) {
                opacity_[i] = kOpacityEmpty;
                setStatus(cell, 0);
                out.cells.push_back({cell, {x, y}, CellChangeKind::Wiped});
            } else {
                opacity_[i] = kOpacityWrong;
                setStatus(cell, selected);
                out.cells.push_back({cell, {x, y}, CellChangeKind::PaintedWrong});
            }
            return true;
        }
        opacity_[i] = kOpacityRight;
        // The status must be stored before the progress is counted, because addColorSetpByIndex
        // asks the map whether the whole picture is coloured.
        setStatus(cell, selected);
        out.cells.push_back({cell, {x, y}, CellChangeKind::PaintedRight});
        addColorSetpByIndex(selected, false, true, out);
        return true;
    }
    if (!fromDrag && opacity_[i] < kBrushStartsBelow) {
        return brushBlockByWorldPos(cell, out);
    }
    return false;
}

// Raising the revision with each status is what makes hasUnsavedChanges() notice it; writing to
// the map directly would leave the change out of autosaving.
void BoardState::setStatus(CellIndex cell, int32_t status) {
    map_->setTintelStatus(getCellPos(cell), status);
    ++revision_;
}

// Fills the connected area of the start cell's number, breadth first, one ring of neighbours per
// wave. State and counters are final on return; the waves only tell the view when to show each
// cell. isFilling_ stays set, so another fill is refused until it is cleared.
bool BoardState::brushBlockByWorldPos(CellIndex start, BoardChanges& out) {
    if (!isBrushOn() || isFilling_ || start < 0 || start >= width_ * height_ || getNumber(start) <= 0) {
        return false;
    }
    isFilling_ = true;
    const int32_t number = getNumber(start);
    out.fill.number = number;
    out.fill.waves.clear();
    std::vector<CellIndex> wave{start};
    std::vector<CellIndex> next;
    // Orders by x, then y, since within a column the larger index is the higher row. With a width
    // of 10, cell (0,1) is index 10 yet comes before (1,0), index 1.
    const auto keyLess = [this](CellIndex a, CellIndex b) {
        const int32_t ax = a % width_;
        const int32_t bx = b % width_;
        return ax != bx ? ax < bx : a < b;
    };
    while (!wave.empty()) {
        next.clear();
        for (const CellIndex cell : wave) {
            const size_t i = static_cast<size_t>(cell);
            userTag_[i] = 1;
            // Cells painted right with a pen carry no tag, so the fill passes through them and
            // they appear in a wave. This test keeps them from being counted a second time.
            if (opacity_[i] < kOpacityRight) {
                opacity_[i] = kOpacityRight;
                setStatus(cell, number);
                addColorSetpByIndex(number, true, true, out);
            }
            const int32_t x = cell % width_;
            const int32_t y = cell / width_;
            // Up, down, left, right; a step below 0 stays at 0, which is the cell itself and already tagged.
            const model::CellPos around[4] = {{x, y + 1}, {x, std::max(0, y - 1)}, {std::max(0, x - 1), y}, {x + 1, y}};
            for (const model::CellPos& pos : around) {
                const CellIndex near = cellIndexAt(pos.x, pos.y);
                if (near < 0) {
                    continue;
                }
                const size_t j = static_cast<size_t>(near);
                // The mark stops two cells of a wave from queuing the same neighbour: from (0,0),
                // both (0,1) and (1,0) reach (1,1). It is cleared after each wave, because the tag
                // takes over once the next wave is processed.
                if (userTag_[j] == 0 && number_[j] == number && mark_[j] == 0) {
                    mark_[j] = 1;
                    next.push_back(near);
                }
            }
        }
        for (const CellIndex cell : next) {
            mark_[static_cast<size_t>(cell)] = 0;
        }
        std::sort(next.begin(), next.end(), keyLess);
        out.fill.waves.push_back(std::move(wave));
        // next receives the moved-from vector, which is cleared at the top of the loop before it
        // is used again.
        wave.swap(next);
    }
    // A tap gets here with no number selected, but a direct call may still have one, and the view
    // must then drop its highlight.
    if (selectedNumber_ != 0) {
        if (!out.selectionChanged) {
            out.selectionChanged = true;
            out.previousSelected = selectedNumber_;
        }
        selectedNumber_ = 0;
        out.selected = 0;
    }
    data::GameSaveData* saves = data::GameSaveData::getInstance();
    saves->setUseColorBrushCount(saves->getUseColorBrushCount() + 1);
    return true;
}

// Moves a number's count by one and reports when its done mark changes. Brush fills pass
// noAdvance, so finishing a number that way selects no other pen.
void BoardState::addColorSetpByIndex(int32_t number, bool noAdvance, bool added, BoardChanges& out) {
    if (!ENGINE_CHECK(number >= 1 && number <= getPaletteSize(), "progress needs a number of the palette")) {
        return;
    }
    const size_t k = static_cast<size_t>(number - 1);
    const int32_t before = penColoredCounts_[k];
    const int32_t count = added ? before + 1 : before - 1;
    penColoredCounts_[k] = count;
    const int32_t total = penCellCounts_[k];
    if (before == total && count < before) {
        out.pens.push_back({number, false});
    } else if (count == total) {
        out.pens.push_back({number, true});
        if (!noAdvance) {
            // The count was updated above, so the finished number is no longer a candidate. If
            // number 3 is done and number 1 is not, the selection goes to 1 and jumpedToPen to
            // strip item 0.
            const int32_t next = firstUnfinishedNumber();
            if (next > 0) {
                out.jumpedToPen = next - 1;
                updateTutorialLayerByPenIndex(next, out);
            }
        }
    }
    if (map_->isAllTinteled() && !completionReported_) {
        completionReported_ = true;
        out.completed = true;
    }
}

void BoardState::saveColorStateByPos(int32_t x, int32_t y, int32_t status) {
    const CellIndex cell = cellIndexAt(x, y);
    if (ENGINE_CHECK(cell >= 0, "only cells of the picture hold a colour")) {
        setStatus(cell, status);
    }
}

// --- search and pan limits ---------------------------------------------------------------------------------------

engine::Vec2 BoardState::findOneBlock(engine::Vec2 worldPoint, const BoardPlacement& placement) const {
    if (selectedNumber_ == 0) {
        return {0.0f, 0.0f};
    }
    float best = kNoCandidate;
    bool found = false;
    engine::Vec2 bestPos;
    const float size = static_cast<float>(cellSize_);
    for (const CellIndex cell : cellsOfNumber(selectedNumber_)) {
        if (opacity_[static_cast<size_t>(cell)] >= kOpacityRight) {
            continue;
        }
        const model::CellPos pos = getCellPos(cell);
        const engine::Vec2 world =
            placement.toWorld({static_cast<float>(pos.x) * size, static_cast<float>(pos.y) * size});
        const float distance = world.distance(worldPoint);
        // Among equal distances the last in key order wins.
        if (distance <= best) {
            best = distance;
            bestPos = world;
            found = true;
        }
    }
    return found ? worldPoint - bestPos : worldPoint;
}

// The names tell which way the board would move. With a visible rectangle from x 0 to 750, moving
// left ends once the board's right edge is at 650 or less.
bool BoardState::cannotMoveLeft(const BoardPlacement& placement, const engine::Rect& visible) const {
    return placement.toWorld(rightBottomCorner()).x <= visible.getMaxX() - kPanMargin;
}

bool BoardState::cannotMoveRight(const BoardPlacement& placement, const engine::Rect& visible) const {
    return placement.toWorld(leftBottomCorner()).x >= visible.getMinX() + kPanMargin;
}

// The vertical limits add the bar margin: with the visible bottom at 0, moving up ends once the
// board's lower edge reaches 330.
bool BoardState::cannotMoveUp(const BoardPlacement& placement, const engine::Rect& visible) const {
    return placement.toWorld(leftBottomCorner()).y >= visible.getMinY() + kPanMargin + kBarMargin;
}

bool BoardState::cannotMoveDown(const BoardPlacement& placement, const engine::Rect& visible) const {
    return placement.toWorld(leftTopCorner()).y <= visible.getMaxY() - kPanMargin - kBarMargin;
}

// True when the board's whole width lies within the visible rectangle. The 100 unit margin plays
// no part here; cannotMoveY likewise leaves out only the bars.
bool BoardState::cannotMoveX(const BoardPlacement& placement, const engine::Rect& visible) const {
    return placement.toWorld(rightBottomCorner()).x <= visible.getMaxX() &&
           placement.toWorld(leftBottomCorner()).x >= visible.getMinX();
}

bool BoardState::cannotMoveY(const BoardPlacement& placement, const engine::Rect& visible) const {
    return placement.toWorld(leftTopCorner()).y <= visible.getMaxY() - kBarMargin &&
           placement.toWorld(leftBottomCorner()).y >= visible.getMinY() + kBarMargin;
}

// --- saving ------------------------------------------------------------------------------------------------------

std::string BoardState::colorStatePath(const std::string& name) {
    if (!framework::KZUtils::isSafeRelativePath(name)) {
        return "";
    }
    return engine::FileUtils::getInstance()->getWritablePath() + "pictureData/" + name + ".qm2";
}

bool BoardState::saveColorStateToFile(const std::string& name, const std::string& listKey) {
    return writeColorState(name, listKey, nullptr);
}

bool BoardState::autosaveColorState(const std::string& name, const std::string& listKey, std::string* why) {
    std::string reason;
    // A null pointer would select the logging mode of writeColorState, so a local string stands in
    // when the caller does not want the reason.
    return writeColorState(name, listKey, why ? why : &reason);
}

bool BoardState::writeColorState(const std::string& name, const std::string& listKey, std::string* quietWhy) {
    const bool quiet = quietWhy != nullptr;
    const std::string path = colorStatePath(name);
    if (path.empty()) {
        if (quiet) {
            *quietWhy = "not a picture name: " + name;
        } else {
            engine::logError(kLogTag, "%s: %s", __func__, ("not a picture name: " + name).c_str());
        }
        return false;
    }
    engine::FileUtils::createDirectory(path.substr(0, path.rfind('/')));
    // Taken before the write, so the saved revision never covers a change that the written text
    // might not hold.
    const uint64_t revision = revision_;
    // The file first: a picture is only listed or marked done once its colouring is on disk.
    bool written = false;
    if (quiet) {
        const std::string text = model::PixelMap::serialize(*map_);
        engine::WriteOptions options;
        options.logFailure = false;
        written = engine::FileUtils::writeFilesTogether({{path, text}}, quietWhy, options);
    } else {
        written = model::PixelMap::serializeToFile(*map_, path);
    }
    if (!written) {
        return false;
    }
    savedRevision_ = revision;
    data::GameSaveData* saves = data::GameSaveData::getInstance();
    const bool done = map_->isAllTinteled();
    // A quiet save runs every few seconds during play, so it touches the save data only where
    // something differs. An explicit save sets the mark every time.
    if (!quiet || saves->getWorkDoneForKey(name) != done) {
        saves->setWorkDoneForKey(name, done);
    }
    // A picture without any colour is not listed as started, except in the imports list, where it
    // belongs from the beginning.
    if (map_->isAllPixelNotColored() && listKey != data::GameSaveData::kImportsName) {
        return true;
    }
    // An autosave adds a missing name but leaves a listed one where it is; an explicit save calls
    // for the front place each time.
    if (!quiet || !saves->isNameInList(listKey, name)) {
        saves->putNameFirstInList(listKey, name);
    }
    return true;
}

}  // namespace board
