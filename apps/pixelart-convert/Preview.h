#pragma once

#include "engine/platform/Image.h"
#include "model/PixelImage.h"

namespace convert {

/// Pixels per cell for a preview of a grid this many cells across and down: large enough to read the numbers,
/// small enough to keep the preview near 1000 pixels.
int previewCellPixels(int columns, int rows);

/// The picture as a person sees it before colouring: every cell a flat square of its palette colour (or its grey
/// with grey set) with its palette number drawn on it, dark on light colours and light on dark ones. Positions
/// without a cell stay a pale background. RGB, rows top first; empty for a picture without a grid.
engine::Image renderPreview(const model::PixelImage& picture, bool grey, int cellPixels);

}  // namespace convert
