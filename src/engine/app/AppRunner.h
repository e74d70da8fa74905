#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/app/GLView.h"
#include "engine/app/InputQueue.h"

namespace engine {

class Renderer;

/// Command-line options of an app built on the runner.
struct AppOptions {
    /// Forced headless (also chosen when there is no display).
    bool headless = false;
    /// Script of input to play (see Script); empty for none.
    std::string scriptFile;
    /// Folder that relative screenshot names of a script go to.
    std::string shotsDir = "out/shots";
    /// Frame size in pixels; zero picks the default (the window's, or the design size when headless).
    Size frameSize;
    bool help = false;

    /// Reads --headless, --script FILE, --shots DIR, --size WxH, --help. False with the reason on a bad argument.
    static bool parse(int argc, const char* const* argv, AppOptions& out, std::string& error);
    static const char* usage();
};

/// What the runner drives: the game's application object.
class AppClient {
public:
    virtual ~AppClient() = default;
    /// The view and renderer are ready: build the first scene. False ends the run.
    virtual bool applicationDidFinishLaunching(GLView& view, Renderer& renderer) = 0;
    virtual void applicationDidEnterBackground() {}
    virtual void applicationWillEnterForeground() {}
    /// The frame's input, handed on at the start of the frame, oldest first.
    virtual void dispatchInput(const std::vector<InputEvent>& events) = 0;
    /// One frame of dt seconds: advance the game and queue its drawing on the renderer. Not called while in the
    /// background.
    virtual void drawFrame(float dt, Renderer& renderer) = 0;
    /// The loop is over: drop scenes and textures (the GL context is still current).
    virtual void applicationWillTerminate() {}
    /// The colour the frame is cleared to.
    virtual Color4F clearColor() const { return Color4F::BLACK; }
};

struct AppRunResult {
    int exitCode = 0;
    int frames = 0;
    /// Screenshot files written, in order.
    std::vector<std::string> screenshots;
};

/// The main loop. A window runs on real time (dt measured, capped at 0.25 s) until it is closed or the script
/// quits; headless runs advance a virtual clock by exactly 1/60 s per loop and stop when the script ends (the
/// built-in `defaultScript` when none was given). Each loop: platform events, the script's input for the frame,
/// dispatch of the queued input, the client's frame, then screenshots the script asked for.
AppRunResult runApp(const AppOptions& options, AppClient& client, const std::string& defaultScript);

/// main() helper: parses the options, runs, prints where screenshots went. Returns the process exit code.
int appMain(int argc, const char* const* argv, AppClient& client, const std::string& defaultScript);

}  // namespace engine
