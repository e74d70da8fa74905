#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/app/GLView.h"
#include "engine/app/WindowInput.h"
#include "engine/director/Application.h"

namespace engine {

class Renderer;

/// What the runner needs to know of the app it runs: the engine itself knows no game.
struct AppIdentity {
    /// The program's name in its usage text and messages, and the player's folder under $XDG_DATA_HOME.
    std::string name = "app";
    std::string windowTitle = "app";
    /// The design area the scenes are laid out in, points, fitted to the window with the no-border policy. A
    /// headless frame is this size unless --size says otherwise. Must be set (positive).
    Size designSize;
    /// The window's size when --size is not given, pixels; empty: half the design size.
    Size windowSize;
    /// An environment variable that may name the resources folder (empty: none is read).
    std::string resourcesEnvironment;
    /// The name of the resources folder looked for beside the executable and up to three folders above it
    /// (empty: none is looked for).
    std::string resourcesFolder;
    /// Folders tried after all of those (a source tree's, say), in order.
    std::vector<std::string> fallbackResourceDirs;
    /// Lines of the app's own options, added to the usage text.
    std::string extraUsage;
};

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
    /// A window covering the whole screen (--fullscreen); --windowed WxH asks for a window of that size instead.
    bool fullscreen = false;
    /// Headless runs rasterise only the frames a screenshot reads (software GL spends most of a frame filling
    /// pixels); this draws every frame, as a window does.
    bool drawEveryFrame = false;
    /// Headless runs on the real clock instead of the virtual one, a frame every 1/60 s of wall time as a window
    /// does, so the script's waits and drags last about what they say (frames that take longer stretch them).
    bool realTime = false;
    /// The shipped resources folder; empty finds it (see findResourcesDir).
    std::string resourcesDir;
    /// The player's writable folder for this run; empty uses the default ($XDG_DATA_HOME/NAME/). It must be a
    /// folder the run can write in (made when missing).
    std::string dataDir;
    /// The language the game treats as the device's ("fr", "de-de", or 0-12); empty reads the locale.
    std::string language;
    bool help = false;

    /// Reads --headless, --script FILE, --shots DIR, --size WxH, --windowed WxH, --fullscreen, --draw-every-frame,
    /// --real-time, --resources DIR, --data DIR, --language CODE, --help (the last of --windowed and --fullscreen
    /// wins). False with the reason on a bad argument.
    static bool parse(int argc, const char* const* argv, AppOptions& out, std::string& error);
    /// The usage text, with the app's name and sizes.
    static std::string usage(const AppIdentity& app);
};

/// The one place the resources folder is chosen: the folder the user named (--resources) first, then the
/// identity's environment variable, then its resources folder beside the executable (or up to three folders
/// above), then in the current folder, then the fallbacks. The first that is a folder wins; empty when none is.
/// `executable` is the program's path (empty: this process's).
std::string findResourcesDir(const AppOptions& options, const AppIdentity& app, const std::string& executable = {});

/// Checks that the folder can hold the player's files: made when missing, refused (false, with the reason) when
/// it is not a folder or nothing can be written in it.
bool prepareDataDir(const std::string& dir, std::string& error);

struct AppRunResult {
    int exitCode = 0;
    int frames = 0;
    /// Screenshot files written, in order.
    std::vector<std::string> screenshots;
};

/// The host side of the game: makes the view and renderer, sets up the Director (frame size, the app's design size
/// with no-border, renderer, clock), calls the application's launch, then runs the loop until the
/// window is closed or the script quits. Headless runs read a virtual clock that advances exactly 1/60 s per loop
/// (unless realTime) and stop when the script ends (the built-in `defaultScript` when none was given); a window runs
/// on real time. The texts of the script's "say" are printed to stdout (flushed) once their frame is done.
/// Each loop: platform events and the script's input for the frame, both queued on the Director through one
/// WindowInput (the Director dispatches them at the start of its frame), the Director's frame, the window shown,
/// then the screenshots the script asked for. Minimise/restore and the script's background/foreground call the
/// application's hooks.
/// The resources folder (findResourcesDir) becomes the file utility's resource root and the data folder its writable
/// path; a data folder that cannot be used, or a script that cannot be read, ends the run with exit code 2.
AppRunResult runApp(const AppOptions& options, const AppIdentity& identity, Application& app,
                    const std::string& defaultScript);

/// runApp for every platform: the same run, its end reported to `done` (with the exit code, frames and screenshots).
/// On the desktop the loop runs inside this call and `done` is called before it returns; in the browser the loop's
/// turns come from the browser's frame callback after this call has returned (see MainLoop.h), so the app object
/// must outlive the call.
void startApp(const AppOptions& options, const AppIdentity& identity, Application& app,
              const std::string& defaultScript, std::function<void(const AppRunResult&)> done);

/// main() helper: parses the options, runs once the player's folder is ready (PersistentStorage), prints where
/// screenshots went. Returns the process exit code (0 in the browser, where the run goes on after main returns, so
/// the app object must outlive main: make it static).
int appMain(int argc, const char* const* argv, const AppIdentity& identity, Application& app,
            const std::string& defaultScript);

}  // namespace engine
