#pragma once

#include <vector>

#include "engine/base/Geometry.h"
#include "model/Tintel.h"

namespace board {

/// Appends to out, in path order, every cell of a width x height grid of square cells (cellSize units, cell (0, 0)
/// at the origin) that the straight segment from `from` to `to` passes through. The part of the segment outside
/// the grid adds nothing. Where the segment crosses exactly through a cell corner the cell beside it in x comes
/// first, so consecutive cells always share an edge.
void cellsOnSegment(engine::Vec2 from, engine::Vec2 to, float cellSize, int width, int height,
                    std::vector<model::CellPos>& out);

}  // namespace board
