#pragma once

#include <vector>

#include "engine/base/Geometry.h"
#include "framework/nodes/KZLayer.h"
#include "scenes/GameNumber.h"

namespace engine {
class EventListener;
}
namespace framework {
class KZLayerJsonEx;
}

namespace scenes {

/// The base of the game's scenes: the screen measures a scene lays itself out by (taken once, at creation), its
/// layout centred on the window, the hardware back key on the main scene, the events every scene listens to while
/// it is on stage, and the release of resources nothing uses any more once the scene is fully shown.
class PBase : public framework::KZLayer {
public:
    /// The bridge action the back key sends; the host decides what it does.
    static constexpr int kBackKeyAction = 16;
    /// Seconds after the entering transition before unused skeleton data and textures are released.
    static constexpr float kPurgeDelay = 0.1f;

    /// The scene's number.
    virtual GameNumber getGameNumber() = 0;
    /// Creates the scene's layout from the file once (a later call keeps the first), centred on the window at z 0.
    virtual void initSceneJson(const std::string& file);
    /// Hook called when the scene is fully shown; this game shows no ads.
    virtual void showGameAds() {}
    /// The back key: true when the scene handled it (a screen went back); false lets the host decide (leave the app).
    virtual bool onBackKey() { return false; }
    /// Hook called on "NotifiServerTimeSync" while the scene is on stage.
    virtual void onServerTimeSync() {}

    bool init() override;
    void onEnter() override;
    void onEnterTransitionDidFinish() override;
    void onExit() override;

    framework::KZLayerJsonEx* getSceneJson() const { return sceneJson_; }
    const engine::Size& getWinSize() const { return winSize_; }
    const engine::Size& getVisibleSize() const { return visibleSize_; }
    const engine::Rect& getVisibleRect() const { return visibleRect_; }
    const engine::Vec2& getVisibleOrigin() const { return visibleOrigin_; }

protected:
    PBase() = default;

private:
    void removeListeners();

    engine::Size winSize_;
    engine::Size visibleSize_;
    engine::Rect visibleRect_;
    engine::Vec2 visibleOrigin_;
    framework::KZLayerJsonEx* sceneJson_ = nullptr;  // a child of this layer
    std::vector<engine::EventListener*> listeners_;  // owned by the dispatcher while registered
};

}  // namespace scenes
