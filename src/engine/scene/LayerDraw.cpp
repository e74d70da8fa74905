// Drawing of the colour layers (their data lives in Layer.cpp).
#include "engine/render/Renderer.h"
#include "engine/scene/Layer.h"
#include "engine/scene/RenderContext.h"

namespace engine {

void LayerColor::draw(DrawContext& context, const AffineTransform& world, bool /*worldChanged*/) {
    RenderContext* rc = RenderContext::from(context);
    const Size& size = getContentSize();
    if (rc == nullptr || size.width <= 0.0f || size.height <= 0.0f) {
        return;
    }
    // The white texture is premultiplied, so the corner colours are premultiplied too.
    const std::array<Color4F, 4> colors = getVertexColors();
    auto premultiplied = [](const Color4F& c) { return Color4B(Color4F(c.r * c.a, c.g * c.a, c.b * c.a, c.a)); };
    Quad quad = Quad::make(Rect(0, 0, size.width, size.height), Rect(0, 0, 1, 1), Color4B::WHITE);
    quad.bl.color = premultiplied(colors[0]);
    quad.br.color = premultiplied(colors[1]);
    quad.tl.color = premultiplied(colors[2]);
    quad.tr.color = premultiplied(colors[3]);
    quad = quad.transformed(world);
    QuadCommand command;
    command.globalZ = getGlobalZOrder();
    command.blend = BlendFunc::ALPHA_PREMULTIPLIED;
    command.quads = &quad;
    command.quadCount = 1;
    rc->getRenderer().addQuads(command);
}

}  // namespace engine
