// 1.x layout files from outside: building never crashes, hangs or reads past the input, and whatever tree comes
// out can be put on stage and every animation played for a few frames.
#include <cstdint>

#include "LayoutFuzzSupport.h"
#include "framework/layout/KZLayerJson1x.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzzsupport::initLayoutFuzzing();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return fuzzsupport::fuzzLayout<framework::KZLayerJson1x>(data, size, [](framework::KZLayerJson1x& layout) {
        layout.playAllAnimation(false, false, nullptr, nullptr);
        for (const auto& animation : layout.getAnimations()) {
            layout.playAnimation(animation.first.c_str(), true, false, nullptr, nullptr);
            layout.isAnimationPlaying(animation.first.c_str());
        }
    });
}
