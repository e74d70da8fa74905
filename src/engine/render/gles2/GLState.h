#pragma once

#include <cstdint>

namespace engine::gles2 {

/// Remembers the bound program and textures so repeated binds cost nothing. Main (GL) thread only.
class GLState {
public:
    static void useProgram(uint32_t handle);
    /// Called when a program is deleted, so a new one that reuses the name is bound again.
    static void forgetProgram(uint32_t handle);
    static void bindTexture(int unit, uint32_t handle);
    static void forgetTexture(uint32_t handle);
    /// Forgets everything (after someone else touched GL state, or for a new context).
    static void reset();
};

}  // namespace engine::gles2
