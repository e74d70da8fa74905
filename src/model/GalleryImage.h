#pragma once

#include "engine/platform/Image.h"
#include "model/PixelImage.h"

namespace model {

/// Side in pixels of the gallery image of a picture: close to 256 with a whole number of pixels per cell.
int galleryCellPixels(const PixelImage& picture, int side = 256);

/// The picture drawn as the board shows it: every cell a flat square of its grey (grey set: the untouched
/// picture, as the gallery shows it) or of its colour (the finished picture); no cell, no pixel (transparent).
/// RGBA, rows top first.
engine::Image renderCells(const PixelImage& picture, bool grey, int cellPixels);

}  // namespace model
