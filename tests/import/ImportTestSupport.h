#pragma once

#include <string>

namespace importtest {

/// Writes a w x h photo (by the path's extension) with soft gradients and a few hard edges, so the palette reduction
/// has work to do; returns the file's bytes.
std::string writePhoto(const std::string& path, int w, int h);

}  // namespace importtest
