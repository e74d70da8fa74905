/*
 * Builds the full-screen container and the two colour-filled layers, and works out the four corner
 * colours that drawing uses. The factories return autoreleased objects, so a caller that keeps one
 * must retain it or add it to a parent. The node's own colour and opacity hold the fill, or the
 * start of the gradient, so a tint or fade cascaded from a parent reaches the corners through the
 * displayed values.
 */
#include "engine/scene/Layer.h"

#include <cmath>

#include "engine/scene/Scene.h"

namespace engine {

namespace {
template <typename T, typename... Args>
T* createInitialised(Args&&... args) {
    auto* node = new T();
    if (!node->initWithColor(std::forward<Args>(args)...)) {
        delete node;
        return nullptr;
    }
    node->autorelease();
    return node;
}
}  // namespace

Layer::Layer() {
    setIgnoreAnchorPointForPosition(true);
    setAnchorPoint(Vec2::ANCHOR_MIDDLE);
}

bool Layer::init() {
    setContentSize(Scene::getDefaultSize());
    return true;
}

Layer* Layer::create() {
    auto* layer = new Layer();
    if (!layer->init()) {
        delete layer;
        return nullptr;
    }
    layer->autorelease();
    return layer;
}

LayerColor* LayerColor::create() {
    return create(Color4B::TRANSPARENT);
}

LayerColor* LayerColor::create(const Color4B& color) {
    const Size& s = Scene::getDefaultSize();
    return create(color, s.width, s.height);
}

LayerColor* LayerColor::create(const Color4B& color, float width, float height) {
    return createInitialised<LayerColor>(color, width, height);
}

bool LayerColor::initWithColor(const Color4B& color, float width, float height) {
    Layer::init();
    setColor(Color3B(color));
    setOpacity(color.a);
    setContentSize({width, height});
    return true;
}

std::array<Color4F, 4> LayerColor::getVertexColors() const {
    Color4F c(getDisplayedColor(), getDisplayedOpacity() / 255.0f);
    return {c, c, c, c};
}

LayerGradient* LayerGradient::create() {
    return create(Color4B::BLACK, Color4B::BLACK);
}

LayerGradient* LayerGradient::create(const Color4B& start, const Color4B& end) {
    return create(start, end, Vec2{0.0f, -1.0f});
}

LayerGradient* LayerGradient::create(const Color4B& start, const Color4B& end, const Vec2& vector) {
    return createInitialised<LayerGradient>(start, end, vector);
}

bool LayerGradient::initWithColor(const Color4B& start, const Color4B& end, const Vec2& vector) {
    const Size& s = Scene::getDefaultSize();
    // The node opacity stays at 255 and start.a goes to startOpacity_. Put into the node opacity,
    // it would also fade the end colour, because getVertexColors() scales both ends by the
    // displayed opacity.
    LayerColor::initWithColor(Color4B(Color3B(start), 255), s.width, s.height);
    endColor_ = Color3B(end);
    startOpacity_ = start.a;
    endOpacity_ = end.a;
    vector_ = vector;
    return true;
}

std::array<Color4F, 4> LayerGradient::getVertexColors() const {
    const float opacity = getDisplayedOpacity() / 255.0f;
    const Color4F s(getDisplayedColor(), startOpacity_ / 255.0f * opacity);
    const Color4F e(endColor_, endOpacity_ / 255.0f * opacity);
    const float len = vector_.length();
    // Without a direction there is nothing to normalise, and the division below would give NaN
    // colours.
    if (len == 0.0f) {
        return {s, s, s, s};
    }
    const Vec2 u = vector_ / len;
    // Each corner of the square [-1, 1]^2 is placed along the direction: 0 at the start side, 1 at the end side.
    // The half extent is the largest projection of a corner (compressed) or the corner distance sqrt(2).
    const float half = compressed_ ? std::fabs(u.x) + std::fabs(u.y) : std::sqrt(2.0f);
    // With the default vector (0, -1) and compression, half is 1: the top corners get t = 0 and
    // the bottom ones t = 1. Uncompressed, half is about 1.414 and they get about 0.15 and 0.85.
    auto at = [&](float cx, float cy) {
        float t = (cx * u.x + cy * u.y + half) / (2.0f * half);
        return Color4F(s.r + (e.r - s.r) * t, s.g + (e.g - s.g) * t, s.b + (e.b - s.b) * t, s.a + (e.a - s.a) * t);
    };
    return {at(-1, -1), at(1, -1), at(-1, 1), at(1, 1)};
}

}  // namespace engine
