#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/app/GLView.h"
#include "engine/app/InputQueue.h"
#include "engine/director/Application.h"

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
    /// Headless runs rasterise only the frames a screenshot reads (software GL spends most of a frame filling
    /// pixels); this draws every frame, as a window does.
    bool drawEveryFrame = false;
    /// The shipped resources folder; empty finds it beside the executable (or from $PIXELART_RESOURCES).
    std::string resourcesDir;
    /// The player's writable folder for this run; empty uses the default ($XDG_DATA_HOME/pixelart/).
    std::string dataDir;
    /// The language the game treats as the device's ("fr", "de-de", or 0-12); empty reads the locale.
    std::string language;
    bool help = false;

    /// Reads --headless, --script FILE, --shots DIR, --size WxH, --draw-every-frame, --resources DIR, --data DIR,
    /// --language CODE, --help. False with the reason on a bad argument.
    static bool parse(int argc, const char* const* argv, AppOptions& out, std::string& error);
    static const char* usage();
};

struct AppRunResult {
    int exitCode = 0;
    int frames = 0;
    /// Screenshot files written, in order.
    std::vector<std::string> screenshots;
};

/// The host side of the game: makes the view and renderer, sets up the Director (frame size, design size
/// 768 x 1663 with no-border, renderer, clock), calls the application's launch, then runs the loop until the
/// window is closed or the script quits. Headless runs read a virtual clock that advances exactly 1/60 s per loop
/// and stop when the script ends (the built-in `defaultScript` when none was given); a window runs on real time.
/// Each loop: platform events, the script's input for the frame, the queued input handed to the Director (which
/// dispatches it at the start of its frame), the Director's frame, the window shown, then the screenshots the
/// script asked for. Minimise/restore and the script's background/foreground call the application's hooks.
AppRunResult runApp(const AppOptions& options, Application& app, const std::string& defaultScript);

/// main() helper: parses the options, runs, prints where screenshots went. Returns the process exit code.
int appMain(int argc, const char* const* argv, Application& app, const std::string& defaultScript);

}  // namespace engine
