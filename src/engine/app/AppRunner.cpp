/*
 * Carries an app from its command line to an exit code. appMain() parses the options, waits for
 * the persistent storage and calls startApp(), which sets up files, language, script, view,
 * renderer and clock in that order, lets the app launch, and gives runMainLoop() a closure that
 * plays one frame per call. Everything the frames share sits in a RunState held by shared
 * pointers, and its finish() takes the set-up down again before the result is reported. runApp()
 * is the blocking way in for callers that have their options ready.
 */
#include "engine/app/AppRunner.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <thread>

#include "engine/app/MainLoop.h"
#include "engine/app/ScriptRunner.h"
#include "engine/base/Clock.h"
#include "engine/base/Log.h"
#include "engine/director/Director.h"
#include "engine/platform/FileUtils.h"
#include "engine/platform/Image.h"
#include "engine/platform/Language.h"
#include "engine/platform/OnDemandFiles.h"
#include "engine/platform/PersistentStorage.h"
#include "engine/render/ProgramCache.h"
#include "engine/render/Renderer.h"
#include "engine/render/TextureCache.h"
#include "engine/render/text/FontCache.h"

namespace engine {

namespace {

// The error text in parse() spells these limits out, so they change together.
constexpr int kMinSide = 16;
constexpr int kMaxSide = 8192;

/// One side of WxH: decimal digits only (no sign, no spaces), within the limits; a number too large for an int
/// is refused, never wrapped.
bool parseSide(std::string_view text, int& out) {
    if (text.empty() || text.front() < '0' || text.front() > '9') {
        return false;
    }
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
    // Reading stops at the first character that is no digit, so the end is compared too: "1280px"
    // stops at the p and is refused.
    return ec == std::errc() && end == text.data() + text.size() && out >= kMinSide && out <= kMaxSide;
}

bool parseSize(const std::string& text, Size& out) {
    // Splits at the first x: "1280x720x2" leaves "720x2" as the height, which parseSide() refuses.
    // The caller's size is written only when both sides are good.
    const size_t x = text.find_first_of("xX");
    int w = 0, h = 0;
    if (x == std::string::npos || !parseSide(std::string_view(text).substr(0, x), w) ||
        !parseSide(std::string_view(text).substr(x + 1), h)) {
        return false;
    }
    out = Size(static_cast<float>(w), static_cast<float>(h));
    return true;
}

bool isFolder(const std::string& path) {
    std::error_code ec;
    // The error code form answers false for a path that cannot be examined instead of throwing.
    return !path.empty() && std::filesystem::is_directory(path, ec);
}

std::string shotPath(const std::string& dir, const std::string& file) {
    const std::filesystem::path path(file);
    // A script may name an absolute path, which ignores the shots folder; "a/b.png" with
    // "out/shots" becomes "out/shots/a/b.png".
    if (path.is_absolute() || dir.empty()) {
        return file;
    }
    return (std::filesystem::path(dir) / path).string();
}

bool saveShot(const GLView& view, const std::string& path) {
    Image image;
    if (!view.readFrame(image)) {
        logError("app", "cannot read the frame back for %s", path.c_str());
        return false;
    }
    std::error_code ec;
    const std::filesystem::path parent = std::filesystem::path(path).parent_path();
    // A bare file name has no parent to make. The error code is not examined, because a folder
    // that could not be made shows up as a failed save just below.
    if (!parent.empty()) {
        std::filesystem::create_directories(parent, ec);
    }
    if (!image.saveToFile(path, true)) {
        logError("app", "cannot write the screenshot %s", path.c_str());
        return false;
    }
    return true;
}

}  // namespace

namespace {

Size windowSizeOf(const AppIdentity& app) {
    if (app.windowSize.width > 0 && app.windowSize.height > 0) {
        return app.windowSize;
    }
    // Without a window size of its own the app gets half its design size, rounded: 1135x640 opens
    // at 568x320.
    return Size(std::round(app.designSize.width / 2), std::round(app.designSize.height / 2));
}

std::string sizeText(const Size& size) {
    return std::to_string(static_cast<int>(std::lround(size.width))) + "x" +
           std::to_string(static_cast<int>(std::lround(size.height)));
}

}  // namespace

// The default sizes shown come from the same values startApp() falls back to, so the help follows
// the identity. extraUsage is appended as it is and has to bring its own line breaks.
std::string AppOptions::usage(const AppIdentity& app) {
    return "usage: " + app.name +
           " [--headless] [--script FILE] [--shots DIR] [--size WxH] [--windowed WxH] [--fullscreen]\n"
           "  [--draw-every-frame] [--real-time] [--resources DIR] [--data DIR] [--language CODE]\n"
           "  --headless      draw offscreen (also chosen when there is no display)\n"
           "  --script FILE   play the input script (tap, drag, pinch, wait, screenshot, quit ...)\n"
           "  --shots DIR     folder for the script's screenshots (default out/shots)\n"
           "  --size WxH      frame size in pixels (window " +
           sizeText(windowSizeOf(app)) + ", headless " + sizeText(app.designSize) +
           ")\n"
           "  --windowed WxH  a window of that size in pixels\n"
           "  --fullscreen    a window covering the whole screen\n"
           "  --draw-every-frame  headless: fill the pixels of every frame, not only of those screenshots read\n"
           "  --real-time     headless: run on the real clock at 60 frames a second, as a window does\n"
           "  --resources DIR the shipped resources folder (default: found beside the executable)\n"
           "  --data DIR      the player's folder for this run (default $XDG_DATA_HOME/" +
           app.name +
           ")\n"
           "  --language CODE the language to use instead of the locale's (fr, de-de, ... or 0-12)\n" +
           app.extraUsage;
}

// The first match wins: the option, the environment variable, the named folder near the
// executable, the same folder under the working directory, then the fallback list. An empty result
// means nothing was found, which startApp() logs without stopping.
std::string findResourcesDir(const AppOptions& options, const AppIdentity& app, const std::string& executable) {
    namespace fs = std::filesystem;
    if (!options.resourcesDir.empty()) {
        // The user's choice is not second-guessed: parse() refused it when it is not a folder.
        return options.resourcesDir;
    }
    if (!app.resourcesEnvironment.empty()) {
        // An unset variable, or one that names no folder, falls through to the next place without
        // a message.
        if (const char* dir = std::getenv(app.resourcesEnvironment.c_str()); dir != nullptr && isFolder(dir)) {
            return dir;
        }
    }
    if (!app.resourcesFolder.empty()) {
        std::error_code ec;
        // An empty executable means the running process is asked for its own path. If that fails,
        // ec leaves dir empty and the loop below is skipped.
        const fs::path exe = executable.empty() ? fs::read_symlink("/proc/self/exe", ec) : fs::path(executable);
        fs::path dir = ec ? fs::path() : exe.parent_path();
        // Looks in the executable's folder and three levels up: for /opt/game/build/bin/app these
        // are bin, build, game and /opt.
        for (int up = 0; up <= 3 && !dir.empty(); ++up) {
            if (isFolder((dir / app.resourcesFolder).string())) {
                return (dir / app.resourcesFolder).string();
            }
            // The root is its own parent, so going on would only test it again.
            if (dir == dir.parent_path()) {
                break;
            }
            dir = dir.parent_path();
        }
        if (isFolder(app.resourcesFolder)) {
            // Made absolute so that a later change of working directory does not move it.
            return fs::absolute(app.resourcesFolder, ec).string();
        }
    }
    for (const std::string& dir : app.fallbackResourceDirs) {
        if (isFolder(dir)) {
            return dir;
        }
    }
    return {};
}

// Makes the folder if needed and proves it can be written to. On failure, error holds a message
// ready to show, and a folder made on the way stays.
bool prepareDataDir(const std::string& dir, std::string& error) {
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::file_status status = fs::status(dir, ec);
    if (fs::exists(status) && !fs::is_directory(status)) {
        error = "--data: " + dir + " is not a folder";
        return false;
    }
    if (!fs::exists(status) && !fs::create_directories(dir, ec)) {
        // A false result can come with a clear ec, so the reason is added only when there is one.
        error = "--data: cannot make the folder " + dir + (ec ? " (" + ec.message() + ")" : std::string());
        return false;
    }
    // Permission bits do not tell (root passes them, a read-only mount does not): write a file and remove it.
    std::string probe = (fs::path(dir) / ".write-check-XXXXXX").string();
    // mkstemp() fills in the X's inside the string and creates a file under an unused name, so
    // nothing the player keeps there is overwritten.
    const int fd = ::mkstemp(probe.data());
    if (fd < 0) {
        error = "--data: cannot write in " + dir + " (" + std::strerror(errno) + ")";
        return false;
    }
    ::close(fd);
    ::unlink(probe.c_str());
    return true;
}

// Fills out as it reads, so after a false return it holds the options seen before the bad one and
// should not be used. When an option is repeated, the last one counts.
bool AppOptions::parse(int argc, const char* const* argv, AppOptions& out, std::string& error) {
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // Takes the next argument and moves i past it, so the loop does not read it as an option.
        // Whatever follows is taken: "--shots --headless" names a folder called --headless.
        auto value = [&](std::string& into) {
            if (i + 1 >= argc) {
                error = arg + " needs a value";
                return false;
            }
            into = argv[++i];
            return true;
        };
        std::string text;
        if (arg == "--headless") {
            out.headless = true;
        } else if (arg == "--script") {
            if (!value(out.scriptFile)) {
                return false;
            }
        } else if (arg == "--shots") {
            if (!value(out.shotsDir)) {
                return false;
            }
        } else if (arg == "--size" || arg == "--windowed") {
            if (!value(text)) {
                return false;
            }
            if (!parseSize(text, out.frameSize)) {
                error = arg + " wants WxH with sides of 16 to 8192 pixels, not " + text;
                return false;
            }
            // Both options share frameSize, and order matters for the rest: "--fullscreen
            // --windowed 800x600" ends as a window, the reverse order as full screen.
            if (arg == "--windowed") {
                out.fullscreen = false;
            }
        } else if (arg == "--fullscreen") {
            out.fullscreen = true;
        } else if (arg == "--draw-every-frame") {
            out.drawEveryFrame = true;
        } else if (arg == "--real-time") {
            out.realTime = true;
        } else if (arg == "--resources") {
            if (!value(out.resourcesDir)) {
                return false;
            }
            if (!FileUtils::getInstance()->isDirectoryExist(out.resourcesDir)) {
                error = "--resources: no folder " + out.resourcesDir;
                return false;
            }
        } else if (arg == "--data") {
            if (!value(out.dataDir)) {
                return false;
            }
        } else if (arg == "--language") {
            LanguageType language;
            if (!value(out.language)) {
                return false;
            }
            // Parsed here only to refuse an unknown code early; the text is what is kept, and
            // startApp() parses it again.
            if (!Language::parse(out.language, language)) {
                error = "--language: unknown language " + out.language;
                return false;
            }
        } else if (arg == "--help" || arg == "-h") {
            // Parsing goes on after this, so a bad argument later in the line still ends in an
            // error rather than the help.
            out.help = true;
        } else {
            error = "unknown argument " + arg;
            return false;
        }
    }
    return true;
}

