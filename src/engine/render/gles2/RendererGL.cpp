// The GL half of the renderer: buffers, draw calls and fixed-function state.
#include <algorithm>
#include <chrono>
#include <cstddef>
#include <vector>

#include "engine/base/Log.h"
#include "engine/render/ProgramCache.h"
#include "engine/render/Renderer.h"
#include "engine/render/gles2/GL.h"
#include "engine/render/gles2/GLState.h"

namespace engine {

// Succeeds only when all that the draw methods rely on is in place: default program, white
// texture, three buffers with the shared quad indices filled in, viewport and matching projection.
// Needs a current GL context; glGetString gives null without one.
bool Renderer::initGL() {
    if (GL_CHECK_VALUE(glGetString(GL_VERSION)) == nullptr) {
        logError("render", "no current GL context; create one (GLContext::createOffscreen) before the renderer");
        return false;
    }
    gles2::GLState::reset();
    defaultProgram_ = ProgramCache::getInstance()->getProgram(ProgramCache::kTextured);
    if (!defaultProgram_) {
        return false;
    }
    const uint8_t white[4 * 4] = {255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255};
    white_ = Texture2D::createWithRGBA(white, 2, 2, true, Texture2D::Filter::Nearest);
    if (!white_) {
        return false;
    }
    GLuint buffers[3] = {0, 0, 0};
    GL_CHECK(glGenBuffers(3, buffers));
    vertexBuffer_ = buffers[0];
    indexBuffer_ = buffers[1];
    triangleIndexBuffer_ = buffers[2];
    // One shared index list for the largest batch: every quad is the triangles 0-1-2 and 2-1-3.
    std::vector<GLushort> indices(kMaxQuadsPerBatch * 6);
    for (size_t q = 0; q < kMaxQuadsPerBatch; ++q) {
        // Quad 1 starts at vertex 4 and gets 4, 5, 6, 6, 5, 7. Indices are 16 bits wide and end at
        // 65535, so kMaxQuadsPerBatch must stay at or below 16384, or the cast wraps round to
        // earlier vertices.
        const auto base = static_cast<GLushort>(q * 4);
        GLushort* out = &indices[q * 6];
        out[0] = base;
        out[1] = static_cast<GLushort>(base + 1);
        out[2] = static_cast<GLushort>(base + 2);
        out[3] = static_cast<GLushort>(base + 2);
        out[4] = static_cast<GLushort>(base + 1);
        out[5] = static_cast<GLushort>(base + 3);
    }
    GL_CHECK(glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, indexBuffer_));
    GL_CHECK(glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indices.size() * sizeof(GLushort)),
                          indices.data(), GL_STATIC_DRAW));
    // Starts from the size the context already has; an 800x600 viewport gives a projection
    // spanning 0..800 by 0..600, one unit per pixel.
    GLint viewport[4] = {0, 0, 0, 0};
    GL_CHECK(glGetIntegerv(GL_VIEWPORT, viewport));
    viewport_ = {viewport[0], viewport[1], viewport[2], viewport[3]};
    projection_ = Mat4::orthographic(0.0f, static_cast<float>(viewport[2]), 0.0f, static_cast<float>(viewport[3]));
    return true;
}

Renderer::~Renderer() {
    GLuint buffers[3] = {vertexBuffer_, indexBuffer_, triangleIndexBuffer_};
    if (vertexBuffer_ != 0) {
        GL_CHECK(glDeleteBuffers(3, buffers));
    }
}

// Sends the state the draw methods expect without relying on what ran since the last frame.
// Forgetting the blend function makes the next applyBlendFunc() issue its calls again.
void Renderer::beginFrameState() {
    GL_CHECK(glDisable(GL_DEPTH_TEST));
    GL_CHECK(glDisable(GL_CULL_FACE));
    GL_CHECK(glDepthMask(GL_FALSE));
    blendKnown_ = false;
    GL_CHECK(glBlendEquation(static_cast<GLenum>(blendEquation_)));
    GL_CHECK(glBindBuffer(GL_ARRAY_BUFFER, vertexBuffer_));
    GL_CHECK(glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, indexBuffer_));
    GL_CHECK(glEnableVertexAttribArray(GLProgram::kAttribPosition));
    GL_CHECK(glEnableVertexAttribArray(GLProgram::kAttribColor));
    GL_CHECK(glEnableVertexAttribArray(GLProgram::kAttribTexCoord));
    applyViewport();
    applyScissor();
}

void Renderer::applyDrawState(const BatchKey& key) {
    if (key.state != nullptr) {
        key.state->apply();
    } else {
        key.program->use();
    }
    // A uniform's value belongs to one program, so the projection goes out with each draw; another
    // program would still hold its own older value.
    key.program->setUniform("u_projection", projection_);
    gles2::GLState::bindTexture(0, key.texture->getName());
    applyBlendFunc(key.blend);
}

namespace {

// glVertexAttribPointer records the buffer bound to GL_ARRAY_BUFFER at the time of the call, so
// callers bind vertexBuffer_ first. The offsets are byte positions in that buffer. Colour bytes
// are normalized: 255 reaches the shader as 1.0.
void setVertexLayout() {
    const auto stride = static_cast<GLsizei>(sizeof(Vertex));
    GL_CHECK(glVertexAttribPointer(GLProgram::kAttribPosition, 3, GL_FLOAT, GL_FALSE, stride,
                                   reinterpret_cast<const void*>(offsetof(Vertex, x))));
    GL_CHECK(glVertexAttribPointer(GLProgram::kAttribColor, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride,
                                   reinterpret_cast<const void*>(offsetof(Vertex, color))));
    GL_CHECK(glVertexAttribPointer(GLProgram::kAttribTexCoord, 2, GL_FLOAT, GL_FALSE, stride,
                                   reinterpret_cast<const void*>(offsetof(Vertex, u))));
}

}  // namespace

