#pragma once

#include "engine/base/RefPtr.h"
#include "engine/scene/DrawContext.h"
#include "framework/nodes/detail/ProtectedNode.h"
#include "framework/touch/KZBase.h"

namespace framework::detail {

/// An engine node kind with the touch model and an optional protected node: what every framework node shares.
/// The touch model follows the stage (doOnEnter / doOnExit before the node's own entering / leaving); the protected
/// node gets the stage changes, clean-up and the displayed colour and opacity after the owner, and is drawn between
/// the owner's negative-z children and the rest.
template <typename Base>
class KZNode : public Base, public KZBase {
public:
    KZNode() : KZBase(this) {}
    ~KZNode() override {
        if (protected_) {
            protected_->detachOwner();
        }
    }

    /// Made on first use.
    engine::Node* getProtectedNode() {
        if (!protected_) {
            protected_ = ProtectedNode::create(this);
            protected_->updateDisplayedColor(this->isCascadeColorEnabled() ? this->getDisplayedColor()
                                                                           : engine::Color3B::WHITE);
            protected_->updateDisplayedOpacity(this->isCascadeOpacityEnabled() ? this->getDisplayedOpacity() : 255);
            if (this->isRunning()) {
                protected_->onEnter();
                if (this->isTransitionFinished()) {
                    protected_->onEnterTransitionDidFinish();
                }
            }
        }
        return protected_.get();
    }
    bool hasProtectedNode() const { return protected_ != nullptr; }

    void onEnter() override {
        doOnEnter();
        Base::onEnter();
        if (protected_) {
            protected_->onEnter();
        }
    }
    void onExit() override {
        doOnExit();
        Base::onExit();
        if (protected_) {
            protected_->onExit();
        }
    }
    void onEnterTransitionDidFinish() override {
        Base::onEnterTransitionDidFinish();
        if (protected_) {
            protected_->onEnterTransitionDidFinish();
        }
    }
    void onExitTransitionDidStart() override {
        Base::onExitTransitionDidStart();
        if (protected_) {
            protected_->onExitTransitionDidStart();
        }
    }
    void cleanup() override {
        Base::cleanup();
        if (protected_) {
            protected_->cleanup();
        }
    }
    void updateDisplayedColor(const engine::Color3B& parentColor) override {
        Base::updateDisplayedColor(parentColor);
        if (protected_) {
            protected_->updateDisplayedColor(this->isCascadeColorEnabled() ? this->getDisplayedColor()
                                                                           : engine::Color3B::WHITE);
        }
    }
    void updateDisplayedOpacity(uint8_t parentOpacity) override {
        Base::updateDisplayedOpacity(parentOpacity);
        if (protected_) {
            protected_->updateDisplayedOpacity(this->isCascadeOpacityEnabled() ? this->getDisplayedOpacity() : 255);
        }
    }
    void visit(engine::DrawContext& context) override {
        if (!protected_) {
            Base::visit(context);
            return;
        }
        if (!this->isVisible()) {
            return;
        }
        const bool changed = this->prepareVisit();
        visitWithProtected(context, this->getChildren(), protected_.get(), [&] {
            ++context.drawnNodes;
            this->draw(context, this->visitWorldTransform(), changed);
        });
    }

protected:
    engine::RefPtr<ProtectedNode> protected_;
};

}  // namespace framework::detail
