#pragma once

#include "engine/base/Colors.h"
#include "engine/base/RefPtr.h"
#include "engine/scene/Layer.h"
#include "engine/scene/Scene.h"

namespace engine {

class Director;

/// A scene that shows the change from the running scene (the out scene) to another (the in scene). Handed to
/// Director::replaceScene; the director gives it the out scene when it starts and puts the in scene in its place
/// the frame after the effect finished (a scene asked for meanwhile wins and ends the transition at once).
///
/// Lifecycle: at the start, the out scene gets onExitTransitionDidStart, the in scene onEnter, then the transition
/// itself enters (subclasses start their effect in onEnter). At the end, the transition and the out scene exit
/// and are cleaned up, and the in scene gets onEnterTransitionDidFinish. Touches and keys are not dispatched while
/// a transition runs (touches in progress are cancelled when it starts).
class TransitionScene : public Scene {
public:
    Scene* getInScene() const { return in_.get(); }
    /// Null until the director starts the transition, and when nothing ran before.
    Scene* getOutScene() const { return out_.get(); }
    /// Seconds.
    float getDuration() const { return duration_; }
    /// True once the effect is over (the switch follows at the start of the next frame).
    bool isFinished() const { return finished_; }

    /// Draws the out scene, the in scene, then the transition's own children on top.
    void visit(DrawContext& context) override;

protected:
    TransitionScene() = default;
    /// The in scene is retained; a null scene fails.
    bool initWithDuration(float seconds, Scene* inScene);
    /// Subclasses call this when their effect is over.
    void finish();

private:
    friend class Director;
    void start(Director& director, Scene* outScene);
    /// Ends the transition and hands back the in scene (not yet told that its transition finished).
    RefPtr<Scene> end();

    RefPtr<Scene> in_;
    RefPtr<Scene> out_;
    float duration_ = 0.0f;
    bool finished_ = false;
    Director* director_ = nullptr;
};

/// Fades the out scene to a colour over half the duration, then the in scene in from that colour over the other
/// half.
class TransitionFade : public TransitionScene {
public:
    /// Autoreleased; null when the scene is null. Duration in seconds.
    static TransitionFade* create(float duration, Scene* scene, const Color3B& color = Color3B::BLACK);

    void onEnter() override;
    /// The colour layer drawn over the scenes (its opacity is the fade).
    LayerColor* getFadeLayer() const { return layer_.get(); }

private:
    TransitionFade() = default;
    bool initWithDuration(float seconds, Scene* inScene, const Color3B& color);

    RefPtr<LayerColor> layer_;
};

}  // namespace engine
