// 2.x layout files from outside: building never crashes, hangs or reads past the input, and whatever tree comes
// out can be put on stage and every animation played for a few frames.
#include <cstdint>

#include "LayoutFuzzSupport.h"
#include "framework/layout/KZActionTimeline.h"
#include "framework/layout/KZLayerJson2x.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzzsupport::initLayoutFuzzing();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return fuzzsupport::fuzzLayout<framework::KZLayerJson2x>(data, size, [](framework::KZLayerJson2x& layout) {
        framework::KZActionTimeline* timeline = layout.getActionTimeline();
        if (timeline == nullptr) {
            return;
        }
        layout.getAnimationDuration(nullptr);
        layout.playAllAnimation(false, false, nullptr, nullptr);
        for (const auto& range : timeline->getAnimationInfos()) {
            layout.getAnimationDuration(range.first.c_str());
            layout.playAnimationFramesOnly(range.first.c_str(), false, true, nullptr, nullptr);
            layout.playAnimationOnly(range.first.c_str(), false, false, nullptr, nullptr);
        }
    });
}
