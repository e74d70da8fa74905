#pragma once

#include <string>

#include "engine/platform/Image.h"
#include "model/Tintel.h"

namespace content {

/// How a rendered icon's colours are tidied before the picture generator sees them.
struct CleanOptions {
    int alphaCut = 128;         ///< pixels with less alpha become transparent, the rest fully opaque
    double mergeDistance = 12;  ///< colours closer than this (CIE Lab, delta E 1976) merge into the more common one
    int minCells = 5;           ///< colours with fewer pixels fold into their nearest remaining colour
    int maxColors = 20;         ///< the generator's palette size; the rarest colours fold until it fits
};

struct CleanResult {
    int colors = 0;  ///< distinct opaque colours left
    int cells = 0;   ///< opaque pixels
};

/// Colour difference of two colours in CIE Lab (delta E 1976).
double colorDistance(model::Tintel a, model::Tintel b);

/// A copy of the image (RGBA, the same size) whose pixels are either transparent (0,0,0,0) or opaque in one of a
/// few well separated colours.
engine::Image cleanPalette(const engine::Image& source, const CleanOptions& options, CleanResult& result);

}  // namespace content