namespace {

/// What one run holds from its start to its end. It lives on the heap: in the browser the loop's turns come from the
/// frame callback, long after the function that started the run has returned.
struct RunState {
    explicit RunState(Director& d) : director(&d), input(d) {}

    AppRunResult result;
    std::unique_ptr<GLView> view;
    std::unique_ptr<Renderer> renderer;
    // Both clocks live here because the director is given a bare pointer to one of them; finish()
    // clears that pointer before they go.
    VirtualClock virtualClock;
    RealClock realClock;
    Director* director = nullptr;
    WindowInput input;
    std::unique_ptr<ScriptRunner> runner;
    // Input that came before going to the background is still dispatched (by this frame), so the app is sent away
    // after the frame; coming back happens at once, so the input after it is taken and the frame is drawn.
    bool background = false;
    // Set by the lifecycle handler and cleared either by the frame after presenting or by a return
    // to the foreground that arrives first.
    bool sendAway = false;
    bool finished = false;

    // Runs when the launch is refused and when the loop ends; the flag makes a second call
    // harmless. The order matters: the director ends first, then the caches empty, and the
    // renderer goes before the view.
    void finish() {
        if (finished) {
            return;
        }
        finished = true;
        director->end();
        // Workers of loaders and imports stop before anything they use goes.
        director->runShutdownHooks();
        director->purgeCachedData();
        director->setRenderer(nullptr);
        director->setClock(nullptr);
        // GL objects go while the context is still there. The texture cache goes whole: its loading thread must
        // stop before the process's static services (the file utility it reads through) are torn down.
        TextureCache::getInstance()->removeAllTextures();
        TextureCache::destroyInstance();
        FontCache::getInstance()->releaseTextures();
        ProgramCache::getInstance()->removeAllPrograms();
        renderer.reset();
        view.reset();
        // The shared clock may be the virtual one above, which is destroyed with this state.
        Clock::setShared(nullptr);
    }
};

}  // namespace

