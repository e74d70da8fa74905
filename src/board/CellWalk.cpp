#include "board/CellWalk.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace board {
namespace {

// Clips the segment a + t (b - a), t in [t0, t1], to [0, w] x [0, h] (Liang-Barsky). False when nothing is left.
bool clip(double ax, double ay, double dx, double dy, double w, double h, double& t0, double& t1) {
    const double p[4] = {-dx, dx, -dy, dy};
    const double q[4] = {ax, w - ax, ay, h - ay};
    for (int i = 0; i < 4; ++i) {
        if (p[i] == 0.0) {
            if (q[i] < 0.0) {
                return false;
            }
            continue;
        }
        const double r = q[i] / p[i];
        if (p[i] < 0.0) {
            t0 = std::max(t0, r);
        } else {
            t1 = std::min(t1, r);
        }
    }
    return t0 <= t1;
}

int cellOf(double v, int size) {
    return std::clamp(static_cast<int>(std::floor(v)), 0, size - 1);
}

}  // namespace

void cellsOnSegment(engine::Vec2 from, engine::Vec2 to, float cellSize, int width, int height,
                    std::vector<model::CellPos>& out) {
    if (width <= 0 || height <= 0 || !(cellSize > 0.0f) || !std::isfinite(from.x) || !std::isfinite(from.y) ||
        !std::isfinite(to.x) || !std::isfinite(to.y)) {
        return;
    }
    // In cell units, in double precision, so that far-away points still clip exactly enough.
    const double ax = from.x / static_cast<double>(cellSize);
    const double ay = from.y / static_cast<double>(cellSize);
    const double dx = to.x / static_cast<double>(cellSize) - ax;
    const double dy = to.y / static_cast<double>(cellSize) - ay;
    double t0 = 0.0;
    double t1 = 1.0;
    if (!clip(ax, ay, dx, dy, width, height, t0, t1)) {
        return;
    }
    int x = cellOf(ax + dx * t0, width);
    int y = cellOf(ay + dy * t0, height);
    const int endX = cellOf(ax + dx * t1, width);
    const int endY = cellOf(ay + dy * t1, height);
    const int stepX = endX > x ? 1 : -1;
    const int stepY = endY > y ? 1 : -1;
    constexpr double kNever = std::numeric_limits<double>::infinity();
    // Parameter t at which the segment crosses the next vertical / horizontal cell edge, and the step between them.
    const double deltaX = dx != 0.0 ? std::abs(1.0 / dx) : kNever;
    const double deltaY = dy != 0.0 ? std::abs(1.0 / dy) : kNever;
    double nextX = dx != 0.0 ? ((stepX > 0 ? x + 1 : x) - ax) / dx : kNever;
    double nextY = dy != 0.0 ? ((stepY > 0 ? y + 1 : y) - ay) / dy : kNever;
    out.push_back({x, y});
    // Exactly |dx| + |dy| edge steps reach the end cell, whatever rounding did to the crossing parameters.
    for (int steps = std::abs(endX - x) + std::abs(endY - y); steps > 0; --steps) {
        const bool moveX = y == endY || (x != endX && nextX <= nextY);
        if (moveX) {
            x += stepX;
            nextX += deltaX;
        } else {
            y += stepY;
            nextY += deltaY;
        }
        out.push_back({x, y});
    }
}

}  // namespace board
