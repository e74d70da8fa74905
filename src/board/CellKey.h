#pragma once

#include <string>
#include <string_view>

namespace board {

/// Longest side of a board in cells: cell keys carry two decimal digits per coordinate.
inline constexpr int kMaxBoardSide = 100;

/// The key of cell (x, y): "%02d%02d" of x and y.
std::string cellKey(int x, int y);

/// The key of the neighbour (dx, dy) away from the cell of the key, a negative coordinate clamped to 0. The key's
/// first two characters are x and the next two y; a key shorter than four characters reads as much as it has.
std::string getNearString(std::string_view key, int dx, int dy);

}  // namespace board
