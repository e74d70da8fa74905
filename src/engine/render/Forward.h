#pragma once

// Forward declarations of the render module's public types.
namespace engine {

class BitmapFont;
class Font;
class FontCache;
class FontFreeType;
class GLContext;
class GLProgram;
class ProgramCache;
class ProgramState;
class RenderTarget;
class Renderer;
class TextMesh;
class Texture2D;
class TextureCache;
struct BlendFunc;
struct FrameStats;
struct GlyphInfo;
struct Mat4;
struct PixelBox;
struct Quad;
struct QuadCommand;
struct TextLayoutOptions;
struct TextLayoutResult;
struct TextStyle;
struct Vertex;

}  // namespace engine
