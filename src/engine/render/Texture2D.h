#pragma once

#include <cstdint>

#include "engine/base/Geometry.h"
#include "engine/base/Ref.h"

namespace engine {

class Image;

/// A GL texture with its pixel size and whether its colours are premultiplied by alpha. Needs a current GL
/// context to create, update and delete. RGB images are opaque, so their textures count as premultiplied.
class Texture2D : public Ref {
public:
    enum class Filter { Linear, Nearest };

    struct Options {
        /// Multiply colour by alpha while uploading (skipped for images that already are).
        bool premultiply = true;
        Filter filter = Filter::Linear;
    };

    /// Uploads the image. Returns an autoreleased texture, or null (with a log line) for an empty image or one
    /// beyond the GL size limit.
    static Texture2D* createWithImage(const Image& image, const Options& options);
    static Texture2D* createWithImage(const Image& image) { return createWithImage(image, Options{}); }
    /// Uploads tightly packed RGBA bytes of width x height pixels, taken as they are (premultiplied says what they
    /// hold); null data makes an uninitialised texture.
    static Texture2D* createWithRGBA(const uint8_t* rgba, int width, int height, bool premultiplied,
                                     Filter filter = Filter::Linear);

    /// Replaces a region (pixels, origin at the first row) with tightly packed RGBA bytes.
    bool updateRGBA(int x, int y, int width, int height, const uint8_t* rgba);

    int getPixelsWide() const { return width_; }
    int getPixelsHigh() const { return height_; }
    /// The size in pixels (textures carry no content scale).
    Size getContentSize() const { return Size(static_cast<float>(width_), static_cast<float>(height_)); }
    bool hasPremultipliedAlpha() const { return premultiplied_; }
    /// A region in pixels (origin at the first row) as 0..1 texture coordinates, for Quad::make.
    Rect normalizedRect(const Rect& pixels) const {
        const float w = width_ > 0 ? static_cast<float>(width_) : 1.0f,
                    h = height_ > 0 ? static_cast<float>(height_) : 1.0f;
        return Rect(pixels.getMinX() / w, pixels.getMinY() / h, pixels.size.width / w, pixels.size.height / h);
    }
    /// The GL texture name.
    uint32_t getName() const { return handle_; }

    void setFilter(Filter filter);
    Filter getFilter() const { return filter_; }
    /// Smooth (linear) sampling.
    void setAntiAliasTexParameters() { setFilter(Filter::Linear); }
    /// Pixel-exact (nearest) sampling.
    void setAliasTexParameters() { setFilter(Filter::Nearest); }

    /// Largest side the GL accepts, in pixels (0 without a context).
    static int maxTextureSize();

protected:
    Texture2D() = default;
    ~Texture2D() override;

private:
    friend class RenderTarget;
    bool initRGBA(const uint8_t* data, int width, int height, bool hasAlpha, bool premultiplied, Filter filter);

    uint32_t handle_ = 0;
    int width_ = 0;
    int height_ = 0;
    bool premultiplied_ = false;
    Filter filter_ = Filter::Linear;
};

}  // namespace engine
