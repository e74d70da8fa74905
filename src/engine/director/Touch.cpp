/*
 * Keeps a touch's start, previous and current positions in step, in design points and in window
 * pixels alike.
 */
#include "engine/director/Touch.h"

namespace engine {

Touch* Touch::clone() const {
    auto* copy = new Touch();
    copy->id_ = id_;
    copy->location_ = location_;
    copy->previous_ = previous_;
    copy->start_ = start_;
    copy->viewLocation_ = viewLocation_;
    copy->viewPrevious_ = viewPrevious_;
    copy->viewStart_ = viewStart_;
    copy->autorelease();
    return copy;
}

void Touch::setTouchInfo(int id, const Vec2& location, const Vec2& locationInView) {
    id_ = id;
    location_ = previous_ = start_ = location;
    viewLocation_ = viewPrevious_ = viewStart_ = locationInView;
}

void Touch::moveTo(const Vec2& location, const Vec2& locationInView) {
    // The old location is saved before it is overwritten; in the other order getDelta() would come
    // out as zero.
    previous_ = location_;
    location_ = location;
    viewPrevious_ = viewLocation_;
    viewLocation_ = locationInView;
}

}  // namespace engine