// Both arrays are copied into GL buffers, so the caller may reuse them afterwards. 16-bit indices
// reach at most 65536 vertices. The clock starts after applyDrawState(), so driverSeconds leaves
// out state changes.
void Renderer::drawTriangles(const BatchKey& key, const Vertex* vertices, size_t vertexCount, const uint16_t* indices,
                             size_t indexCount) {
    applyDrawState(key);
    const auto start = std::chrono::steady_clock::now();
    GL_CHECK(glBindBuffer(GL_ARRAY_BUFFER, vertexBuffer_));
    GL_CHECK(
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertexCount * sizeof(Vertex)), vertices, GL_STREAM_DRAW));
    setVertexLayout();
    // The shared index buffer holds the quad pattern; triangles upload their own (WebGL has no client-side arrays).
    GL_CHECK(glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, triangleIndexBuffer_));
    GL_CHECK(glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indexCount * sizeof(uint16_t)), indices,
                          GL_STREAM_DRAW));
    GL_CHECK(glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(indexCount), GL_UNSIGNED_SHORT, nullptr));
    GL_CHECK(glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, indexBuffer_));
    stats_.driverSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    stats_.drawCalls += 1;
    stats_.vertices += static_cast<int>(vertexCount);
}

// count must not exceed kMaxQuadsPerBatch, because the shared index list ends there. Ten quads
// upload 40 vertices and draw 60 indices.
void Renderer::drawBatch(const BatchKey& key, const Quad* quads, size_t count) {
    applyDrawState(key);
    const auto start = std::chrono::steady_clock::now();
    GL_CHECK(glBindBuffer(GL_ARRAY_BUFFER, vertexBuffer_));
    GL_CHECK(glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(count * sizeof(Quad)), quads, GL_STREAM_DRAW));
    setVertexLayout();
    GL_CHECK(glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, indexBuffer_));
    GL_CHECK(glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(count * 6), GL_UNSIGNED_SHORT, nullptr));
    stats_.driverSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    stats_.drawCalls += 1;
    stats_.quads += static_cast<int>(count);
    stats_.vertices += static_cast<int>(count * 4);
}

void Renderer::applyBlendFunc(const BlendFunc& blend) {
    if (blendKnown_ && blend == blendFunc_) {
        return;
    }
    const bool wasOff = blendKnown_ && blendFunc_ == BlendFunc::DISABLE;
    if (blend == BlendFunc::DISABLE) {
        GL_CHECK(glDisable(GL_BLEND));
    } else {
        // GL_BLEND is switched on only when it was off or its state is unknown; going from one
        // blend function to another leaves it alone.
        if (!blendKnown_ || wasOff) {
            GL_CHECK(glEnable(GL_BLEND));
        }
        // With source alpha 0.5 over a target alpha of 0, the plain function would store 0.5 * 0.5
        // = 0.25; a source factor of GL_ONE for alpha stores 0.5.
        if (blend.src == GL_SRC_ALPHA) {
            // Straight-alpha colour rules would square the coverage in the target's alpha; keep alpha "over".
            GL_CHECK(glBlendFuncSeparate(blend.src, blend.dst, GL_ONE, GL_ONE_MINUS_SRC_ALPHA));
        } else {
            GL_CHECK(glBlendFunc(blend.src, blend.dst));
        }
    }
    blendFunc_ = blend;
    blendKnown_ = true;
}

void Renderer::setBlendEquation(BlendEquation equation) {
    if (equation == blendEquation_) {
        return;
    }
    // Quads queued so far must be drawn under the old equation, so they go out before it changes.
    flush();
    blendEquation_ = equation;
    GL_CHECK(glBlendEquation(static_cast<GLenum>(equation)));
}

void Renderer::applyScissor() {
    if (scissorEnabled_) {
        GL_CHECK(glEnable(GL_SCISSOR_TEST));
        // GL rejects negative sizes; an empty box clips everything away, as a disjoint clip must.
        GL_CHECK(
            glScissor(scissorBox_.x, scissorBox_.y, std::max(0, scissorBox_.width), std::max(0, scissorBox_.height)));
    } else {
        GL_CHECK(glDisable(GL_SCISSOR_TEST));
    }
}

void Renderer::applyViewport() {
    GL_CHECK(glViewport(viewport_.x, viewport_.y, viewport_.width, viewport_.height));
}

// Queued draws go out first, or they would land on top of the cleared target. glClear obeys the
// depth mask, which is opened for the clear and closed again; an enabled scissor box limits the
// clear too.
void Renderer::clear(const Color4F& color) {
    flush();
    GL_CHECK(glClearColor(color.r, color.g, color.b, color.a));
    GL_CHECK(glDepthMask(GL_TRUE));
    GL_CHECK(glClearDepthf(1.0f));
    GL_CHECK(glClearStencil(0));
    GL_CHECK(glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT));
    GL_CHECK(glDepthMask(GL_FALSE));
}

void Renderer::resetGLStateCache() {
    flush();
    gles2::GLState::reset();
    // Makes the next applyBlendFunc() send its state even when the function equals blendFunc_.
    blendKnown_ = false;
}

// Flushing first keeps queued quads on the target they were meant for. Viewport, projection and
// scissor stay unchanged, so a target of another size needs them set separately.
void Renderer::bindFramebuffer(uint32_t framebuffer) {
    flush();
    framebuffer_ = framebuffer;
    GL_CHECK(glBindFramebuffer(GL_FRAMEBUFFER, framebuffer));
}

}  // namespace engine
