#include "board/CellKey.h"

#include <algorithm>
#include <cstdio>

namespace board {
namespace {

// The decimal value of up to two leading digits of the piece ("" and non-digits count as 0).
int twoDigits(std::string_view piece) {
    int value = 0;
    for (size_t i = 0; i < piece.size() && i < 2; ++i) {
        if (piece[i] < '0' || piece[i] > '9') {
            break;
        }
        value = value * 10 + (piece[i] - '0');
    }
    return value;
}

}  // namespace

std::string cellKey(int x, int y) {
    char text[32];
    std::snprintf(text, sizeof text, "%02d%02d", x, y);
    return text;
}

std::string getNearString(std::string_view key, int dx, int dy) {
    const int x = twoDigits(key.substr(0, std::min<size_t>(2, key.size())));
    const int y = key.size() > 2 ? twoDigits(key.substr(2, 2)) : 0;
    return cellKey(std::max(0, x + dx), std::max(0, y + dy));
}

}  // namespace board
