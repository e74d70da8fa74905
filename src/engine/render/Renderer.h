#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "engine/base/Colors.h"
#include "engine/base/Geometry.h"
#include "engine/base/RefPtr.h"
#include "engine/render/GLProgram.h"
#include "engine/render/ProgramState.h"
#include "engine/render/RenderTypes.h"
#include "engine/render/Texture2D.h"

namespace engine {

/// Textured quads to draw. The quads are copied when the command is added; the texture, program and state are
/// kept alive by the renderer until the frame is drawn.
struct QuadCommand {
    /// Orders drawing across the whole frame; equal values draw in the order they were added.
    float globalZ = 0.0f;
    /// Null draws with a white texture (plain coloured quads).
    Texture2D* texture = nullptr;
    /// Null uses the textured default, unless state is set (its program wins).
    GLProgram* program = nullptr;
    /// Uniform values applied before these quads are drawn; null for none.
    ProgramState* state = nullptr;
    BlendFunc blend = BlendFunc::ALPHA_PREMULTIPLIED;
    const Quad* quads = nullptr;
    size_t quadCount = 0;
};

/// Indexed triangles to draw (meshes, skeleton attachments). Vertices and indices are copied when the command is
/// added; indices refer to this command's own vertices. Consecutive triangle commands with the same texture,
/// program, state and blend function are drawn in one call, like quads.
struct TrianglesCommand {
    float globalZ = 0.0f;
    /// Null draws with a white texture.
    Texture2D* texture = nullptr;
    GLProgram* program = nullptr;
    ProgramState* state = nullptr;
    BlendFunc blend = BlendFunc::ALPHA_PREMULTIPLIED;
    const Vertex* vertices = nullptr;
    size_t vertexCount = 0;
    const uint16_t* indices = nullptr;
    size_t indexCount = 0;
};

/// What the last render() did.
struct FrameStats {
    int drawCalls = 0;
    int quads = 0;
    int vertices = 0;
    int commands = 0;
    /// CPU time spent inside render(), seconds.
    double cpuSeconds = 0.0;
    /// The part of cpuSeconds spent inside the GL's buffer upload and draw calls (with a software GL this is
    /// where the rasterising happens), seconds.
    double driverSeconds = 0.0;
};

/// The GL ES 2.0 renderer: nodes queue commands during the visit, render() sorts them by global z (stable) and
/// draws. Consecutive quads with the same texture, program, state and blend function become one draw call; the
/// batch is flushed on a change of any of them, before custom commands and groups, and when it holds
/// kMaxQuadsPerBatch quads (the most that 16-bit indices can address). Main (GL) thread only.
class Renderer {
public:
    static constexpr size_t kMaxQuadsPerBatch = 65536 / 4;

    using CustomFn = std::function<void(Renderer&)>;

    /// Makes the GL buffers and the default program; needs a current context. Null when that fails.
    static std::unique_ptr<Renderer> create();
    ~Renderer();
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    // --- queueing (during the visit) ---------------------------------------------------------------------------
    void addQuads(const QuadCommand& command);
    /// Queues triangles. A command with more than kMaxTriangleVertices vertices, or an index past its vertices, is
    /// refused with an error line.
    void addTriangles(const TrianglesCommand& command);
    static constexpr size_t kMaxTriangleVertices = 65536;
    /// Queues a function that runs in order when the frame is drawn; it may call the immediate functions below.
    void addCustom(float globalZ, CustomFn fn);
    /// Starts a nested queue: everything added until popGroup() is sorted and drawn on its own, at this point of
    /// the outer queue, between before() and after() (either may be empty). Render targets use this.
    void pushGroup(float globalZ, CustomFn before, CustomFn after);
    void popGroup();
    /// Queues pushScissor(rect) / popScissor().
    void addPushScissor(float globalZ, const Rect& rect);
    void addPopScissor(float globalZ);
    /// Queues setBlendEquation(equation).
    void addBlendEquation(float globalZ, BlendEquation equation);

    /// Draws and empties the queue. The blend equation is back to Add and the scissor stack empty afterwards.
    void render();
    /// Empties the queue without drawing.
    void discardQueued();
    const FrameStats& getStats() const { return stats_; }
    bool isRendering() const { return rendering_; }

    // --- immediate (outside render() or from custom commands) ----------------------------------------------------
    /// Clears colour, depth and stencil of the bound framebuffer within the scissor box (if scissoring).
    void clear(const Color4F& color);
    /// Intersects the clip with rect (points, through the view scale and viewport origin into pixels); nested
    /// clips intersect, disjoint ones leave an empty box (nothing drawn).
    void pushScissor(const Rect& rect);
    /// Restores the clip from before the matching pushScissor().
    void popScissor();
    /// The raw scissor state in framebuffer pixels.
    bool isScissorEnabled() const { return scissorEnabled_; }
    PixelBox getScissorBox() const { return scissorBox_; }
    void setScissorEnabled(bool enabled);
    void setScissorBox(const PixelBox& box);
    /// Converts a rectangle in points into framebuffer pixels: x * scale x + viewport x (same for y), rounded.
    PixelBox pointsToPixels(const Rect& rect) const;

