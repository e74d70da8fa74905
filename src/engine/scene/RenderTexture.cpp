/*
 * Draws nodes off screen and turns the result into an image or a file. A RenderTexture owns a
 * lasting target and shows it through a child sprite, while captureNode makes a temporary target
 * for one picture. Both only queue work between begin and end, so pixels can be read once the
 * renderer has run. Colours stay premultiplied in the target, and unpremultiply converts only the
 * copy that was read back.
 */
#include "engine/scene/RenderTexture.h"

#include <cfloat>
#include <cmath>

#include "engine/base/Log.h"
#include "engine/platform/FileUtils.h"
#include "engine/platform/Image.h"
#include "engine/render/Renderer.h"
#include "engine/scene/RenderContext.h"
#include "engine/scene/Sprite.h"

namespace engine {

namespace {

// Divides each colour by its alpha, rounding to nearest: 64 at alpha 128 becomes (64 * 255 + 64) /
// 128 = 128. Alpha 0 is skipped to avoid dividing by zero and 255 because nothing would change.
// The cap at 255 handles a colour larger than its alpha, which would otherwise wrap in the byte.
void unpremultiply(Image& image) {
    if (!image.hasAlpha()) {
        return;
    }
    uint8_t* p = image.getData();
    for (size_t i = 0, n = static_cast<size_t>(image.getWidth()) * image.getHeight(); i < n; ++i, p += 4) {
        const int a = p[3];
        if (a != 0 && a != 255) {
            for (int c = 0; c < 3; ++c) {
                p[c] = static_cast<uint8_t>(std::min(255, (p[c] * 255 + a / 2) / a));
            }
        }
    }
}

// Only the text is lowered, so the suffix must be given in lower case; "A.JPG" then matches
// ".jpg".
bool endsWith(const std::string& text, const char* suffix) {
    const size_t n = std::char_traits<char>::length(suffix);
    if (text.size() < n) {
        return false;
    }
    for (size_t i = 0; i < n; ++i) {
        if (std::tolower(static_cast<unsigned char>(text[text.size() - n + i])) != suffix[i]) {
            return false;
        }
    }
    return true;
}

}  // namespace

RenderTexture* RenderTexture::create(int width, int height, bool depthStencil) {
    auto* rt = new RenderTexture();
    if (!rt->initWithWidthAndHeight(width, height, depthStencil)) {
        delete rt;
        return nullptr;
    }
    rt->autorelease();
    return rt;
}

bool RenderTexture::initWithWidthAndHeight(int width, int height, bool depthStencil) {
    if (!ENGINE_CHECK(width > 0 && height > 0, "render texture needs a positive size")) {
        return false;
    }
    target_ = RenderTarget::create(width, height, depthStencil);
    if (!target_) {
        logError("RenderTexture", "cannot make a %dx%d render target", width, height);
        return false;
    }
    // The target has to exist first, since the sprite shows its texture. sprite_ is a plain
    // pointer and relies on the sprite staying a child of this node.
    sprite_ = Sprite::createWithTexture(target_->getTexture());
    if (sprite_ == nullptr) {
        return false;
    }
    sprite_->setFlippedY(true);
    // A sprite is anchored at its middle by default, which would centre the picture on this node's
    // origin.
    sprite_->setAnchorPoint(Vec2::ANCHOR_BOTTOM_LEFT);
    setContentSize(Size(static_cast<float>(width), static_cast<float>(height)));
    addChild(sprite_);
    return true;
}

void RenderTexture::begin(Renderer& renderer) {
    target_->begin(renderer);
}

void RenderTexture::beginWithClear(Renderer& renderer, const Color4F& color) {
    RenderTarget::BeginOptions options;
    options.clearColor = color;
    target_->begin(renderer, options);
}

void RenderTexture::clear(Renderer& renderer, const Color4F& color) {
    target_->clear(renderer, color);
}

void RenderTexture::end(Renderer& renderer) {
    target_->end(renderer);
}

bool RenderTexture::newImage(Image& out, bool unpremultiplyColors) const {
    if (!target_->readPixels(out)) {
        logError("RenderTexture", "reading the render target failed");
        return false;
    }
    if (unpremultiplyColors) {
        unpremultiply(out);
    }
    return true;
}

bool RenderTexture::saveToFile(const std::string& path, Format format) const {
    Image image;
    // A JPEG has no alpha: the premultiplied colours are the picture over black.
    if (!newImage(image, format == Format::PNG)) {
        return false;
    }
    std::string bytes;
    const bool encoded = format == Format::PNG ? image.encodePNG(bytes) : image.encodeJPEG(bytes);
    // Encoding goes to memory first, so a failed encode never reaches the file.
    if (!encoded || !FileUtils::writeFileAtomically(path, bytes)) {
        logError("RenderTexture", "cannot write '%s'", path.c_str());
        return false;
    }
    return true;
}

bool RenderTexture::saveToFile(const std::string& path) const {
    return saveToFile(path, endsWith(path, ".jpg") || endsWith(path, ".jpeg") ? Format::JPEG : Format::PNG);
}

bool captureNode(Renderer& renderer, Node& node, const Rect& rect, Image& out, const CaptureOptions& options) {
    const float s = options.scale;
    // Written as a condition that must hold, so a NaN scale fails as well as zero, negative and
    // infinite ones.
    if (!ENGINE_CHECK(!rect.isEmpty() && s > 0.0f && std::isfinite(s), "capture of an empty rectangle")) {
        return false;
    }
    // Rounds up so that a partly covered last pixel is kept: 10.5 points at scale 1 give 11
    // pixels.
    const int width = static_cast<int>(std::ceil(rect.size.width * s));
    const int height = static_cast<int>(std::ceil(rect.size.height * s));
    RefPtr<RenderTarget> target = RenderTarget::create(width, height);
    if (!target) {
        logError("captureNode", "cannot make a %dx%d render target", width, height);
        return false;
    }
    RenderTarget::BeginOptions begin;
    begin.clearColor = options.clearColor;
    target->begin(renderer, begin);
    // World points to target pixels: (p - rect.origin) x scale. Projecting 0..right edge onto a viewport that
    // starts at -origin x scale does this for the vertices and, through the renderer's point-to-pixel rule, for
    // scissor clips too. The projection must start at 0 for the latter, so a rectangle lying wholly left of or
    // below the origin is projected directly and its clips are not moved.
    const float right = rect.getMaxX(), top = rect.getMaxY();
    PixelBox viewport{0, 0, width, height};
    Mat4 projection = Mat4::orthographic(rect.getMinX(), right, rect.getMinY(), top);
    if (right > 0.0f && top > 0.0f) {
        // For x from 100 to 300 at scale 2 the target is 400 pixels wide, and the viewport starts
        // at -200 and is 600 wide. World x 100 then lands on pixel 0 and 300 on pixel 400.
        viewport = PixelBox{static_cast<int>(std::lround(-rect.getMinX() * s)),
                            static_cast<int>(std::lround(-rect.getMinY() * s)),
                            static_cast<int>(std::lround(right * s)), static_cast<int>(std::lround(top * s))};
        projection = Mat4::orthographic(0, right, 0, top);
    }
    // The lowest finite z puts this ahead of nodes with a negative global z, which need the
    // projection too. The values are captured by copy because the callback is queued rather than
    // run here.
    renderer.addCustom(-FLT_MAX, [viewport, projection, s](Renderer& r) {
        r.setViewport(viewport);
        r.setViewScale(s, s);
        r.setProjection(projection);
    });
    RenderContext::visitInto(renderer, node);
    target->end(renderer);
    // Everything above is only queued, so the target has no picture to read before this call.
    renderer.render();
    if (!target->readPixels(out)) {
        logError("captureNode", "reading the capture failed");
        return false;
    }
    if (options.unpremultiply) {
        unpremultiply(out);
    }
    return true;
}

}  // namespace engine
