#pragma once

#include <array>

#include "engine/scene/Node.h"

namespace engine {

/// A full-screen container: ignores the anchor for position (anchor (0.5, 0.5)) and takes the scene default size.
class Layer : public Node {
public:
    static Layer* create();
    Layer();
    bool init() override;
};

/// A layer filled with one colour: the node colour and opacity (displayed values) are the fill. Data only; the
/// renderer draws `getVertexColors()` over the content rectangle.
class LayerColor : public Layer {
public:
    /// Autoreleased; the size defaults to the scene default size, the colour to transparent black.
    static LayerColor* create();
    static LayerColor* create(const Color4B& color);
    static LayerColor* create(const Color4B& color, float width, float height);

    bool initWithColor(const Color4B& color, float width, float height);
    void changeWidth(float width) { setContentSize({width, getContentSize().height}); }
    void changeHeight(float height) { setContentSize({getContentSize().width, height}); }
    void changeWidthAndHeight(float width, float height) { setContentSize({width, height}); }

    /// Corner colours (0..1, not premultiplied) in the order bottom-left, bottom-right, top-left, top-right.
    virtual std::array<Color4F, 4> getVertexColors() const;

    /// Queues the fill (LayerDraw.cpp; needs a RenderContext).
    void draw(DrawContext& context, const AffineTransform& world, bool worldChanged) override;
};

/// A layer filled with a linear gradient from the start colour (the node colour, opacity `startOpacity`) to the
/// end colour along `vector` (default (0, -1): top to bottom). The node's displayed opacity scales both ends.
/// With compressed interpolation (default on) the gradient spans the whole rectangle for any direction; off, it
/// spans the circle around the rectangle, so only diagonal directions reach the end colours at the corners.
class LayerGradient : public LayerColor {
public:
    static LayerGradient* create();
    static LayerGradient* create(const Color4B& start, const Color4B& end);
    static LayerGradient* create(const Color4B& start, const Color4B& end, const Vec2& vector);

    bool initWithColor(const Color4B& start, const Color4B& end, const Vec2& vector);

    void setStartColor(const Color3B& color) { setColor(color); }
    const Color3B& getStartColor() const { return getColor(); }
    void setEndColor(const Color3B& color) { endColor_ = color; }
    const Color3B& getEndColor() const { return endColor_; }
    void setStartOpacity(uint8_t opacity) { startOpacity_ = opacity; }
    uint8_t getStartOpacity() const { return startOpacity_; }
    void setEndOpacity(uint8_t opacity) { endOpacity_ = opacity; }
    uint8_t getEndOpacity() const { return endOpacity_; }
    /// Direction from start to end (need not be normalised; the zero vector draws the start colour).
    void setVector(const Vec2& vector) { vector_ = vector; }
    const Vec2& getVector() const { return vector_; }
    void setCompressedInterpolation(bool compressed) { compressed_ = compressed; }
    bool isCompressedInterpolation() const { return compressed_; }

    std::array<Color4F, 4> getVertexColors() const override;

private:
    Color3B endColor_ = Color3B::BLACK;
    uint8_t startOpacity_ = 255;
    uint8_t endOpacity_ = 255;
    Vec2 vector_{0.0f, -1.0f};
    bool compressed_ = true;
};

}  // namespace engine
