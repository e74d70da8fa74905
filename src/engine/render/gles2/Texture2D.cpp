/*
 * Turns pixel arrays into GL textures and keeps their size, filter and alpha convention beside the
 * GL name. Both factories end in initRGBA(), which checks the size, uploads the pixels and sets
 * the sampling; later changes go through updateRGBA() and setFilter(). Binding goes through
 * GLState, so its record of the bound texture stays in step with GL. A GL context must be current
 * throughout, destruction included.
 */
#include "engine/render/Texture2D.h"

#include <vector>

#include "engine/base/Log.h"
#include "engine/platform/Image.h"
#include "engine/render/gles2/GL.h"
#include "engine/render/gles2/GLState.h"

namespace engine {

// The result stays 0 when the query fails, and initRGBA() then rejects every size.
int Texture2D::maxTextureSize() {
    GLint size = 0;
    GL_CHECK(glGetIntegerv(GL_MAX_TEXTURE_SIZE, &size));
    return size;
}

Texture2D* Texture2D::createWithImage(const Image& image, const Options& options) {
    if (image.getWidth() <= 0 || image.getHeight() <= 0 || image.getData() == nullptr) {
        logError("render", "cannot make a texture from an empty image");
        return nullptr;
    }
    const bool hasAlpha = image.hasAlpha();
    const uint8_t* pixels = image.getData();
    // An opaque image counts as premultiplied, since multiplying by full alpha changes nothing.
    bool premultiplied = !hasAlpha || image.isPremultipliedAlpha();
    std::vector<uint8_t> converted;
    if (hasAlpha && options.premultiply && !premultiplied) {
        converted.assign(pixels, pixels + image.getDataLen());
        for (size_t i = 0; i + 3 < converted.size(); i += 4) {
            const unsigned a = converted[i + 3];
            for (size_t c = 0; c < 3; ++c) {
                // Adding 127 rounds to the nearest value: colour 201 at alpha 128 gives (25728 +
                // 127) / 255 = 101, where plain division gives 100.
                converted[i + c] = static_cast<uint8_t>((converted[i + c] * a + 127) / 255);
            }
        }
        pixels = converted.data();
        premultiplied = true;
    }
    auto* texture = new Texture2D();
    if (!texture->initRGBA(pixels, image.getWidth(), image.getHeight(), hasAlpha, premultiplied, options.filter)) {
        texture->release();
        return nullptr;
    }
    texture->autorelease();
    return texture;
}

Texture2D* Texture2D::createWithRGBA(const uint8_t* rgba, int width, int height, bool premultiplied, Filter filter) {
    auto* texture = new Texture2D();
    if (!texture->initRGBA(rgba, width, height, true, premultiplied, filter)) {
        texture->release();
        return nullptr;
    }
    texture->autorelease();
    return texture;
}

bool Texture2D::initRGBA(const uint8_t* data, int width, int height, bool hasAlpha, bool premultiplied, Filter filter) {
    const int limit = maxTextureSize();
    if (width <= 0 || height <= 0 || width > limit || height > limit) {
        logError("render", "texture size %dx%d is outside 1..%d pixels; scale the image down", width, height, limit);
        return false;
    }
    GLuint handle = 0;
    GL_CHECK(glGenTextures(1, &handle));
    if (handle == 0) {
        logError("render", "glGenTextures gave no texture name (is a GL context current?)");
        return false;
    }
    handle_ = handle;
    width_ = width;
    height_ = height;
    premultiplied_ = premultiplied;
    gles2::GLState::bindTexture(0, handle_);
    // Rows are tightly packed. An RGB row 3 pixels wide has 9 bytes, while GL's default alignment
    // of 4 would step 12.
    GL_CHECK(glPixelStorei(GL_UNPACK_ALIGNMENT, 1));
    const GLenum format = hasAlpha ? GL_RGBA : GL_RGB;
    GL_CHECK(
        glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(format), width, height, 0, format, GL_UNSIGNED_BYTE, data));
    // Sizes need not be powers of two in this engine, which GL ES 2.0 allows only with edge clamping.
    GL_CHECK(glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE));
    GL_CHECK(glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE));
    // Storing the opposite filter keeps setFilter() from returning early. Without its calls GL's
    // default minifying filter would stay, which expects mipmaps, and the texture would be
    // incomplete.
    filter_ = filter == Filter::Linear ? Filter::Nearest : Filter::Linear;
    setFilter(filter);
    return true;
}

// The rectangle may touch the edge: in a texture 256 wide, x 200 with width 56 passes and width 57
// fails.
bool Texture2D::updateRGBA(int x, int y, int width, int height, const uint8_t* rgba) {
    if (handle_ == 0 || rgba == nullptr || x < 0 || y < 0 || width <= 0 || height <= 0 || x + width > width_ ||
        y + height > height_) {
        logError("render", "texture update %d,%d %dx%d lies outside the %dx%d texture", x, y, width, height, width_,
                 height_);
        return false;
    }
    gles2::GLState::bindTexture(0, handle_);
    GL_CHECK(glPixelStorei(GL_UNPACK_ALIGNMENT, 1));
    GL_CHECK(glTexSubImage2D(GL_TEXTURE_2D, 0, x, y, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba));
    return true;
}

void Texture2D::setFilter(Filter filter) {
    if (filter == filter_ || handle_ == 0) {
        return;
    }
    filter_ = filter;
    const GLint mode = filter == Filter::Linear ? GL_LINEAR : GL_NEAREST;
    gles2::GLState::bindTexture(0, handle_);
    GL_CHECK(glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, mode));
    GL_CHECK(glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, mode));
}

Texture2D::~Texture2D() {
    if (handle_ != 0) {
        // GL may hand the freed name to a new texture, so GLState must not go on treating it as
        // bound.
        gles2::GLState::forgetTexture(handle_);
        GLuint handle = handle_;
        GL_CHECK(glDeleteTextures(1, &handle));
    }
}

}  // namespace engine
