/*
 * Creates scene nodes whose size comes from one shared default, which init copies into each scene;
 * createWithSize then replaces it.
 */
#include "engine/scene/Scene.h"

namespace engine {

namespace {
Size gDefaultSize;  // empty until the director is given the app's design size
}

Scene::Scene() {
    setIgnoreAnchorPointForPosition(true);
    setAnchorPoint(Vec2::ANCHOR_MIDDLE);
}

bool Scene::init() {
    setContentSize(gDefaultSize);
    return true;
}

Scene* Scene::create() {
    auto* scene = new Scene();
    if (!scene->init()) {
        delete scene;
        return nullptr;
    }
    scene->autorelease();
    return scene;
}

Scene* Scene::createWithSize(const Size& size) {
    Scene* scene = create();
    if (scene != nullptr) {
        scene->setContentSize(size);
    }
    return scene;
}

void Scene::setDefaultSize(const Size& size) {
    // Existing scenes keep their size because init reads the default once, so set it before
    // creating them.
    gDefaultSize = size;
}

const Size& Scene::getDefaultSize() {
    return gDefaultSize;
}

}  // namespace engine
