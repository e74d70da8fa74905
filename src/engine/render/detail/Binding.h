#pragma once

#include <cstdint>

namespace engine::detail {

/// Binds a GL texture name to a texture unit (through the GL state cache), for code outside gles2/.
void bindTextureUnit(int unit, uint32_t textureName);

}  // namespace engine::detail
