#pragma once

namespace engine {

/// The colour, depth and stencil bits the host asks for when it makes the GL context.
struct GLContextAttrs {
    int redBits = 8;
    int greenBits = 8;
    int blueBits = 8;
    int alphaBits = 8;
    int depthBits = 24;
    int stencilBits = 8;
};

/// The game's application object. The host layer makes one, asks initGLContextAttrs() before it makes the view,
/// calls applicationDidFinishLaunching() once the director and view exist, then runs the director's frames, and
/// calls the background / foreground hooks when the system sends the app away and brings it back, and the
/// termination hook when the run ends in the foreground. Main thread.
class Application {
public:
    Application();
    virtual ~Application();
    Application(const Application&) = delete;
    Application& operator=(const Application&) = delete;

    /// The one live application object, or null.
    static Application* getInstance();

    /// Sets the GL context attributes (setGLContextAttrs) before the view exists; the defaults are kept otherwise.
    virtual void initGLContextAttrs() {}
    /// Start-up; false makes the host quit.
    virtual bool applicationDidFinishLaunching() = 0;
    /// The app went to the background.
    virtual void applicationDidEnterBackground() = 0;
    /// The app is coming back to the foreground.
    virtual void applicationWillEnterForeground() = 0;
    /// The run ends while the app is in the foreground (its window closed, or a headless script over), with the
    /// director and view still there. Not called when it ends in the background: the background hook has run.
    virtual void applicationWillTerminate() {}

    static void setGLContextAttrs(const GLContextAttrs& attrs);
    static GLContextAttrs getGLContextAttrs();
};

}  // namespace engine
