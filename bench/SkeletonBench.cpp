// Twenty skeletons of 40 bones and 60 slots, each playing a pair of animations mixed into each other: the
// animation update and posing, the visit that queues their triangles, and the draw calls that makes.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/base/Ref.h"
#include "engine/render/GLContext.h"
#include "engine/render/RenderTarget.h"
#include "engine/render/Renderer.h"
#include "engine/scene/Node.h"
#include "engine/scene/RenderContext.h"
#include "engine/skeleton/SkeletonAnimation.h"
#include "engine/skeleton/SkeletonJson.h"

namespace {

using namespace engine;

constexpr int kBones = 40;
constexpr int kSlots = 60;
constexpr int kSkeletons = 20;

// A chain-and-fan skeleton: every bone turns and moves in both animations, every slot shows a region.
std::string skeletonJson() {
    std::string j = "{\"bones\": [{\"name\": \"b0\"}";
    // Bone i hangs from bone (i - 1) / 2: b1 and b2 from b0, b3 and b4 from b1, down to chains six
    // long such as b39, b19, b9, b4, b1, b0. A parent's index is lower than its child's, so
    // parents are listed first.
    for (int i = 1; i < kBones; ++i) {
        j += ",{\"name\": \"b" + std::to_string(i) + "\", \"parent\": \"b" + std::to_string((i - 1) / 2) +
             "\", \"x\": 4, \"rotation\": " + std::to_string(i * 7 % 40) + "}";
    }
    j += "], \"slots\": [";
    // Sixty slots wrap round forty bones, so s40 to s59 land on b0 to b19, which then carry two
    // slots each.
    for (int i = 0; i < kSlots; ++i) {
        j += std::string(i ? "," : "") + "{\"name\": \"s" + std::to_string(i) + "\", \"bone\": \"b" +
             std::to_string(i % kBones) + "\", \"attachment\": \"r" + std::to_string(i % 4) + "\"}";
    }
    j += "], \"skins\": {\"default\": {";
    // The i % 4 here must match the one in the slot list, or a slot would name an attachment its
    // skin entry lacks.
    for (int i = 0; i < kSlots; ++i) {
        j += std::string(i ? "," : "") + "\"s" + std::to_string(i) + "\": {\"r" + std::to_string(i % 4) +
             "\": {\"width\": 8, \"height\": 8}}";
    }
    j += "}}, \"animations\": {";
    // Both animations key every bone over one second, so mixing them has work on all forty.
    // Halfway, anim0 has turned a bone by 10 and anim1 by 30.
    for (int a = 0; a < 2; ++a) {
        j += std::string(a ? "," : "") + "\"anim" + std::to_string(a) + "\": {\"bones\": {";
        for (int i = 0; i < kBones; ++i) {
            j += std::string(i ? "," : "") + "\"b" + std::to_string(i) +
                 "\": {\"rotate\": [{\"time\": 0, \"angle\": 0, \"curve\": [0.25, 0, 0.75, 1]}, {\"time\": 0.5, "
                 "\"angle\": " +
                 std::to_string(10 + a * 20) +
                 "}, {\"time\": 1, \"angle\": 0}], \"translate\": [{\"time\": 0}, "
                 "{\"time\": 1, \"x\": 3, \"y\": " +
                 std::to_string(a) + "}]}";
        }
        j += "}}";
    }
    j += "}}";
    return j;
}

// Region names must match the attachments r0 to r3. The 16-wide regions start at x = 0, 16, 32 and
// 48 and fill the 64-wide page, so a fifth would not fit in the row.
std::string atlasText() {
    std::string t = "\npage.png\nsize: 64,64\nformat: RGBA8888\nfilter: Linear,Linear\nrepeat: none\n";
    for (int i = 0; i < 4; ++i) {
        t += "r" + std::to_string(i) + "\n  rotate: false\n  xy: " + std::to_string(i * 16) + ", 0\n  size: 16, 16\n";
    }
    return t;
}

// Member order matters: the renderer's initialiser reads context, and destruction runs in reverse,
// so skeletons, nodes, target and texture drop their references before the renderer and, last, the
// GL context go. Without a renderer the rest stays empty, so callers check it first.
struct Scene {
    std::unique_ptr<GLContext> context = GLContext::createOffscreen();
    std::unique_ptr<Renderer> renderer = context ? Renderer::create() : nullptr;
    std::unique_ptr<AutoreleasePool> pool = std::make_unique<AutoreleasePool>();
    RefPtr<Texture2D> page;
    RefPtr<RenderTarget> target;
    RefPtr<Node> root;
    std::vector<RefPtr<SkeletonAnimation>> skeletons;

