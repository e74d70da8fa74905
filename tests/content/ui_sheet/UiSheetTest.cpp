// The shipped button sheet against the engine's sprite-sheet reader (kept apart from the other content checks: it
// needs the scene library).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/platform/Image.h"
#include "engine/scene/SpriteFrameCache.h"
#include "support/TestSupport.h"

namespace fs = std::filesystem;

namespace {

std::string resources() {
    return testsupport::resourcesDir();
}

std::string readText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The button sheet reads as the engine reads sprite sheets, and every frame lies on its texture.
TEST(UiTexturesTest, TheButtonSheetHoldsEveryButtonOnItsTexture) {
    const fs::path dir = fs::path(resources()) / "game/UI";
    engine::Image page;
    ASSERT_TRUE(page.initWithImageFile((dir / "buttons.png").string()));
    engine::SpriteFrameCache* cache = engine::SpriteFrameCache::getInstance();
    std::string error;
    ASSERT_TRUE(cache->addSpriteFramesWithData(readText(dir / "buttons.plist"), nullptr, "buttons.png", &error))
        << error;
    for (const char* name : {"back.png", "back_selected.png", "share.png", "yes.png", "no_selected.png", "complete.png",
                             "new.png", "lock.png"}) {
        engine::SpriteFrame* frame = cache->getSpriteFrameByName(name);
        ASSERT_NE(frame, nullptr) << name;
        const engine::Rect& r = frame->getRect();
        EXPECT_GE(r.origin.x, 0.0f) << name;
        EXPECT_GE(r.origin.y, 0.0f) << name;
        EXPECT_LE(r.origin.x + r.size.width, static_cast<float>(page.getWidth())) << name;
        EXPECT_LE(r.origin.y + r.size.height, static_cast<float>(page.getHeight())) << name;
    }
    EXPECT_EQ(cache->getSpriteFrameCount(), 29u);
    engine::SpriteFrameCache::destroyInstance();
}

}  // namespace
