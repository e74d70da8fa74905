/*
 * Locates and reads the hero fixtures and builds the atlas and skeleton data shared by the
 * skeleton tests.
 */
#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "engine/platform/FileUtils.h"
#include "engine/skeleton/SkeletonJson.h"

namespace skeletontest {

/// tests/data/skeleton/ with a trailing "/".
inline std::string dataDir() {
    // Three parent steps lead from this header's folder up to tests/. The path comes from
    // __FILE__, so the sources must still be in place when the tests run.
    return (std::filesystem::path(__FILE__).parent_path().parent_path().parent_path() / "data" / "skeleton").string() +
           "/";
}

inline std::string readFixture(const std::string& name) {
    return engine::FileUtils::getInstance()->getStringFromFile(dataDir() + name);
}

/// The hero atlas with no textures (pages keep their declared size).
inline std::shared_ptr<engine::SkeletonAtlas> heroAtlas(const engine::SkeletonAtlas::TextureLoader& loader = {}) {
    return engine::SkeletonAtlas::parse(readFixture("hero.atlas"), dataDir(), "hero.atlas", loader);
}

inline std::shared_ptr<engine::SkeletonData> heroData(std::shared_ptr<engine::SkeletonAtlas> atlas = heroAtlas()) {
    // The default atlas is built anew for each call that omits it.
    engine::SkeletonJson json(std::move(atlas));
    return json.readSkeletonData(readFixture("hero.json"), "hero.json");
}

}  // namespace skeletontest
