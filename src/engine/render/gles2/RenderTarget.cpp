/*
 * Provides an offscreen framebuffer that draws into a texture, with optional depth and stencil
 * storage. Creation and readPixels() talk to GL directly and put the earlier framebuffer binding
 * back. Drawing is deferred instead: begin(), clear() and end() only queue work on the Renderer,
 * and onBegin() and onEnd() run when that queue is executed. onBegin() pushes the renderer's state
 * on saved_ and onEnd() pops it, so each begin() needs its own end().
 */
#include "engine/render/RenderTarget.h"

#include <cstring>
#include <vector>

#include "engine/base/Log.h"
#include "engine/platform/Image.h"
#include "engine/render/Renderer.h"
#include "engine/render/gles2/GL.h"

namespace engine {

RenderTarget* RenderTarget::create(int width, int height, bool depthStencil) {
    auto* target = new RenderTarget();
    if (!target->init(width, height, depthStencil)) {
        // The destructor cleans up whatever init() had made before it failed.
        target->release();
        return nullptr;
    }
    target->autorelease();
    return target;
}

bool RenderTarget::init(int width, int height, bool depthStencil) {
    // Null pixels: the texture is only storage for drawing, and its size is the target's size.
    texture_ = Texture2D::createWithRGBA(nullptr, width, height, true);
    if (!texture_) {
        return false;
    }
    // No Renderer is at hand here, so the current binding is read from GL and restored below, on
    // failure as well as success.
    GLint previous = 0;
    GL_CHECK(glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previous));
    GLuint fb = 0;
    GL_CHECK(glGenFramebuffers(1, &fb));
    // Each GL name goes into its member as soon as it exists, so the destructor can free it if a
    // later step fails.
    framebuffer_ = fb;
    GL_CHECK(glBindFramebuffer(GL_FRAMEBUFFER, fb));
    GL_CHECK(glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture_->getName(), 0));
    if (depthStencil) {
        GLuint rb = 0;
        GL_CHECK(glGenRenderbuffers(1, &rb));
        depthStencil_ = rb;
        GL_CHECK(glBindRenderbuffer(GL_RENDERBUFFER, rb));
#ifdef __EMSCRIPTEN__
        // WebGL 1 refuses separate depth and stencil buffers on one framebuffer; its core packed format and
        // attachment point (the values of WebGL's DEPTH_STENCIL and DEPTH_STENCIL_ATTACHMENT) do the same.
        constexpr GLenum kWebDepthStencil = 0x84F9;
        constexpr GLenum kWebDepthStencilAttachment = 0x821A;
        GL_CHECK(glRenderbufferStorage(GL_RENDERBUFFER, kWebDepthStencil, width, height));
        GL_CHECK(glFramebufferRenderbuffer(GL_FRAMEBUFFER, kWebDepthStencilAttachment, GL_RENDERBUFFER, rb));
#else
        // Packed depth/stencil where the GL has it (Mesa does); separate buffers otherwise.
        const auto* extensions = reinterpret_cast<const char*>(GL_CHECK_VALUE(glGetString(GL_EXTENSIONS)));
        // The null test comes first because glGetString can return null, which strstr must not be
        // given.
        const bool packed = extensions != nullptr && std::strstr(extensions, "GL_OES_packed_depth_stencil") != nullptr;
        if (packed) {
            GL_CHECK(glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8_OES, width, height));
            // ES 2.0 has no combined attachment point, so the one packed buffer is attached twice.
            // stencil_ stays 0, and the buffer is deleted once.
            GL_CHECK(glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, rb));
            GL_CHECK(glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER, rb));
        } else {
            GL_CHECK(glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT16, width, height));
            GL_CHECK(glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, rb));
            GLuint srb = 0;
            GL_CHECK(glGenRenderbuffers(1, &srb));
            stencil_ = srb;
            GL_CHECK(glBindRenderbuffer(GL_RENDERBUFFER, srb));
            GL_CHECK(glRenderbufferStorage(GL_RENDERBUFFER, GL_STENCIL_INDEX8, width, height));
            GL_CHECK(glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER, srb));
        }
#endif
    }
    const GLenum status = GL_CHECK_VALUE(glCheckFramebufferStatus(GL_FRAMEBUFFER));
    // Restored before the status is judged, so both outcomes leave the caller's framebuffer bound.
    GL_CHECK(glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(previous)));
    if (status != GL_FRAMEBUFFER_COMPLETE) {
        logError("render", "render target %dx%d is incomplete (status 0x%x)", width, height, status);
        return false;
    }
    return true;
}

RenderTarget::~RenderTarget() {
    if (framebuffer_ != 0) {
        GLuint fb = framebuffer_;
        GL_CHECK(glDeleteFramebuffers(1, &fb));
    }
    // A name of 0 means that buffer was not made: no depth/stencil was asked for, one packed
    // buffer serves both, or init() stopped early.
    for (uint32_t rb : {depthStencil_, stencil_}) {
        if (rb != 0) {
            GLuint name = rb;
            GL_CHECK(glDeleteRenderbuffers(1, &name));
        }
    }
}

