#include "engine/actions/ActionInstant.h"

#include "engine/scene/Node.h"

namespace engine {

void ActionInstant::startWithTarget(Node* target) {
    FiniteTimeAction::startWithTarget(target);
    done_ = false;
}

float ActionInstant::step(float dt) {
    update(1.0f);
    return dt;
}

void ActionInstant::update(float /*t*/) {
    if (done_) {
        return;
    }
    done_ = true;  // before acting: the effect may stop or restart this action
    if (Node* target = getTarget()) {
        // Keeps the target alive while the effect runs (it may remove the node from the tree).
        RefPtr<Node> hold(target);
        execute(target);
    }
}

Show* Show::create() {
    return makeAutoreleased<Show>();
}
Action* Show::reverse() const {
    return Hide::create();
}
void Show::execute(Node* target) {
    target->setVisible(true);
}

Hide* Hide::create() {
    return makeAutoreleased<Hide>();
}
Action* Hide::reverse() const {
    return Show::create();
}
void Hide::execute(Node* target) {
    target->setVisible(false);
}

ToggleVisibility* ToggleVisibility::create() {
    return makeAutoreleased<ToggleVisibility>();
}
void ToggleVisibility::execute(Node* target) {
    target->setVisible(!target->isVisible());
}

Place* Place::create(const Vec2& position) {
    auto* p = makeAutoreleased<Place>();
    p->position_ = position;
    return p;
}
void Place::execute(Node* target) {
    target->setPosition(position_);
}

RemoveSelf* RemoveSelf::create(bool cleanup) {
    auto* r = makeAutoreleased<RemoveSelf>();
    r->cleanup_ = cleanup;
    return r;
}
void RemoveSelf::execute(Node* target) {
    target->removeFromParentAndCleanup(cleanup_);
}

CallFunc* CallFunc::create(std::function<void()> fn) {
    auto* c = makeAutoreleased<CallFunc>();
    c->fn_ = std::move(fn);
    return c;
}

void CallFunc::execute(Node* /*target*/) {
    if (fn_) {
        auto fn = fn_;  // the call may destroy this action (it may stop the sequence that holds it)
        fn();
    }
}

CallFuncN* CallFuncN::create(std::function<void(Node*)> fn) {
    auto* c = makeAutoreleased<CallFuncN>();
    c->fn_ = std::move(fn);
    return c;
}

void CallFuncN::execute(Node* target) {
    if (fn_) {
        auto fn = fn_;
        fn(target);
    }
}

}  // namespace engine
