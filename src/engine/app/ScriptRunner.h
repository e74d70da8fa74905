#pragma once

#include <string>
#include <vector>

#include "engine/app/Script.h"
#include "engine/app/WindowInput.h"

namespace engine {

/// Plays a Script as input, one frame at a time, in design points and virtual time (kFrameSeconds per frame), so a
/// run gives the same input on the same frames every time.
///
/// - wait: the next command runs round(seconds * 60) frames later (or the given number of frames).
/// - tap: press on this frame, release on the next one.
/// - drag: press on this frame, then one move a frame along the line, reaching the end point (and releasing)
///   round(seconds * 60) frames later (at least one).
/// - pinch: fingers 0 and 1 go down kPinchRadius points either side of the centre and spread linearly to
///   radius x scale over the duration, then lift.
/// - drop is handed back to be delivered by the view before the frame runs.
/// - screenshot, say and quit are handed back to be done once the frame is drawn; the commands after a screenshot
///   start on the next frame, so the shot never shows their effect.
class ScriptRunner {
public:
    static constexpr double kFramesPerSecond = 60.0;
    static constexpr double kFrameSeconds = 1.0 / kFramesPerSecond;

    explicit ScriptRunner(Script script) : script_(std::move(script)) {}

    struct FrameResult {
        /// Files to write the drawn frame to, in order.
        std::vector<std::string> screenshots;
        /// Texts of say, in order.
        std::vector<std::string> said;
        bool quit = false;
        /// Files dropped on the window this frame, in order (the host of the view delivers them).
        std::vector<std::string> drops;
    };
    /// Feeds this frame's input to the window input (and so to the director).
    FrameResult beginFrame(WindowInput& input);
    /// True once every command has run (or quit was reached).
    bool isFinished() const { return next_ >= script_.commands.size() && active_ == Active::None; }

    /// Frames a duration takes: round(seconds * 60), never negative.
    static int framesFor(float seconds);

private:
    enum class Active { None, Wait, TapRelease, Drag, Pinch };
    /// Advances the command in progress; true when it is done and the next command may run in this frame.
    bool advance(WindowInput& input);
    void pinchAt(WindowInput& input, float t, bool first, bool last);

    Script script_;
    size_t next_ = 0;
    Active active_ = Active::None;
    ScriptCommand current_;
    int step_ = 0;
    int steps_ = 0;
};

}  // namespace engine
