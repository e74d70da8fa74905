#pragma once

#include "engine/base/Geometry.h"
#include "engine/base/Ref.h"

namespace engine {

/// One finger on the screen, as the event dispatcher hands it to listeners. Locations are design points in world
/// space (y up); the "in view" variants are the window pixels (y down) the platform reported. The id is a small
/// integer (0, 1, ...) given when the touch begins and kept until it ends or is cancelled; a freed id is given
/// to a later touch.
class Touch : public Ref {
public:
    Touch() = default;

    int getId() const { return id_; }
    Vec2 getLocation() const { return location_; }
    Vec2 getPreviousLocation() const { return previous_; }
    Vec2 getStartLocation() const { return start_; }
    /// Location minus previous location, points.
    Vec2 getDelta() const { return location_ - previous_; }
    Vec2 getLocationInView() const { return viewLocation_; }
    Vec2 getPreviousLocationInView() const { return viewPrevious_; }
    Vec2 getStartLocationInView() const { return viewStart_; }

    /// A new autoreleased touch with the same id and locations (for code that keeps a touch past its event).
    Touch* clone() const;

    /// Sets the id and the start, previous and current locations at once (a touch that begins here).
    void setTouchInfo(int id, const Vec2& location, const Vec2& locationInView);
    /// Moves the touch: the current location becomes the previous one.
    void moveTo(const Vec2& location, const Vec2& locationInView);

private:
    int id_ = -1;
    Vec2 location_, previous_, start_;
    Vec2 viewLocation_, viewPrevious_, viewStart_;
};

}  // namespace engine