    void setViewport(const PixelBox& viewport);
    const PixelBox& getViewport() const { return viewport_; }
    /// Framebuffer pixels per point.
    void setViewScale(float scaleX, float scaleY);
    Vec2 getViewScale() const { return viewScale_; }
    /// The projection applied to every vertex (world points to clip space).
    void setProjection(const Mat4& projection);
    const Mat4& getProjection() const { return projection_; }

    void setBlendEquation(BlendEquation equation);
    BlendEquation getBlendEquation() const { return blendEquation_; }

    /// A white texture (premultiplied) for untextured quads.
    Texture2D* getWhiteTexture() const { return white_.get(); }
    GLProgram* getDefaultProgram() const { return defaultProgram_.get(); }

    /// Forgets the remembered GL bindings (program, textures, blend); call after code outside the renderer touched
    /// GL state, or after switching contexts.
    void resetGLStateCache();

    /// The framebuffer that is bound now (0 = the context's own).
    uint32_t getBoundFramebuffer() const { return framebuffer_; }
    /// Binds a framebuffer (render targets use this).
    void bindFramebuffer(uint32_t framebuffer);

private:
    Renderer() = default;
    bool initGL();

    enum class Kind : uint8_t { Quads, Triangles, Custom, Group };
    struct Entry {
        float z;
        Kind kind;
        uint32_t index;
    };
    struct Queue {
        std::vector<Entry> entries;
        bool needsSort = false;
    };
    struct QuadRun {
        Texture2D* texture;
        GLProgram* program;
        ProgramState* state;
        BlendFunc blend;
        uint32_t first;
        uint32_t count;
    };
    struct TriangleRun {
        Texture2D* texture;
        GLProgram* program;
        ProgramState* state;
        BlendFunc blend;
        uint32_t firstVertex;
        uint32_t vertexCount;
        uint32_t firstIndex;
        uint32_t indexCount;
    };
    struct Group {
        uint32_t queue;
        CustomFn before;
        CustomFn after;
    };
    struct BatchKey {
        Texture2D* texture = nullptr;
        GLProgram* program = nullptr;
        ProgramState* state = nullptr;
        BlendFunc blend;
        bool operator==(const BatchKey& o) const {
            return texture == o.texture && program == o.program && state == o.state && blend == o.blend;
        }
    };

    void addEntry(float z, Kind kind, uint32_t index);
    void keepAlive(Ref* object, Ref*& last);
    void runQueue(uint32_t queueIndex);
    void appendToBatch(const QuadRun& run);
    void appendTriangles(const TriangleRun& run);
    BatchKey keyFor(Texture2D* texture, GLProgram* program, ProgramState* state, BlendFunc blend) const;
    void flush();
    // GL side (gles2/RendererGL.cpp).
    void drawBatch(const BatchKey& key, const Quad* quads, size_t count);
    void drawTriangles(const BatchKey& key, const Vertex* vertices, size_t vertexCount, const uint16_t* indices,
                       size_t indexCount);
    void applyDrawState(const BatchKey& key);
    void applyBlendFunc(const BlendFunc& blend);
    void applyScissor();
    void applyViewport();
    void beginFrameState();

    // Queued frame.
    std::vector<Queue> queues_;
    std::vector<uint32_t> queueStack_;
    std::vector<Quad> quadArena_;
    std::vector<QuadRun> runs_;
    std::vector<Vertex> triVertexArena_;
    std::vector<uint16_t> triIndexArena_;
    std::vector<TriangleRun> triRuns_;
    std::vector<CustomFn> customs_;
    std::vector<Group> groups_;
    std::vector<RefPtr<Ref>> alive_;
    Ref* lastTexture_ = nullptr;
    Ref* lastState_ = nullptr;
    Ref* lastProgram_ = nullptr;

    // Batch being collected while rendering: either one contiguous arena range, or copied into staging_.
    BatchKey batchKey_;
    uint32_t batchFirst_ = 0;
    uint32_t batchCount_ = 0;
    bool batchStaged_ = false;
    std::vector<Quad> staging_;
    // Triangle batch being collected while rendering (indices rebased into it).
    BatchKey triKey_;
    std::vector<Vertex> triVertices_;
    std::vector<uint16_t> triIndices_;

    // State.
    bool rendering_ = false;
    FrameStats stats_;
    PixelBox viewport_;
    Vec2 viewScale_{1.0f, 1.0f};
    Mat4 projection_;
    bool scissorEnabled_ = false;
    PixelBox scissorBox_;
    struct SavedScissor {
        bool enabled;
        PixelBox box;
    };
    std::vector<SavedScissor> scissorStack_;
    BlendEquation blendEquation_ = BlendEquation::Add;
    bool blendKnown_ = false;
    BlendFunc blendFunc_;
    uint32_t framebuffer_ = 0;

    RefPtr<Texture2D> white_;
    RefPtr<GLProgram> defaultProgram_;
    uint32_t vertexBuffer_ = 0;
    uint32_t indexBuffer_ = 0;
    uint32_t triangleIndexBuffer_ = 0;
};

}  // namespace engine