// Reports through done: straight away with code 2 when the data folder or script cannot be used,
// with 1 for other set-up failures, otherwise when the loop ends. The app is held by reference,
// also inside the frame closure, so it has to outlive the run, not just this call.
void startApp(const AppOptions& options, const AppIdentity& identity, Application& app,
              const std::string& defaultScript, std::function<void(const AppRunResult&)> done) {
    AppRunResult early;
    // Captures locals by reference, so it serves only the set-up; the frame closure must not use
    // it.
    auto fail = [&](int code) {
        early.exitCode = code;
        done(early);
    };
    if (!ENGINE_CHECK(identity.designSize.width > 0 && identity.designSize.height > 0,
                      "the app's identity needs a positive design size")) {
        return fail(1);
    }
    const bool wantHeadless = options.headless || !GLView::hasDisplayEnvironment();
    FileUtils* files = FileUtils::getInstance();
    files->setApplicationName(identity.name);
    if (const std::string resources = findResourcesDir(options, identity); !resources.empty()) {
        files->setResourceRoot(resources);
        // The browser build fetches the files its listing names from the site's copy of the resources folder.
        OnDemandFiles::install(resources, OnDemandFiles::siteFetcher(identity.resourcesFolder + "/"),
                               OnDemandFiles::siteAsyncFetcher(identity.resourcesFolder + "/"));
    } else {
        logError("app", "no resources folder found; --resources DIR names one");
    }
    if (!options.dataDir.empty()) {
        std::string why;
        if (!prepareDataDir(options.dataDir, why)) {
            logError("app", "%s", why.c_str());
            return fail(2);
        }
        files->setWritablePath(options.dataDir);
    }
    // An unknown code is passed over silently here; for a command line parse() has refused it
    // already.
    if (LanguageType language; !options.language.empty() && Language::parse(options.language, language)) {
        Language::setDeviceLanguage(language);
    }

    Script script;
    std::string error;
    bool haveScript = false;
    // Read before any window is created, so a bad script ends the run without one flashing up.
    if (!options.scriptFile.empty()) {
        if (!Script::load(options.scriptFile, script, error)) {
            logError("app", "%s", error.c_str());
            return fail(2);
        }
        haveScript = true;
    }

    // The app's hook runs before the attributes are read, so what it sets there reaches the view.
    app.initGLContextAttrs();
    const GLContextAttrs attrs = Application::getGLContextAttrs();
    GLViewOptions viewOptions;
    viewOptions.headless = wantHeadless;
    viewOptions.title = identity.windowTitle;
    viewOptions.designSize = identity.designSize;
    viewOptions.depthBits = attrs.depthBits;
    viewOptions.stencilBits = attrs.stencilBits;
    viewOptions.fullscreen = options.fullscreen;
    // An explicit size wins, then the design size for headless, then the window default. For a
    // 2048x1536 design with no window size given, that is 2048x1536 headless and 1024x768 in a
    // window. Testing the width is enough for parsed options, as parseSize() sets both sides.
    viewOptions.frameSize = options.frameSize.width > 0 ? options.frameSize
                            : wantHeadless              ? viewOptions.designSize
                                                        : windowSizeOf(identity);
    Director* director = Director::getInstance();
    auto s = std::make_shared<RunState>(*director);
    s->view = GLView::create(viewOptions);
    if (s->view == nullptr) {
        return fail(1);
    }
    GLView& view = *s->view;
    // Asks the view that was made, not wantHeadless. Without a script a headless run would have
    // nothing to bring it to an end, so the built-in one steps in; a window may simply run until
    // it is closed.
    if (view.isHeadless() && !haveScript) {
        if (!Script::parse(defaultScript, script, error)) {
            logError("app", "built-in script: %s", error.c_str());
            return fail(1);
        }
        haveScript = true;
    }
    s->renderer = Renderer::create();
    if (s->renderer == nullptr) {
        return fail(1);
    }

    const Size design = viewOptions.designSize;
    // Sizes, renderer and clock are in place before applicationDidFinishLaunching(), so the app
    // can rely on them while it builds its first scene.
    director->setFrameSize(view.getFrameSize().width, view.getFrameSize().height);
    director->setDesignResolutionSize(design.width, design.height, ResolutionPolicy::NO_BORDER);
    director->setRenderer(s->renderer.get());
    // With virtual time each frame advances by the same step however long it took to draw, so a
    // script sees the same times on a slow and a fast machine.
    const bool virtualTime = view.isHeadless() && !options.realTime;
    // The cast gives both branches a common pointer type; two different clock classes would not
    // compile here.
    director->setClock(virtualTime ? static_cast<Clock*>(&s->virtualClock) : &s->realClock);
    director->setAnimationInterval(ScriptRunner::kFrameSeconds);
    director->startAnimation();
    if (virtualTime) {
        Clock::setShared(&s->virtualClock);
    }

    if (!app.applicationDidFinishLaunching()) {
        // The director already points at the renderer and clock of this state, so they are
        // detached before the state is dropped.
        s->finish();
        return fail(1);
    }

    s->input.setViewMetrics(view.getViewMetrics());
    // A bare pointer on purpose: the handler is stored in the state's own input, and a shared one
    // would form a cycle that keeps the state alive for good.
    RunState* state = s.get();
    s->input.setLifecycleHandler([state, &app](AppEvent event) {
        if (event == AppEvent::Background) {
            // A second Background while the app is already away asks for nothing.
            state->sendAway = !state->background;
            return;
        }
        // Foreground came before the frame could send the app away: it is told of leaving first,
        // so it still hears both calls, in order.
        if (state->sendAway) {
            app.applicationDidEnterBackground();
            state->background = true;
            state->sendAway = false;
        }
        if (state->background) {
            state->background = false;
            app.applicationWillEnterForeground();
        }
    });
    if (haveScript) {
        s->runner = std::make_unique<ScriptRunner>(std::move(script));
    }

    // One turn of the loop: true asks for another, false ends the run. It holds the shared state,
    // which therefore lives as long as the loop keeps this closure, and is mutable because
    // nextFrame moves on.
    auto frame = [s, &app, shotsDir = options.shotsDir, drawEveryFrame = options.drawEveryFrame, virtualTime,
                  nextFrame = std::chrono::steady_clock::now()]() mutable {
        GLView& v = *s->view;
        // A phone sends an app to the background before it ends it; a closed window or a finished script ends the
        // run in the foreground, and the app is told so.
        auto end = [&s, &app] {
            if (!s->background) {
                app.applicationWillTerminate();
            }
            return false;
        };
        if (!v.pollEvents(s->input)) {
            return end();
        }
        if (virtualTime) {
            // Moved on before the script and the main loop run, so both see this frame's time.
            s->virtualClock.advance(ScriptRunner::kFrameSeconds);
        }
        ScriptRunner::FrameResult scripted;
        if (s->runner != nullptr) {
            // Scripted input joins what pollEvents() delivered and is there before the main loop
            // runs. Without a runner the result stays empty and the steps below do nothing.
            scripted = s->runner->beginFrame(s->input);
        }
        for (const std::string& file : scripted.drops) {
            // A failed drop, like a failed screenshot below, marks the exit code but lets the run
            // go on.
            if (!v.dropFile(file)) {
                s->result.exitCode = 1;
            }
        }
        s->input.frameTick();
        const auto frameStart = std::chrono::steady_clock::now();
        // A window draws every frame; a headless run needs pixels only when a screenshot will read
        // them or the option asks for all frames.
        v.bindFrame(*s->renderer, !v.isHeadless() || drawEveryFrame || !scripted.screenshots.empty());
        s->director->mainLoop();
        v.present(*s->renderer);
        if (s->sendAway) {
            s->sendAway = false;
            s->background = true;
            app.applicationDidEnterBackground();
        }
        if (!v.isHeadless() && mainLoopBlocks()) {
            // Without vsync (some desktops, Xvfb) the loop would spin: hold it to the animation interval.
            const auto period =
                std::chrono::duration<double>(s->director->isAnimating() ? ScriptRunner::kFrameSeconds : 0.05);
            // Counted from the frame's start, so at 60 frames a second 10 ms of work leaves under
            // 7 ms of sleep, and a frame that vsync already held back does not wait again.
            std::this_thread::sleep_until(frameStart + std::chrono::duration_cast<std::chrono::nanoseconds>(period));
        } else if (v.isHeadless() && !virtualTime) {
            // Held to a schedule of frames rather than to each frame's start, so the script keeps to wall time over
            // a run; after a stall longer than a few frames the schedule starts again instead of racing to catch up.
            const auto period = std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                std::chrono::duration<double>(ScriptRunner::kFrameSeconds));
            nextFrame += period;
            const auto now = std::chrono::steady_clock::now();
            // At 60 frames a second this is about 67 ms behind. Smaller delays are made up by
            // shorter sleeps in the frames after.
            if (now - nextFrame > 4 * period) {
                nextFrame = now;
            }
            std::this_thread::sleep_until(nextFrame);
        }
        ++s->result.frames;

        // Comes after presenting and before the quit test, so a screenshot asked for in the
        // script's last frame is still saved.
        for (const std::string& file : scripted.screenshots) {
            const std::string path = shotPath(shotsDir, file);
            if (saveShot(v, path)) {
                s->result.screenshots.push_back(path);
            } else {
                s->result.exitCode = 1;
            }
        }
        for (const std::string& text : scripted.said) {
            std::printf("%s\n", text.c_str());
        }
        if (!scripted.said.empty()) {
            // Flushed each time so that a program reading the output through a pipe gets the lines
            // as they are said.
            std::fflush(stdout);
        }
        // A finished script ends only a headless run; a window stays open for the user unless the
        // script quits.
        if (scripted.quit || (v.isHeadless() && s->runner != nullptr && s->runner->isFinished())) {
            return end();
        }
        return true;
    };
    // Tears down before reporting, so done() finds the director and caches already released; the
    // result is still valid because s is held here.
    runMainLoop(std::move(frame), [s, done = std::move(done)] {
        s->finish();
        done(s->result);
    });
}