// Draws nothing yet. The options are captured by value because the callbacks run later, when the
// caller's object may be gone.
void RenderTarget::begin(Renderer& renderer, const BeginOptions& options) {
    // The target must outlive the queued group; the lambdas hold a reference until they are destroyed.
    RefPtr<RenderTarget> self(this);
    renderer.pushGroup(
        options.globalZ, [self, options](Renderer& r) { self->onBegin(r, options); },
        [self](Renderer& r) { self->onEnd(r); });
}

// Clears whichever framebuffer is bound when the command runs, so it belongs between begin() and
// end(). globalZ places it among the other queued commands.
void RenderTarget::clear(Renderer& renderer, const Color4F& color, float globalZ) {
    renderer.addCustom(globalZ, [color](Renderer& r) { r.clear(color); });
}

// Closes the renderer's current group, so nested targets must end in the reverse order of their
// begins.
void RenderTarget::end(Renderer& renderer) {
    renderer.popGroup();
}

void RenderTarget::onBegin(Renderer& renderer, const BeginOptions& options) {
    // Kept on a stack, not in a single slot, so that nested use of the same target restores each
    // level in turn.
    Saved saved;
    saved.framebuffer = renderer.getBoundFramebuffer();
    saved.viewport = renderer.getViewport();
    saved.viewScale = renderer.getViewScale();
    saved.projection = renderer.getProjection();
    saved.scissorEnabled = renderer.isScissorEnabled();
    saved.scissorBox = renderer.getScissorBox();
    saved_.push_back(saved);

    renderer.bindFramebuffer(framebuffer_);
    // The outer scissor box is in the other framebuffer's pixels and would cut off drawing here.
    // It must be off before the clear below, since GL clears respect the scissor.
    renderer.setScissorEnabled(false);
    renderer.setViewport({0, 0, getWidth(), getHeight()});
    renderer.setViewScale(1.0f, 1.0f);
    // The default projection maps one unit to one pixel with the origin at the bottom left: in a
    // 256 x 128 target, (128, 64) is the centre. With keepProjection the projection already in use
    // stays.
    if (!options.keepProjection) {
        renderer.setProjection(
            Mat4::orthographic(0.0f, static_cast<float>(getWidth()), 0.0f, static_cast<float>(getHeight())));
    }
    if (options.clearColor) {
        renderer.clear(*options.clearColor);
    }
}

void RenderTarget::onEnd(Renderer& renderer) {
    // An end without a matching begin leaves the renderer's state alone.
    if (saved_.empty()) {
        return;
    }
    // Copied, not referenced, because pop_back() destroys the element.
    const Saved saved = saved_.back();
    saved_.pop_back();
    renderer.bindFramebuffer(saved.framebuffer);
    renderer.setViewport(saved.viewport);
    renderer.setViewScale(saved.viewScale.x, saved.viewScale.y);
    renderer.setProjection(saved.projection);
    // The box goes in before the test is switched back on, so scissoring does not resume with
    // another box.
    renderer.setScissorBox(saved.scissorBox);
    renderer.setScissorEnabled(saved.scissorEnabled);
}

// Reads what GL has drawn so far; commands still queued on the Renderer are not included. Returns
// false for a target without a framebuffer or with an empty size.
bool RenderTarget::readPixels(Image& out) const {
    const int w = getWidth(), h = getHeight();
    if (framebuffer_ == 0 || w <= 0 || h <= 0) {
        return false;
    }
    GLint previous = 0;
    GL_CHECK(glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previous));
    GL_CHECK(glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_));
    // Rows must be tightly packed to match rowBytes. For a width of 3 a row is 12 bytes, and an
    // alignment of 8 would pad it to 16 and overrun the buffer.
    GL_CHECK(glPixelStorei(GL_PACK_ALIGNMENT, 1));
    const size_t rowBytes = static_cast<size_t>(w) * 4;
    std::vector<uint8_t> pixels(rowBytes * static_cast<size_t>(h));
    GL_CHECK(glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data()));
    GL_CHECK(glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(previous)));
    // GL gives the bottom row first; images keep the top row first. Flipped in place: a screenshot of a tall frame
    // is several megabytes, and a second copy of it would only add to the peak.
    std::vector<uint8_t> row(rowBytes);
    // Swaps rows from the outside in. With a height of 5, rows 0 and 4 swap, then 1 and 3, and row
    // 2 stays; a height of 1 swaps nothing.
    for (int top = 0, bottom = h - 1; top < bottom; ++top, --bottom) {
        uint8_t* a = &pixels[static_cast<size_t>(top) * rowBytes];
        uint8_t* b = &pixels[static_cast<size_t>(bottom) * rowBytes];
        std::memcpy(row.data(), a, rowBytes);
        std::memcpy(a, b, rowBytes);
        std::memcpy(b, row.data(), rowBytes);
    }
    return out.initWithRawData(w, h, Image::PixelFormat::RGBA8888, std::move(pixels));
}

}  // namespace engine
