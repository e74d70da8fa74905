#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <map>
#include <utility>

#include "engine/base/Geometry.h"
#include "engine/director/Event.h"
#include "engine/director/ViewMetrics.h"

namespace engine {

class Director;

/// The app going away and coming back, as the window or a script reports it.
enum class AppEvent { Background, Foreground };

/// The window layer's input: the mouse, the wheel, device fingers and keys turned into fingers and keys on the
/// director's one input queue (Director::queueTouches, queueKey). A finger is handed on under a key of its own
/// source, in window pixels (scripted fingers in design points); the director gives the touch ids and converts to
/// design points. Nothing is held here but the state of the gestures.
///
/// - Left mouse button: one finger.
/// - Ctrl + left drag: a two-finger pinch about the press point; the first finger follows the pointer (starting
///   kPinchRadius points to the right of it), the second mirrors it.
/// - Wheel: a two-finger pinch about the pointer, each step up spreads the fingers by kWheelStep (down closes
///   them); the gesture ends after kWheelIdleFrames frames without wheel input, or when a button goes down.
/// - Real touches: one finger each.
/// Gesture distances are design points made pixels with the view's scale, so a pinch looks the same at any window
/// size. Going to the background and back is reported to the lifecycle handler as it arrives, so input that follows
/// it is queued after the app reacted.
class WindowInput {
public:
    static constexpr float kPinchRadius = 100.0f;
    static constexpr float kWheelStep = 1.1f;
    static constexpr int kWheelIdleFrames = 8;

    explicit WindowInput(Director& director) : director_(director) {}

    /// The view's mapping: its frame size goes to the director at once (input after a resize is converted for the
    /// new size) and its scale sizes the gestures.
    void setViewMetrics(const ViewMetrics& metrics);
    /// Called with background and foreground as they arrive (empty: they are ignored).
    void setLifecycleHandler(std::function<void(AppEvent)> handler) { lifecycle_ = std::move(handler); }

    // --- platform side, window pixels (origin top-left) ------------------------------------------------------
    void mouseDown(const Vec2& pixel, bool ctrl);
    void mouseMove(const Vec2& pixel);
    void mouseUp(const Vec2& pixel);
    /// steps > 0 spreads the fingers (zoom in), < 0 closes them.
    void mouseWheel(const Vec2& pixel, float steps);
    /// A device finger (any non-negative 64-bit id the platform gives) at a window pixel.
    void fingerDown(int64_t deviceFinger, const Vec2& pixel);
    void fingerMove(int64_t deviceFinger, const Vec2& pixel);
    void fingerUp(int64_t deviceFinger, const Vec2& pixel);

    // --- design side (scripts), design points ----------------------------------------------------------------
    /// A scripted finger; `finger` names it within the script (0, 1, ...).
    void scriptedDown(int finger, const Vec2& point);
    void scriptedMove(int finger, const Vec2& point);
    void scriptedUp(int finger, const Vec2& point);

    /// A key pressed and released (back, menu).
    void key(KeyCode code);
    /// The app going to the background or coming back.
    void lifecycle(AppEvent event);
    /// Cancels every touch in progress (focus lost, going to the background): the director cancels the touches
    /// that are down at its next dispatch, and the gestures here start afresh.
    void cancelAll();

    /// Called once per frame: ends an idle wheel pinch.
    void frameTick();

    /// Fingers of this source that are down now.
    size_t activeFingerCount() const { return down_.size(); }

private:
    enum class Mouse { Up, Finger, CtrlPinch };
    // Sources of fingers, so each kind of input keeps its own keys.
    static constexpr int64_t kMouseKey = -1;
    static constexpr int64_t kPinchKeyA = -2;
    static constexpr int64_t kPinchKeyB = -3;
    static constexpr int64_t kScriptKeyBase = -1000;  // scripted finger n -> kScriptKeyBase - n

    void send(EventTouch::EventCode code, std::initializer_list<std::pair<int64_t, Vec2>> fingers, bool inDesign);
    void beginPinch(const Vec2& centre, const Vec2& offset);
    void movePinch(const Vec2& centre, const Vec2& offset);
    void endPinch();
    float pixelsPerPoint() const { return scale_; }

    Director& director_;
    std::function<void(AppEvent)> lifecycle_;
    float scale_ = 1.0f;
    std::map<int64_t, Vec2> down_;  // source key -> last position (pixels, or design points when scripted)
    Mouse mouse_ = Mouse::Up;
    Vec2 pressPixel_;
    bool wheelPinch_ = false;
    int wheelIdle_ = 0;
    Vec2 pinchCentre_;
    float wheelRadius_ = kPinchRadius;  // points
};

}  // namespace engine
