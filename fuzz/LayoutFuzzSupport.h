// What the 1.x and 2.x layout targets share: a stage of the design size, a quiet log, and the run of one input
// (parse, build, put on stage, play, run a second of frames, look every sub-node up, take it down again).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/base/Log.h"
#include "engine/base/RefPtr.h"
#include "engine/director/Director.h"
#include "engine/json/Json.h"
#include "engine/platform/FileUtils.h"
#include "engine/scene/Scene.h"

namespace fuzzsupport {

inline engine::Scene* layoutStage() {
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

/// Silences the log and finds the seeds' images, sheets and nested layouts under tests/data.
inline void initLayoutFuzzing() {
    engine::setLogSink([](engine::LogLevel, const std::string&, const std::string&) {});
    engine::FileUtils::getInstance()->addSearchPath("tests/data");
}

/// Builds a Layout from the input and, when it builds, plays it with play(layout) for a second of frames.
template <class Layout, class Play>
int fuzzLayout(const uint8_t* data, size_t size, Play play) {
    engine::JsonDocument document;
    if (!document.parse(std::string_view(reinterpret_cast<const char*>(data), size))) {
        return 0;
    }
    engine::RefPtr<Layout> layout(new Layout());
    layout->release();
    if (!layout->initFromJson(document, "fuzz.json")) {
        return 0;
    }
    layoutStage()->addChild(layout.get());
    engine::Director* director = engine::Director::getInstance();
    play(*layout);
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

}  // namespace fuzzsupport
