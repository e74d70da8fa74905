#pragma once

#include "engine/base/Singleton.h"
#include "engine/base/WeakPtr.h"

namespace engine {
class Node;
}

namespace scenes {

class PBase;

/// The scene objects the scenes share while the app runs: the running main scene (`P001`) and the background layer
/// of its banner strip. Both are held weakly: they read null once the node is gone, so no one calls into a scene
/// that was destroyed, and holding them keeps nothing alive. The counters and flags the scenes share are plain
/// values of data::GameSaveData. One instance per process (getInstance / destroyInstance); main thread only.
class GameSession : public engine::Singleton<GameSession> {
public:
    /// The running main scene, or null. `Scene` is the scene base; the getter is a template only so that this
    /// header needs no scene class.
    template <class Scene = PBase>
    Scene* getP001() const {
        return static_cast<Scene*>(p001_.get());
    }
    /// Set when the main scene is created; null clears it.
    void setP001(engine::Ref* mainScene) { p001_ = mainScene; }

    /// The banner strip's background layer, or null.
    template <class Layer = engine::Node>
    Layer* getBannerBgLayer() const {
        return static_cast<Layer*>(bannerBgLayer_.get());
    }
    void setBannerBgLayer(engine::Ref* layer) { bannerBgLayer_ = layer; }

private:
    friend class engine::Singleton<GameSession>;
    GameSession() = default;

    engine::WeakPtr<engine::Ref> p001_;
    engine::WeakPtr<engine::Ref> bannerBgLayer_;
};

}  // namespace scenes
