/*
 * Collects draw commands while the scene is visited, then render() sorts them by z and merges
 * neighbours with equal state into batches. Quads and triangles are copied into arenas, and queue
 * entries hold only an index into the run, custom or group list. During rendering at most one
 * batch is open, of quads or of triangles; flush() draws it and has to run before any state it
 * relies on changes. Custom functions and group hooks run between batches and may change state,
 * but may not add commands. The queues are emptied at the end of each frame.
 */
#include "engine/render/Renderer.h"

#include <algorithm>
#include <chrono>
#include <cmath>

#include "engine/base/Log.h"

namespace engine {

std::unique_ptr<Renderer> Renderer::create() {
    std::unique_ptr<Renderer> renderer(new Renderer());
    if (!renderer->initGL()) {
        return nullptr;
    }
    // Queue 0 is the root that render() starts from. It stays at the bottom of queueStack_, so
    // addEntry() has a queue to write to even outside any group.
    renderer->queues_.emplace_back();
    renderer->queueStack_.push_back(0);
    return renderer;
}

// Holds the object until discardQueued(), so a node may drop its texture between queueing and
// drawing. Only the previous object is remembered: the sequence A, B, A stores A twice, which
// costs a slot and nothing else.
void Renderer::keepAlive(Ref* object, Ref*& last) {
    // Sprites of one batch share their texture and program, so retaining only on a change keeps this cheap.
    if (object != nullptr && object != last) {
        alive_.emplace_back(object);
        last = object;
    }
}

void Renderer::addEntry(float z, Kind kind, uint32_t index) {
    Queue& queue = queues_[queueStack_.back()];
    // Comparing with the last entry is enough, because the queue is in order until the flag is
    // set. Depths 0, 0, 5 need no sort; a following 2 does.
    if (!queue.entries.empty() && z < queue.entries.back().z) {
        queue.needsSort = true;
    }
    queue.entries.push_back({z, kind, index});
}

void Renderer::addQuads(const QuadCommand& command) {
    if (command.quads == nullptr || command.quadCount == 0) {
        return;
    }
    if (!ENGINE_CHECK(!rendering_, "queue commands during the visit, not from a custom command")) {
        return;
    }
    const auto first = static_cast<uint32_t>(quadArena_.size());
    const auto count = static_cast<uint32_t>(command.quadCount);
    // The quads are copied, so the caller may change or free its own array right after the call.
    quadArena_.insert(quadArena_.end(), command.quads, command.quads + command.quadCount);

    // Extend the previous run when nothing separates them: same state, same z, adjacent in the arena. This is the
    // common case (sprites of one batch), so it skips the keep-alive bookkeeping the run already did.
    Queue& queue = queues_[queueStack_.back()];
    if (!queue.entries.empty()) {
        const Entry& last = queue.entries.back();
        // A custom command or group queued in between is then the last entry and stops the merge,
        // which keeps the drawing order. For example, a run with first 0 and count 10 takes 4 more
        // quads at arena position 10 and becomes a run of 14.
        if (last.kind == Kind::Quads && last.z == command.globalZ) {
            QuadRun& run = runs_[last.index];
            if (run.texture == command.texture && run.program == command.program && run.state == command.state &&
                run.blend == command.blend && run.first + run.count == first) {
                run.count += count;
                return;
            }
        }
    }
    keepAlive(command.texture, lastTexture_);
    keepAlive(command.state, lastState_);
    keepAlive(command.program, lastProgram_);
    runs_.push_back({command.texture, command.program, command.state, command.blend, first, count});
    addEntry(command.globalZ, Kind::Quads, static_cast<uint32_t>(runs_.size() - 1));
}

void Renderer::addTriangles(const TrianglesCommand& command) {
    if (command.vertices == nullptr || command.vertexCount == 0 || command.indices == nullptr ||
        command.indexCount < 3) {
        return;
    }
    if (!ENGINE_CHECK(!rendering_, "queue commands during the visit, not from a custom command")) {
        return;
    }
    if (command.vertexCount > kMaxTriangleVertices) {
        logError("render", "a triangle command of %zu vertices is more than one draw can address (%zu); split it",
                 command.vertexCount, kMaxTriangleVertices);
        return;
    }
    // Checked before anything is stored, so a refused command leaves the arenas untouched. Once
    // rebased in a shared batch, an index past its own vertices would pick up another command's
    // vertices or run off the end.
    for (size_t i = 0; i < command.indexCount; ++i) {
        if (command.indices[i] >= command.vertexCount) {
            logError("render", "triangle index %u is past the command's %zu vertices; nothing drawn",
                     static_cast<unsigned>(command.indices[i]), command.vertexCount);
            return;
        }
    }
    // Leaves out an incomplete last triangle: 8 indices keep 6. Left in, the 2 extra ones would
    // shift the triangles of the next command merged into the batch.
    const size_t whole = command.indexCount - command.indexCount % 3;
    const auto firstVertex = static_cast<uint32_t>(triVertexArena_.size());
    const auto firstIndex = static_cast<uint32_t>(triIndexArena_.size());
    triVertexArena_.insert(triVertexArena_.end(), command.vertices, command.vertices + command.vertexCount);
    triIndexArena_.insert(triIndexArena_.end(), command.indices, command.indices + whole);
    keepAlive(command.texture, lastTexture_);
    keepAlive(command.state, lastState_);
    keepAlive(command.program, lastProgram_);
    triRuns_.push_back({command.texture, command.program, command.state, command.blend, firstVertex,
                        static_cast<uint32_t>(command.vertexCount), firstIndex, static_cast<uint32_t>(whole)});
    addEntry(command.globalZ, Kind::Triangles, static_cast<uint32_t>(triRuns_.size() - 1));
}

void Renderer::addCustom(float globalZ, CustomFn fn) {
    // An empty std::function is refused because calling it would throw. Adding during rendering is
    // refused because customs_ could reallocate and move the very function being run.
    if (!fn || !ENGINE_CHECK(!rendering_, "queue commands during the visit, not from a custom command")) {
        return;
    }
    customs_.push_back(std::move(fn));
    addEntry(globalZ, Kind::Custom, static_cast<uint32_t>(customs_.size() - 1));
}

void Renderer::pushGroup(float globalZ, CustomFn before, CustomFn after) {
    if (!ENGINE_CHECK(!rendering_, "queue commands during the visit, not from a custom command")) {
        return;
    }
    queues_.emplace_back();
    const auto queueIndex = static_cast<uint32_t>(queues_.size() - 1);
    groups_.push_back({queueIndex, std::move(before), std::move(after)});
    // The entry goes into the enclosing queue, so this comes before the new queue is pushed; the
    // other way round the group would contain itself and runQueue() would never end.
    addEntry(globalZ, Kind::Group, static_cast<uint32_t>(groups_.size() - 1));
    queueStack_.push_back(queueIndex);
}

// Ends only the queueing; the group's after hook runs later, when runQueue() has drawn its
// content. The root queue is not popped.
void Renderer::popGroup() {
    if (ENGINE_CHECK(queueStack_.size() > 1, "popGroup() without a matching pushGroup()")) {
        queueStack_.pop_back();
    }
}

// The rectangle is captured by value and turned into pixels only when the command runs, with the
// viewport and view scale in force at that moment.
void Renderer::addPushScissor(float globalZ, const Rect& rect) {
    addCustom(globalZ, [rect](Renderer& r) { r.pushScissor(rect); });
}

void Renderer::addPopScissor(float globalZ) {
    addCustom(globalZ, [](Renderer& r) { r.popScissor(); });
}

void Renderer::addBlendEquation(float globalZ, BlendEquation equation) {
    addCustom(globalZ, [equation](Renderer& r) { r.setBlendEquation(equation); });
}

void Renderer::discardQueued() {
    queues_.resize(1);
    queues_[0].entries.clear();
    queues_[0].needsSort = false;
    queueStack_.assign(1, 0);
    quadArena_.clear();
    runs_.clear();
    triVertexArena_.clear();
    triIndexArena_.clear();
    triRuns_.clear();
    customs_.clear();
    groups_.clear();
    alive_.clear();
    // Reset together with alive_: otherwise an object used again in the next frame would be taken
    // as already held and would not be retained.
    lastTexture_ = lastState_ = lastProgram_ = nullptr;
}

void Renderer::render() {
    const auto start = std::chrono::steady_clock::now();
    if (!ENGINE_CHECK(!rendering_, "render() must not be called from a custom command")) {
        return;
    }
    ENGINE_CHECK(queueStack_.size() == 1, "a pushGroup() (render target begin) was not closed before render()");
    stats_ = FrameStats{};
    rendering_ = true;
    beginFrameState();
    runQueue(0);
    // No further entry follows to close the last batch, so it is drawn here, while its scissor and
    // blend equation still apply.
    flush();
    if (!scissorStack_.empty()) {
        logError("render", "%zu scissor clip(s) left open at the end of the frame; pair every push with a pop",
                 scissorStack_.size());
        while (!scissorStack_.empty()) {
            popScissor();
        }
    }
    // Keeps an equation set by a queued command from carrying over into the next frame.
    setBlendEquation(BlendEquation::Add);
    rendering_ = false;
    // Comes after the last use of the queued data, since it also releases the textures, states and
    // programs held for the frame.
    discardQueued();
    stats_.cpuSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void Renderer::runQueue(uint32_t queueIndex) {
    Queue& queue = queues_[queueIndex];
    if (queue.needsSort) {
        // The sort is stable, so entries of equal z keep their queueing order: a(1), b(0), c(1) is
        // drawn as b, a, c.
        std::stable_sort(queue.entries.begin(), queue.entries.end(),
                         [](const Entry& a, const Entry& b) { return a.z < b.z; });
    }
    stats_.commands += static_cast<int>(queue.entries.size());
    // Indexing (not iterators): groups recurse into other queues of the same vector.
    for (size_t i = 0; i < queues_[queueIndex].entries.size(); ++i) {
        const Entry entry = queues_[queueIndex].entries[i];
        switch (entry.kind) {
            case Kind::Quads:
                appendToBatch(runs_[entry.index]);
                break;
            case Kind::Triangles:
                appendTriangles(triRuns_[entry.index]);
                break;
            case Kind::Custom:
                // Earlier entries have to be drawn before the function changes state or draws by
                // itself.
                flush();
                customs_[entry.index](*this);
                break;
            // The group draws as one unit at its own z. Depths inside order only its own queue, so
            // an entry at -1 in a group at 5 still comes after an outer entry at 4.
            case Kind::Group: {
                flush();
                Group& group = groups_[entry.index];
                if (group.before) {
                    group.before(*this);
                }
                runQueue(group.queue);
                // The group's last batch has to be drawn before the after hook puts other state
                // back, for instance another framebuffer.
                flush();
                if (group.after) {
                    groups_[entry.index].after(*this);
                }
                break;
            }
        }
    }
}

// A state's own program wins over the run's program, and the default program comes last. Filling
// in white_ and the default here lets a run without a texture or program share a batch with one
// that names the same objects.
Renderer::BatchKey Renderer::keyFor(Texture2D* texture, GLProgram* program, ProgramState* state,
                                    BlendFunc blend) const {
    BatchKey key;
    key.texture = texture != nullptr ? texture : white_.get();
    key.program = state != nullptr ? state->getProgram() : program != nullptr ? program : defaultProgram_.get();
    key.state = state;
    key.blend = blend;
    return key;
}

void Renderer::appendTriangles(const TriangleRun& run) {
    const BatchKey key = keyFor(run.texture, run.program, run.state, run.blend);
    // Quads and triangles are separate batches; keep the drawing order by closing the quad one first.
    if (batchCount_ > 0) {
        flush();
    }
    // The limit applies to the sum of vertices. After a flush the run fits by itself, because
    // addTriangles() refuses larger commands.
    if (!triIndices_.empty() && (!(key == triKey_) || triVertices_.size() + run.vertexCount > kMaxTriangleVertices)) {
        flush();
    }
    triKey_ = key;
    const auto base = static_cast<uint32_t>(triVertices_.size());
    triVertices_.insert(triVertices_.end(), triVertexArena_.begin() + run.firstVertex,
                        triVertexArena_.begin() + run.firstVertex + run.vertexCount);
    for (uint32_t i = 0; i < run.indexCount; ++i) {
        // The command's indices count from its own first vertex, so they move by the vertices
        // already in the batch: with base 4, 0 1 2 becomes 4 5 6. The check above keeps the result
        // below kMaxTriangleVertices.
        triIndices_.push_back(static_cast<uint16_t>(base + triIndexArena_[run.firstIndex + i]));
    }
}

void Renderer::appendToBatch(const QuadRun& run) {
    if (!triIndices_.empty()) {
        flush();
    }
    const BatchKey key = keyFor(run.texture, run.program, run.state, run.blend);
    uint32_t first = run.first;
    uint32_t remaining = run.count;
    // Cuts a run that does not fit into several batches: kMaxQuadsPerBatch + 5 quads starting on
    // an empty batch fill one, flush it and leave 5 in the next.
    while (remaining > 0) {
        if (batchCount_ > 0 && (!(key == batchKey_) || batchCount_ == kMaxQuadsPerBatch)) {
            flush();
        }
        const uint32_t take = std::min<uint32_t>(remaining, static_cast<uint32_t>(kMaxQuadsPerBatch) - batchCount_);
        if (batchCount_ == 0) {
            batchKey_ = key;
            batchFirst_ = first;
            batchCount_ = take;
            batchStaged_ = false;
        } else if (!batchStaged_ && batchFirst_ + batchCount_ == first) {
            batchCount_ += take;
        } else {
            // Sorting put non-adjacent runs together: gather them in the staging buffer.
            if (!batchStaged_) {
                // The quads gathered so far go in first to keep the drawing order. From here until
                // the flush each further run is copied too, adjacent or not, as batchFirst_ no
                // longer describes the batch.
                staging_.assign(quadArena_.begin() + batchFirst_, quadArena_.begin() + batchFirst_ + batchCount_);
                batchStaged_ = true;
            }
            staging_.insert(staging_.end(), quadArena_.begin() + first, quadArena_.begin() + first + take);
            batchCount_ += take;
        }
        first += take;
        remaining -= take;
    }
}

// Does nothing when no batch is open, so the state setters call it freely. The append functions
// close the other kind first, so triangles and quads are not both pending and their order here
// does not matter.
void Renderer::flush() {
    if (!triIndices_.empty()) {
        drawTriangles(triKey_, triVertices_.data(), triVertices_.size(), triIndices_.data(), triIndices_.size());
        triVertices_.clear();
        triIndices_.clear();
    }
    if (batchCount_ == 0) {
        return;
    }
    const Quad* quads = batchStaged_ ? staging_.data() : quadArena_.data() + batchFirst_;
    drawBatch(batchKey_, quads, batchCount_);
    batchCount_ = 0;
    batchStaged_ = false;
    staging_.clear();
}

// Rounds the edges, not the size, so neighbouring rectangles share an edge without gap or overlap:
// at scale 1.5 and viewport x 0, 0..1 and 1..2 become pixels 0..2 and 2..3. Taking min and max
// keeps the size from going negative when the scale is.
PixelBox Renderer::pointsToPixels(const Rect& rect) const {
    const float ax = rect.getMinX() * viewScale_.x + static_cast<float>(viewport_.x);
    const float bx = rect.getMaxX() * viewScale_.x + static_cast<float>(viewport_.x);
    const float ay = rect.getMinY() * viewScale_.y + static_cast<float>(viewport_.y);
    const float by = rect.getMaxY() * viewScale_.y + static_cast<float>(viewport_.y);
    const auto x0 = static_cast<int>(std::lround(std::min(ax, bx)));
    const auto x1 = static_cast<int>(std::lround(std::max(ax, bx)));
    const auto y0 = static_cast<int>(std::lround(std::min(ay, by)));
    const auto y1 = static_cast<int>(std::lround(std::max(ay, by)));
    return {x0, y0, x1 - x0, y1 - y0};
}

void Renderer::pushScissor(const Rect& rect) {
    // What is pending was queued under the old clip and is drawn with it.
    flush();
    scissorStack_.push_back({scissorEnabled_, scissorBox_});
    PixelBox box = pointsToPixels(rect);
    if (scissorEnabled_) {
        // A nested clip can only narrow the outer one: 50..150 inside 0..100 leaves 50..100.
        // Without overlap the box is 0 x 0 and scissoring stays on.
        box = box.intersection(scissorBox_);
    }
    scissorEnabled_ = true;
    scissorBox_ = box;
    applyScissor();
}

void Renderer::popScissor() {
    if (!ENGINE_CHECK(!scissorStack_.empty(), "popScissor() without a matching pushScissor()")) {
        return;
    }
    flush();
    const SavedScissor saved = scissorStack_.back();
    scissorStack_.pop_back();
    // Restores what the matching push saved, so changes made in between through
    // setScissorEnabled() or setScissorBox() are undone as well.
    scissorEnabled_ = saved.enabled;
    scissorBox_ = saved.box;
    applyScissor();
}

void Renderer::setScissorEnabled(bool enabled) {
    flush();
    scissorEnabled_ = enabled;
    applyScissor();
}

void Renderer::setScissorBox(const PixelBox& box) {
    flush();
    // The box is stored even while scissoring is off, and is then the one in force when it is
    // switched on.
    scissorBox_ = box;
    applyScissor();
}

void Renderer::setViewport(const PixelBox& viewport) {
    flush();
    viewport_ = viewport;
    applyViewport();
}

void Renderer::setViewScale(float scaleX, float scaleY) {
    // Affects only rectangles converted after this call; a scissor box already pushed keeps its
    // pixels.
    viewScale_ = Vec2(scaleX, scaleY);
}

void Renderer::setProjection(const Mat4& projection) {
    // Pending batches belong to the old projection, so they are drawn before it is replaced.
    flush();
    projection_ = projection;
}

}  // namespace engine