AppRunResult runApp(const AppOptions& options, const AppIdentity& identity, Application& app,
                    const std::string& defaultScript) {
    AppRunResult result;
    bool ended = false;
    // Capturing locals by reference works only while the loop runs inside this call; the check
    // below catches a loop that returned early.
    startApp(options, identity, app, defaultScript, [&](const AppRunResult& r) {
        result = r;
        ended = true;
    });
    (void)ENGINE_CHECK(ended, "runApp needs a main loop that returns when the run ends (startApp serves the browser)");
    return result;
}

// Bad arguments give 2 with the usage on stderr, so they never mix with real output; --help gives
// 0 and prints to stdout.
int appMain(int argc, const char* const* argv, const AppIdentity& identity, Application& app,
            const std::string& defaultScript) {
    AppOptions options;
    std::string error;
    if (!AppOptions::parse(argc, argv, options, error)) {
        std::fprintf(stderr, "%s\n%s", error.c_str(), AppOptions::usage(identity).c_str());
        return 2;
    }
    if (options.help) {
        std::fputs(AppOptions::usage(identity).c_str(), stdout);
        return 0;
    }
    // The exit code is known here only where the loop returns at the end of the run (the desktop); in the browser
    // the run goes on after main has returned, so everything the run needs is held by value.
    auto exitCode = std::make_shared<int>(0);
    // The app is the one thing captured by reference, so the caller must keep it alive beyond main
    // where the loop outlasts it.
    PersistentStorage::whenReady([options, identity, &app, defaultScript, exitCode] {
        startApp(options, identity, app, defaultScript, [name = identity.name, exitCode](const AppRunResult& result) {
            if (!result.screenshots.empty()) {
                std::error_code ec;
                // The heading names the folder of the first screenshot only. Absolute paths in a
                // script can put others elsewhere, so each path is listed below it.
                const std::string dir =
                    std::filesystem::absolute(std::filesystem::path(result.screenshots.front()).parent_path(), ec)
                        .string();
                std::printf("%s: %zu screenshot(s) written to %s/\n", name.c_str(), result.screenshots.size(),
                            dir.c_str());
                for (const std::string& shot : result.screenshots) {
                    std::printf("  %s\n", shot.c_str());
                }
            }
            *exitCode = result.exitCode;
        });
    });
    // Still 0 when the run has not ended by now, since the callback sets it later.
    return *exitCode;
}

}  // namespace engine
