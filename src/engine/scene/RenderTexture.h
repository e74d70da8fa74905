#pragma once

#include <string>

#include "engine/base/Colors.h"
#include "engine/base/RefPtr.h"
#include "engine/render/RenderTarget.h"
#include "engine/scene/Node.h"

namespace engine {

class Image;
class Renderer;
class Sprite;

/// An off-screen picture that nodes are drawn into, shown by its own sprite child (anchor (0, 0), flipped to
/// undo the target's bottom-first rows). Drawing goes through the renderer's queue:
///     rt->beginWithClear(renderer, colour); RenderContext::visitInto(renderer, *node); rt->end(renderer);
///     renderer.render();  // now the picture is in the texture
///     rt->saveToFile(path, RenderTexture::Format::PNG);
/// Inside begin/end one point is one pixel, origin at the bottom-left of the target.
class RenderTexture : public Node {
public:
    enum class Format { PNG, JPEG };

    /// width x height pixels; null when the target cannot be made (needs a GL context).
    static RenderTexture* create(int width, int height, bool depthStencil = true);

    bool initWithWidthAndHeight(int width, int height, bool depthStencil);

    /// Starts queueing into the target (keeping what it holds).
    void begin(Renderer& renderer);
    /// Starts queueing into the target, cleared to the colour first.
    void beginWithClear(Renderer& renderer, const Color4F& color);
    /// Queues a clear of the whole target (between begin and end).
    void clear(Renderer& renderer, const Color4F& color);
    void end(Renderer& renderer);

    /// The picture (after the renderer drew the frame), rows top first. With unpremultiply the colours are divided
    /// by alpha, as image files expect; otherwise they stay as blended (premultiplied). False on a GL failure.
    bool newImage(Image& out, bool unpremultiply = true) const;
    /// Writes the picture as PNG (RGBA, alpha not premultiplied) or JPEG (RGB: the picture over black), through
    /// a temporary file renamed into place. False when reading or writing fails.
    bool saveToFile(const std::string& path, Format format) const;
    /// The format by extension: ".jpg"/".jpeg" is JPEG, anything else PNG.
    bool saveToFile(const std::string& path) const;

    Sprite* getSprite() const { return sprite_; }
    RenderTarget* getTarget() const { return target_.get(); }

protected:
    RenderTexture() = default;

private:
    RefPtr<RenderTarget> target_;
    Sprite* sprite_ = nullptr;
};

/// How captureNode draws.
struct CaptureOptions {
    /// Pixels per point of the capture.
    float scale = 1.0f;
    Color4F clearColor = Color4F::TRANSPARENT;
    /// Divides colours by alpha (what image files expect); off keeps the blended, premultiplied values.
    bool unpremultiply = false;
};

/// Draws the node (as it stands in the world, transforms of its parents included) within rect (world points)
/// into a new image of rect's size x scale pixels, rows top first, and renders at once: call between frames,
/// since whatever else is queued on the renderer is drawn too. Clipping nodes inside keep working. False (with a
/// log line) for an empty rect or when the off-screen target cannot be made.
bool captureNode(Renderer& renderer, Node& node, const Rect& rect, Image& out,
                 const CaptureOptions& options = CaptureOptions{});

}  // namespace engine
