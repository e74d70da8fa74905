/*
 * Runs a change of scene as a scene of its own. start() enters the in scene and then the
 * transition, visit() draws both scenes beneath the transition's children, and finish() asks the
 * director to replace the transition with the in scene. end() undoes the setup and hands that
 * scene back. The fade adds a colour layer whose action sequence swaps the visible scene halfway
 * and calls finish() last.
 */
#include "engine/director/TransitionScene.h"

#include "engine/actions/ActionInstant.h"
#include "engine/actions/ActionInterval.h"
#include "engine/base/Log.h"
#include "engine/director/Director.h"

namespace engine {

bool TransitionScene::initWithDuration(float seconds, Scene* inScene) {
    if (!ENGINE_CHECK(inScene != nullptr, "a transition needs the scene to show; none made")) {
        return false;
    }
    if (!Scene::init()) {
        return false;
    }
    duration_ = seconds;
    in_ = inScene;
    return true;
}

void TransitionScene::start(Director& director, Scene* outScene) {
    director_ = &director;
    out_ = outScene;
    if (out_) {
        out_->onExitTransitionDidStart();
    }
    // The in scene enters first, so an effect begun in the transition's own onEnter() finds it
    // already entered.
    in_->onEnter();
    onEnter();
    onEnterTransitionDidFinish();
}

RefPtr<Scene> TransitionScene::end() {
    // Moving the references into locals empties the members but keeps both scenes alive through
    // the exit calls below.
    RefPtr<Scene> in = std::move(in_);
    RefPtr<Scene> out = std::move(out_);
    onExitTransitionDidStart();
    onExit();
    cleanup();
    if (out) {
        out->onExit();
        out->cleanup();
        out->setVisible(true);
    }
    // A fade cut short in its first half has left the in scene hidden.
    in->setVisible(true);
    director_ = nullptr;
    return in;
}

void TransitionScene::finish() {
    if (finished_) {
        return;
    }
    finished_ = true;
    // A scene asked for earlier in this frame wins; the director ends the transition on its way to it.
    if (director_ != nullptr && director_->getNextScene() == nullptr) {
        director_->replaceScene(in_.get());
    }
}

void TransitionScene::visit(DrawContext& context) {
    if (!isVisible()) {
        return;
    }
    if (out_) {
        out_->visit(context);
    }
    if (in_) {
        in_->visit(context);
    }
    Scene::visit(context);
}

// -- fade ------------------------------------------------------------------------------------------------------

TransitionFade* TransitionFade::create(float duration, Scene* scene, const Color3B& color) {
    auto* transition = new TransitionFade();
    if (!transition->initWithDuration(duration, scene, color)) {
        delete transition;
        return nullptr;
    }
    transition->autorelease();
    return transition;
}

bool TransitionFade::initWithDuration(float seconds, Scene* inScene, const Color3B& color) {
    if (!TransitionScene::initWithDuration(seconds, inScene)) {
        return false;
    }
    layer_ = LayerColor::create(Color4B(color, 0));
    addChild(layer_.get());
    return true;
}

void TransitionFade::onEnter() {
    TransitionScene::onEnter();
    Scene* in = getInScene();
    Scene* out = getOutScene();
    in->setVisible(false);
    layer_->setOpacity(0);
    const float half = getDuration() / 2;
    // The lambda holds plain pointers and relies on the transition's references to both scenes,
    // kept until end(). With a duration of 1 s, this swap comes after 0.5 s, when the layer is
    // opaque.
    layer_->runAction(Sequence::create({FadeIn::create(half), CallFunc::create([in, out] {
                                            in->setVisible(true);
                                            if (out != nullptr) {
                                                out->setVisible(false);
                                            }
                                        }),
                                        FadeOut::create(half), CallFunc::create([this] { finish(); })}));
}

}  // namespace engine
