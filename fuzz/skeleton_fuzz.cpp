// Skeleton JSON from outside: reading never crashes, and whatever it accepts can be posed and played: every
// animation set, stepped, applied and every attachment's vertices worked out.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/base/Log.h"
#include "engine/skeleton/AnimationState.h"
#include "engine/skeleton/SkeletonJson.h"

namespace {

// The static pointer is filled on the first call, so the text is parsed once per process and each
// input shares the same atlas. The regions mix a rotated one with both layouts, separate xy and
// size lines and a single bounds line.
std::shared_ptr<engine::SkeletonAtlas> atlas() {
    static const char* const kText =
        "\npage.png\nsize: 64,64\nbody\n  xy: 0, 0\n  size: 32, 32\nhead\n  rotate: true\n  xy: 32, 0\n"
        "  size: 16, 32\nbody2\n  bounds: 0, 32, 16, 16\n";
    static std::shared_ptr<engine::SkeletonAtlas> shared = engine::SkeletonAtlas::parse(kText, "", "fuzz", {});
    return shared;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    engine::setLogSink([](engine::LogLevel, const std::string&, const std::string&) {});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Unlike a std::string, the vector keeps no NUL after the bytes, so a reader that relies on a
    // terminator leaves the heap block, where a sanitizer can catch it.
    const std::vector<char> bytes(data, data + size);
    engine::SkeletonJson reader(atlas());
    std::shared_ptr<engine::SkeletonData> skeletonData =
        reader.readSkeletonData(std::string_view(bytes.data(), bytes.size()), "fuzz.json");
    if (!skeletonData) {
        return 0;
    }
    engine::Skeleton skeleton(skeletonData);
    engine::AnimationState state;
    std::vector<float> world;
    int track = 0;
    for (const engine::Animation& animation : skeletonData->animations) {
        // Animations go round tracks 0, 1 and 2, so the fourth is set over what the first left on
        // track 0. Those with an even index loop, the others play once.
        state.setAnimation(track % 3, &animation, track % 2 == 0);
        state.addAnimation(track % 3, &animation, false, 0.0f);
        // Four steps of 0.3 make 1.2 seconds of play per animation.
        for (int i = 0; i < 4; ++i) {
            state.update(0.3f);
            state.apply(skeleton);
            skeleton.updateWorldTransform();
        }
        ++track;
    }
    for (const engine::Slot& slot : skeleton.getSlots()) {
        if (slot.attachment != nullptr) {
            skeleton.computeWorldVertices(slot, *slot.attachment, world);
        }
    }
    return 0;
}
