/*
 * Forwards to the state cache, so a unit outside 0 to 7 is ignored.
 */
#include "engine/render/detail/Binding.h"

#include "engine/render/gles2/GLState.h"

namespace engine::detail {

void bindTextureUnit(int unit, uint32_t textureName) {
    gles2::GLState::bindTexture(unit, textureName);
}

}  // namespace engine::detail
