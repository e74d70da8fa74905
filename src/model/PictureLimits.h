#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace model {

/// Largest grid the board can show, in cells across and down: cell keys have two digits per axis.
inline constexpr int32_t kMaxPictureSide = 100;
/// Most cells a picture can have.
inline constexpr int32_t kMaxPictureCells = kMaxPictureSide * kMaxPictureSide;
/// Largest picture or colouring-state text the readers take, in bytes; the writers make at most about 300 KB.
inline constexpr size_t kMaxPictureTextBytes = size_t(4) << 20;

/// Why a grid of this size cannot be a picture, or "" when it can (1 to kMaxPictureSide cells each way).
inline std::string pictureSizeProblem(int64_t width, int64_t height) {
    if (width >= 1 && height >= 1 && width <= kMaxPictureSide && height <= kMaxPictureSide) {
        return {};
    }
    return "a grid of " + std::to_string(width) + " x " + std::to_string(height) + " cells is outside 1 x 1 to " +
           std::to_string(kMaxPictureSide) + " x " + std::to_string(kMaxPictureSide);
}

}  // namespace model
