#pragma once

#include <cstdint>
#include <optional>

#include "engine/base/Colors.h"
#include "engine/base/Ref.h"
#include "engine/base/RefPtr.h"
#include "engine/render/RenderTypes.h"
#include "engine/render/Texture2D.h"

namespace engine {

class Image;
class Renderer;

/// An off-screen RGBA colour texture with a depth/stencil buffer. Drawing into it goes through the renderer's
/// queue: begin() opens a group, everything queued until end() lands in the target when the frame is rendered.
/// The colour texture holds its first row at the bottom (GL order), so a sprite showing it flips it vertically.
class RenderTarget : public Ref {
public:
    /// A target of width x height pixels (with depth and stencil when asked). Autoreleased; null on failure.
    static RenderTarget* create(int width, int height, bool depthStencil = true);

    struct BeginOptions {
        /// Clears to this colour when the group starts.
        std::optional<Color4F> clearColor;
        /// Keeps the renderer's projection (world points) instead of one pixel per point over the target.
        bool keepProjection = false;
        float globalZ = 0.0f;
    };
    /// Starts queueing into the target. Inside, the viewport is the whole target, the view scale 1, scissoring
    /// off, and (by default) the projection maps pixels (0,0)-(width,height) onto it.
    void begin(Renderer& renderer, const BeginOptions& options);
    void begin(Renderer& renderer) { begin(renderer, BeginOptions{}); }
    /// Queues a clear of the whole target.
    void clear(Renderer& renderer, const Color4F& color, float globalZ = 0.0f);
    /// Ends the queueing started by begin(); the state from before is restored when the frame is rendered.
    void end(Renderer& renderer);

    /// Reads the target's pixels now (after the renderer drew the frame) into an RGBA image, rows top first. The
    /// pixels are as blended: premultiplied when drawn with premultiplied textures.
    bool readPixels(Image& out) const;

    Texture2D* getTexture() const { return texture_.get(); }
    int getWidth() const { return texture_ ? texture_->getPixelsWide() : 0; }
    int getHeight() const { return texture_ ? texture_->getPixelsHigh() : 0; }
    uint32_t getFramebuffer() const { return framebuffer_; }

protected:
    RenderTarget() = default;
    ~RenderTarget() override;

private:
    bool init(int width, int height, bool depthStencil);
    struct Saved {
        uint32_t framebuffer = 0;
        PixelBox viewport;
        Vec2 viewScale;
        Mat4 projection;
        bool scissorEnabled = false;
        PixelBox scissorBox;
    };
    void onBegin(Renderer& renderer, const BeginOptions& options);
    void onEnd(Renderer& renderer);

    RefPtr<Texture2D> texture_;
    uint32_t framebuffer_ = 0;
    uint32_t depthStencil_ = 0;
    uint32_t stencil_ = 0;
    std::vector<Saved> saved_;
};

}  // namespace engine
