#pragma once

#include "model/PixelImage.h"

namespace content {

/// What makes a picture pleasant to colour, in numbers.
struct PictureStats {
    int colors = 0;
    int cells = 0;
    double largestShare = 0;     ///< cells of the most common colour / all cells
    double nearestDistance = 0;  ///< smallest colour difference (CIE Lab) between two palette colours
};

PictureStats measurePicture(const model::PixelImage& picture);

}  // namespace content
