#pragma once

#include "engine/platform/Image.h"
#include "model/PhotoPipeline.h"

namespace model::detail {

/// Resamples the rectangle of the source to width x height pixels (same pixel format). Each axis is scaled on its
/// own: a shrinking axis averages the exact area every output pixel covers (box filter with fractional edges), a
/// growing axis interpolates linearly between pixel centres. With alpha, colours are weighted by alpha so transparent
/// pixels do not bleed their colour. The rectangle must lie inside the source and both sizes must be at least 1;
/// otherwise the result is an empty image.
engine::Image scaleImage(const engine::Image& source, const PixelRect& rect, int width, int height);

}  // namespace model::detail