    Scene() {
        if (!renderer) {
            return;
        }
        std::vector<uint8_t> pixels(64 * 64 * 4, 255);
        page = Texture2D::createWithRGBA(pixels.data(), 64, 64, true);
        Texture2D* texture = page.get();
        // The loader ignores the names passed to it and returns the texture made above, so it
        // reads no page image from disk. The page member keeps that raw pointer valid.
        auto atlas = SkeletonAtlas::parse(atlasText(), "", "bench.atlas",
                                          [texture](const std::string&, const std::string&) { return texture; });
        SkeletonJson reader(atlas);
        std::shared_ptr<SkeletonData> data = reader.readSkeletonData(skeletonJson(), "bench.json");
        target = RenderTarget::create(256, 256);
        root = Node::create();
        for (int i = 0; i < kSkeletons; ++i) {
            RefPtr<SkeletonAnimation> s = SkeletonAnimation::createWithData(data);
            s->setMix("anim0", "anim1", 0.4f);
            s->setMix("anim1", "anim0", 0.4f);
            s->setAnimation(0, "anim0", true);
            // Delays run from 0.50 to 0.69 s, which spreads the start of the 0.4 s mixes over
            // several frames.
            s->addAnimation(0, "anim1", true, 0.5f + 0.01f * static_cast<float>(i));
            s->setPosition(Vec2(static_cast<float>(i * 12), 128));
            root->addChild(s.get());
            skeletons.push_back(s);
        }
    }
};

// Built on the first call, ahead of the timed loop, then shared: a later benchmark carries on from
// the animation state an earlier one left.
Scene& scene() {
    static Scene s;
    return s;
}

void BM_SkeletonUpdate(benchmark::State& state) {
    Scene& s = scene();
    if (!s.renderer) {
        state.SkipWithError("no GL");
        return;
    }
    // One iteration moves all twenty skeletons on by a fixed 1/60 s, however long it really took.
    for (auto _ : state) {
        for (auto& skeleton : s.skeletons) {
            skeleton->update(1.0f / 60.0f);
        }
    }
    state.counters["skeletons"] = kSkeletons;
}
BENCHMARK(BM_SkeletonUpdate)->Unit(benchmark::kMicrosecond);

void BM_SkeletonUpdateAndQueue(benchmark::State& state) {
    Scene& s = scene();
    if (!s.renderer) {
        state.SkipWithError("no GL");
        return;
    }
    int drawCalls = 0;
    for (auto _ : state) {
        for (auto& skeleton : s.skeletons) {
            skeleton->update(1.0f / 60.0f);
        }
        RenderContext::visitInto(*s.renderer, *s.root);
        // Empties the queue so it does not grow from one iteration to the next, and leaves the
        // drawing of these commands out of the timing.
        s.renderer->discardQueued();
    }
    // One frame drawn for real, to count its draw calls.
    s.target->begin(*s.renderer, RenderTarget::BeginOptions{});
    RenderContext::visitInto(*s.renderer, *s.root);
    s.target->end(*s.renderer);
    s.renderer->render();
    // Read after render(), and with the loop's commands already discarded, so the count covers
    // this one frame.
    drawCalls = s.renderer->getStats().drawCalls;
    state.counters["draw_calls"] = drawCalls;
    state.counters["atlas_pages"] = 1;
}
BENCHMARK(BM_SkeletonUpdateAndQueue)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
