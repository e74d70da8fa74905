#pragma once

#include <cstdint>
#include <functional>

#include "engine/base/RefPtr.h"
#include "engine/scene/Layer.h"

namespace engine {
class Scene;
}

namespace scenes {

class PBase;

/// The first scene: shows the "loading" layout while the main scene is built, and hands over to the main scene
/// no earlier than kMinimumMs after it was created, without a transition. Times are read from the engine's clock,
/// so a scripted run with a virtual clock switches at the same frame every time.
class Splash : public engine::Layer {
public:
    /// The shortest time the first scene stays, milliseconds.
    static constexpr std::int64_t kMinimumMs = 3000;
    /// The bridge action sent once the main scene shows.
    static constexpr int kMainSceneShownAction = 14;
    /// The layout shown meanwhile, and the name of its turning spinner.
    static constexpr const char* kLayoutName = "loading";
    static constexpr const char* kSpinnerName = "loadingIcon";

    /// Builds the main scene; P001::create() unless a test installs another.
    using MainSceneFactory = std::function<PBase*()>;
    static MainSceneFactory& mainSceneFactory();

    /// A new scene holding one Splash layer.
    static engine::Scene* createScene();
    static Splash* create();
    bool init() override;
    void onEnterTransitionDidFinish() override;

    /// Milliseconds on the engine's clock.
    static std::int64_t nowMs();
    std::int64_t getLaunchTime() const { return launchTime_; }
    /// The main scene once built and until the switch, else null.
    engine::Scene* getNextScene() const { return next_.get(); }

private:
    void createMainScene();
    void switchToMainScene();

    std::int64_t launchTime_ = 0;
    engine::RefPtr<engine::Scene> next_;
};

}  // namespace scenes
