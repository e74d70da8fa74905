// 1.x layout files from outside: building never crashes, hangs or reads past the input, and whatever tree comes
// out can be put on stage and every animation played for a few frames.
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/base/Log.h"
#include "engine/director/Director.h"
#include "engine/platform/FileUtils.h"
#include "engine/scene/Scene.h"
#include "framework/layout/KZLayerJson1x.h"

namespace {

engine::Scene* stage() {
    static engine::Scene* scene = [] {
        engine::Director* director = engine::Director::getInstance();
        director->setDesignResolutionSize(768, 1663, engine::ResolutionPolicy::NO_BORDER);
        director->setFrameSize(768, 1663);
        engine::Scene* s = engine::Scene::create();
        s->retain();
        director->runWithScene(s);
        director->mainLoop(0.0f);
        return s;
    }();
    return scene;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    engine::setLogSink([](engine::LogLevel, const std::string&, const std::string&) {});
    // Images and sheets of the seeds are found under tests/data.
    engine::FileUtils::getInstance()->addSearchPath("tests/data");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    engine::JsonDocument document;
    if (!document.parse(std::string_view(reinterpret_cast<const char*>(data), size))) {
        return 0;
    }
    engine::RefPtr<framework::KZLayerJson1x> layout(new framework::KZLayerJson1x());
    layout->release();
    if (!layout->initFromJson(document, "fuzz.json")) {
        return 0;
    }
    engine::Scene* scene = stage();
    scene->addChild(layout.get());
    engine::Director* director = engine::Director::getInstance();
    layout->playAllAnimation(false, false, nullptr, nullptr);
    for (const auto& animation : layout->getAnimations()) {
        layout->playAnimation(animation.first.c_str(), true, false, nullptr, nullptr);
        layout->isAnimationPlaying(animation.first.c_str());
    }
    for (int i = 0; i < 4; ++i) {
        director->mainLoop(0.25f);
    }
    for (int i = 0; i < layout->getSubNodeCount(); ++i) {
        layout->getSubBase(layout->getSubKeyByIndex(i));
    }
    layout->stopAllAnimation();
    layout->removeFromParent();
    director->mainLoop(0.0f);
    return 0;
}
