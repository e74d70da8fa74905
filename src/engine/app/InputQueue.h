#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <vector>

#include "engine/base/Geometry.h"
#include "engine/director/ViewMetrics.h"

namespace engine {

/// One finger of a touch event: a small id stable for the life of the touch, and where it is in design points.
struct TouchPoint {
    int id = 0;
    Vec2 location;
};

/// An input event as the dispatcher gets it.
struct InputEvent {
    enum class Kind {
        TouchesBegan,
        TouchesMoved,
        TouchesEnded,
        TouchesCancelled,
        KeyBack,
        KeyMenu,
        Background,
        Foreground
    };
    Kind kind = Kind::TouchesBegan;
    std::vector<TouchPoint> touches;
};

/// Platform input turned into touches and keys and held until the frame hands it on (platform input is queued and
/// dispatched at one point in each frame). Window pixels are converted with the view metrics in force when the
/// input arrives; gestures are made in design points so a pinch looks the same at any window size.
///
/// - Left mouse button: one finger.
/// - Ctrl + left drag: a two-finger pinch about the press point; the first finger follows the pointer (starting
///   kPinchRadius points to the right of it), the second mirrors it.
/// - Wheel: a two-finger pinch about the pointer, each step up spreads the fingers by kWheelStep (down closes
///   them); the gesture ends after kWheelIdleFrames frames without wheel input, or when a button goes down.
/// - Real touches: one finger each.
/// Ids are the lowest free small integers, so a lone mouse finger is 0.
class InputQueue {
public:
    static constexpr float kPinchRadius = 100.0f;
    static constexpr float kWheelStep = 1.1f;
    static constexpr int kWheelIdleFrames = 8;

    void setViewMetrics(const ViewMetrics& metrics) { metrics_ = metrics; }
    const ViewMetrics& getViewMetrics() const { return metrics_; }

    // --- platform side, window pixels (origin top-left) ------------------------------------------------------
    void mouseDown(const Vec2& pixel, bool ctrl);
    void mouseMove(const Vec2& pixel);
    void mouseUp(const Vec2& pixel);
    /// steps > 0 spreads the fingers (zoom in), < 0 closes them.
    void mouseWheel(const Vec2& pixel, float steps);
    /// A device finger (any 64-bit id the platform gives) at a window pixel.
    void fingerDown(int64_t deviceFinger, const Vec2& pixel);
    void fingerMove(int64_t deviceFinger, const Vec2& pixel);
    void fingerUp(int64_t deviceFinger, const Vec2& pixel);

    // --- design side (scripts), design points ----------------------------------------------------------------
    /// A scripted finger; `finger` names it within the script (0, 1, ...), the id handed on is allocated.
    void scriptedDown(int finger, const Vec2& point);
    void scriptedMove(int finger, const Vec2& point);
    void scriptedUp(int finger, const Vec2& point);

    /// Keys and app lifecycle.
    void push(InputEvent::Kind kind);
    /// Cancels every touch in progress (focus lost, going to the background).
    void cancelAll();

    /// Called once per frame before take(): ends an idle wheel pinch.
    void frameTick();
    /// The events queued since the last call, oldest first.
    std::vector<InputEvent> take();

    /// Number of fingers down now.
    size_t activeTouchCount() const { return used_.size(); }

private:
    enum class Mouse { Up, Finger, CtrlPinch };
    // Sources of fingers, so each kind of input keeps its own ids.
    static constexpr int64_t kMouseKey = -1;
    static constexpr int64_t kPinchKeyA = -2;
    static constexpr int64_t kPinchKeyB = -3;
    static constexpr int64_t kScriptKeyBase = -1000;  // scripted finger n -> kScriptKeyBase - n

    int acquire(int64_t key);
    void emit(InputEvent::Kind kind, std::initializer_list<std::pair<int64_t, Vec2>> points);
    void begin(int64_t key, const Vec2& point);
    void move(int64_t key, const Vec2& point);
    void end(int64_t key, const Vec2& point);
    void beginPinch(const Vec2& centre, const Vec2& offset);
    void movePinch(const Vec2& centre, const Vec2& offset);
    void endPinch();

    ViewMetrics metrics_ = ViewMetrics::compute(Size(1, 1), Size(1, 1), ResolutionPolicy::NO_BORDER);
    std::vector<InputEvent> events_;
    std::map<int64_t, int> ids_;    // source key -> id handed on
    std::map<int64_t, Vec2> last_;  // source key -> last design point
    std::set<int> used_;
    Mouse mouse_ = Mouse::Up;
    Vec2 pressPoint_;
    bool wheelPinch_ = false;
    int wheelIdle_ = 0;
    Vec2 pinchCentre_;
    float wheelRadius_ = kPinchRadius;
};

}  // namespace engine
