#pragma once

#include <vector>

#include "engine/base/Colors.h"
#include "engine/base/Geometry.h"
#include "engine/base/RefPtr.h"
#include "engine/render/RenderTypes.h"
#include "engine/render/Texture2D.h"
#include "engine/render/text/TextLayout.h"

namespace engine {

class Font;
class Renderer;

/// How a laid-out text is painted. Colours are not premultiplied; their alpha is the opacity.
struct TextStyle {
    Color4B color = Color4B::WHITE;
    /// Drawn beneath the glyphs from the outline font (see TextMesh::build).
    Color4B outlineColor = Color4B::BLACK;
    bool shadow = false;
    Color4B shadowColor{0, 0, 0, 128};
    /// Shadow offset in points (x right, y up).
    Vec2 shadowOffset{2.0f, -2.0f};
};

/// The quads of one text, in the text's own space, grouped by texture in drawing order: shadow, outline, glyphs.
/// A label builds it when its text, font or colours change and submits it every frame through the ordinary quad
/// batching.
class TextMesh {
public:
    /// Builds the quads. outlineFont, when not null, is the same font at the same size with an outline size (its
    /// glyphs are the grown shapes); the layout must come from font. Needs a current GL context (atlas upload).
    void build(Font& font, Font* outlineFont, const TextLayoutResult& layout, const TextStyle& style);
    /// Queues the quads with every corner put through toWorld.
    void submit(Renderer& renderer, float globalZ, const AffineTransform& toWorld) const;

    void clear() { parts_.clear(); }
    size_t getPartCount() const { return parts_.size(); }
    size_t getQuadCount() const;

private:
    struct Part {
        RefPtr<Texture2D> texture;
        std::vector<Quad> quads;
    };
    void addPass(Font& font, const TextLayoutResult& layout, Color4B color, Vec2 offset);

    std::vector<Part> parts_;
    mutable std::vector<Quad> scratch_;
};

}  // namespace engine
