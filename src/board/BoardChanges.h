#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "model/Tintel.h"

namespace board {

/// A cell of the board: y * width + x, so increasing indices walk the rows from the bottom, left to right.
using CellIndex = int32_t;

/// What happened to one cell under the finger.
enum class CellChangeKind : uint8_t {
    Wiped,         ///< a wrong number was taken off: opacity 0, status 0
    PaintedWrong,  ///< a wrong number was painted: opacity 76 in that number's colour (the device vibrates)
    PaintedRight,  ///< the cell's own number: opacity 255 (the colour particles burst)
};

struct CellChange {
    CellIndex cell = -1;
    model::CellPos pos;
    CellChangeKind kind = CellChangeKind::Wiped;
};

/// A pen of the strip changed its done mark.
struct PenChange {
    int32_t number = 0;
    bool finished = false;  ///< true: "complete" shown and the 50-particle burst; false: a finished number lost a cell
};

/// A brush fill as waves: every cell of wave i turns to opacity 255 in the number's colour after i x kWaveDelay
/// seconds, and touches are refused until duration() has passed (then the view calls BoardState::finishFill()).
/// The colouring state and the counters have changed already.
struct BrushFill {
    static constexpr float kWaveDelay = 0.02f;

    int32_t number = 0;  ///< 0: no fill
    std::vector<std::vector<CellIndex>> waves;

    float delayOfWave(size_t wave) const { return static_cast<float>(wave) * kWaveDelay; }
    float duration() const { return static_cast<float>(waves.size()) * kWaveDelay; }
    size_t cellCount() const {
        size_t n = 0;
        for (const auto& wave : waves) {
            n += wave.size();
        }
        return n;
    }
};

/// Everything one or more board operations changed, for the view to update sprites and play effects. Operations
/// append to it; clear() it (or keep appending over a frame) as the caller likes.
struct BoardChanges {
    std::vector<CellChange> cells;
    std::vector<PenChange> pens;
    /// The selected number changed: the highlight of previousSelected (when not 0) goes and the one of selected
    /// (when not 0) shows. previousSelected is the selection before the first change since clear().
    bool selectionChanged = false;
    int32_t previousSelected = 0;
    int32_t selected = 0;
    /// The strip item (number - 1) the progress jumped to after a number was finished: the selected-pen callback
    /// gets it, its "cell_shadow" shows and the strip scrolls to it. -1: no jump.
    int32_t jumpedToPen = -1;
    /// The last brush fill started.
    BrushFill fill;
    /// Every cell of the picture is coloured now (reported once per board).
    bool completed = false;

    void clear() {
        cells.clear();
        pens.clear();
        selectionChanged = false;
        previousSelected = 0;
        selected = 0;
        jumpedToPen = -1;
        fill.number = 0;
        fill.waves.clear();
        completed = false;
    }
};

}  // namespace board
