/*
 * Mirrors GL's program and texture bindings in file-level variables and skips calls that would
 * change nothing. The mirror holds only while binds go through here, and deletions must be
 * reported through the forget functions.
 */
#include "engine/render/gles2/GLState.h"

#include "engine/render/gles2/GL.h"

namespace engine::gles2 {
namespace {

constexpr int kUnits = 8;
uint32_t gProgram = 0;
uint32_t gTextures[kUnits] = {};
// -1 means unknown, so the first real bind selects its unit.
int gActiveUnit = -1;

}  // namespace

void GLState::useProgram(uint32_t handle) {
    if (handle != gProgram) {
        gProgram = handle;
        GL_CHECK(glUseProgram(handle));
    }
}

void GLState::forgetProgram(uint32_t handle) {
    if (handle == gProgram) {
        gProgram = 0;
        GL_CHECK(glUseProgram(0));
    }
}

void GLState::bindTexture(int unit, uint32_t handle) {
    if (unit < 0 || unit >= kUnits) {
        return;
    }
    // Returns before the unit is selected, so the active unit may be another one afterwards.
    if (gTextures[unit] == handle) {
        return;
    }
    if (gActiveUnit != unit) {
        gActiveUnit = unit;
        GL_CHECK(glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(unit)));
    }
    gTextures[unit] = handle;
    GL_CHECK(glBindTexture(GL_TEXTURE_2D, handle));
}

void GLState::forgetTexture(uint32_t handle) {
    // One texture can sit on several units, so the loop does not stop at the first match.
    for (uint32_t& bound : gTextures) {
        if (bound == handle) {
            bound = 0;
        }
    }
}

void GLState::reset() {
    gProgram = 0;
    for (uint32_t& bound : gTextures) {
        bound = 0;
    }
    gActiveUnit = -1;
}

}  // namespace engine::gles2
