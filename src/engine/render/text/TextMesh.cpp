/*
 * Turns a finished text layout into textured quads and queues them for drawing. Building runs one
 * pass over the layout per paint layer, and the passes append to one shared list of parts, each a
 * stretch of quads on the same texture. Submitting walks that list in order, moves the quads into
 * world space and gives the renderer one command per part, so the list order is the paint order.
 */
#include "engine/render/text/TextMesh.h"

#include "engine/render/Renderer.h"
#include "engine/render/text/Font.h"

namespace engine {
void TextMesh::build(Font& font, Font* outlineFont, const TextLayoutResult& layout, const TextStyle& style) {
    parts_.clear();
    if (style.shadow) {
        addPass(font, layout, style.shadowColor, style.shadowOffset);
    }
    if (outlineFont != nullptr) {
        addPass(*outlineFont, layout, style.outlineColor, Vec2());
    }
    // Goes last so the glyphs cover the middle of the grown outline shapes and the shadow.
    addPass(font, layout, style.color, Vec2());
}

void TextMesh::addPass(Font& font, const TextLayoutResult& layout, Color4B color, Vec2 offset) {
    for (const PlacedGlyph& placed : layout.glyphs) {
        // A glyph of a fallback font comes from the same place in this font's chain (outline fonts have the chain
        // of the plain font, at the outline's size).
        Font* source = placed.font == 0 ? &font : font.getFallback(placed.font - 1u);
        if (source == nullptr) {
            continue;
        }
        const GlyphInfo* glyph = placed.glyph == PlacedGlyph::kByCharacter ? source->getGlyph(placed.ch)
                                                                           : source->getGlyphByIndex(placed.glyph);
        // Glyphs without an area need no quad; the layout has already counted their advance in the
        // later positions.
        if (glyph == nullptr || glyph->width <= 0.0f || glyph->height <= 0.0f) {
            continue;
        }
        Texture2D* texture = source->getPageTexture(glyph->page);
        if (texture == nullptr) {
            continue;
        }
        // Only the last part is compared, because joining an earlier one would change the paint
        // order: pages A, B, A give three parts.
        if (parts_.empty() || parts_.back().texture.get() != texture) {
            parts_.push_back({texture, {}});
        }
        const Color4B vertexColor = makeVertexColor(Color3B(color), color.a, texture->hasPremultipliedAlpha());
        // The rect starts at its bottom edge: baseline 20, top 9 and height 12 put it at 17, 3
        // points below the baseline.
        const Rect rect(placed.x + glyph->left + offset.x, placed.baseline + glyph->top - glyph->height + offset.y,
                        glyph->width, glyph->height);
        parts_.back().quads.push_back(Quad::make(rect, glyph->uv, vertexColor));
    }
}

void TextMesh::submit(Renderer& renderer, float globalZ, const AffineTransform& toWorld) const {
    for (const Part& part : parts_) {
        scratch_.clear();
        for (const Quad& q : part.quads) {
            scratch_.push_back(q.transformed(toWorld));
        }
        QuadCommand command;
        command.globalZ = globalZ;
        command.texture = part.texture.get();
        command.blend = defaultBlendFunc(part.texture->hasPremultipliedAlpha());
        // Points into scratch_, which the next part refills, so these quads hold only until then.
        command.quads = scratch_.data();
        command.quadCount = scratch_.size();
        renderer.addQuads(command);
    }
}

size_t TextMesh::getQuadCount() const {
    size_t n = 0;
    for (const Part& part : parts_) {
        n += part.quads.size();
    }
    return n;
}

}  // namespace engine
