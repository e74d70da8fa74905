// The real game for benchmarks: the application object, its first scene, the main scene on the shipped catalogue,
// on the offscreen GL, in a frame loop of our own that does what the headless runner does (virtual clock moved
// 1/60 s a frame, touches through the window input, the frame sent to the driver) and times each frame's work on
// the main thread.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/app/GLView.h"
#include "engine/app/WindowInput.h"
#include "engine/base/Clock.h"
#include "engine/base/Geometry.h"
#include "host/ScriptedHost.h"
#include "scenes/AppDelegate.h"

namespace engine {
class Node;
class Renderer;
}  // namespace engine
namespace framework {
class KZScrollLayer;
}
namespace scenes {
class P001;
}

namespace benchgame {

/// One frame's cost on the main thread (milliseconds) and what it did.
struct FrameSample {
    double cpuMs = 0;   // thread CPU time of the director's frame: input, updates, actions, visit, draw submission
    double wallMs = 0;  // wall time of the same
    int uploads = 0;    // textures the cache gained (images that arrived from the loader thread)
};

/// Drops the game's process-wide services (network, catalogue, progress, language, tables, settings, session) and
/// the search paths, so that the next launch starts afresh.
void resetServices();

/// Median, 99th percentile and largest of a list of values.
struct Spread {
    double median = 0, p99 = 0, max = 0;
};
Spread spreadOf(std::vector<double> values);

/// Resident size, heap in use, and what the heap holds from the system (in use, free holes, large blocks) of this
/// process, megabytes.
double residentMb();
double heapMb();
double heapHeldMb();

class Game {
public:
    /// A fresh player folder under `scratch` (removed first).
    explicit Game(std::string scratch);
    ~Game();
    Game(const Game&) = delete;
    Game& operator=(const Game&) = delete;

    /// Launches the app and runs frames until the main scene shows and the tiles' images are in. False when the
    /// offscreen GL or the main scene could not be had.
    bool boot();

    /// One frame. With `paced`, the loop then waits out the rest of 1/60 s of wall time, as a window's loop does,
    /// so the loader thread runs beside the frames as it would on a device.
    FrameSample frame();
    void frames(int n);
    void wait(float seconds) { frames(framesFor(seconds)); }
    static int framesFor(float seconds);

    /// Gestures of one finger in design points, as the headless script plays them: press, one move a frame along
    /// the line, release on the frame the end is reached.
    void drag(engine::Vec2 from, engine::Vec2 to, float seconds);
    void tap(engine::Vec2 at);
    /// Two fingers either side of the centre on a horizontal line (the second down a frame after the first), from
    /// `fromRadius` to `toRadius` points off the centre.
    void pinch(engine::Vec2 centre, float fromRadius, float toRadius, float seconds);
    /// The back key (Escape on the desktop).
    void backKey();

    void setPaced(bool paced) { paced_ = paced; }
    /// Frames run from now on are kept in samples().
    void record(bool on) { recording_ = on; }
    const std::vector<FrameSample>& samples() const { return samples_; }

    scenes::P001* main() const;
    engine::Renderer* renderer() const { return renderer_.get(); }
    host::ScriptedHost& host() { return host_; }

    /// A node's centre in world points.
    static engine::Vec2 centreOf(engine::Node* node);
    /// The horizontal list of the category row with this name, or null.
    framework::KZScrollLayer* rowList(const std::string& name) const;
    /// The world y range of the pictures tab's list area (between the head band and the foot bar).
    float listBottom() const;
    float listTop() const;

private:
    std::string scratch_;
    std::unique_ptr<engine::GLView> view_;
    std::unique_ptr<engine::Renderer> renderer_;
    engine::VirtualClock clock_;
    engine::WindowInput input_;
    host::ScriptedHost host_;
    scenes::AppDelegate app_;
    bool launched_ = false;
    bool paced_ = false;
    bool recording_ = false;
    std::vector<FrameSample> samples_;
};

}  // namespace benchgame
