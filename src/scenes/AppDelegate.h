#pragma once

#include <cstdint>
#include <string>

#include "engine/base/RefPtr.h"
#include "engine/director/Application.h"

namespace engine {
class EventListenerCustom;
class Ref;
}  // namespace engine

namespace scenes {

/// The application object: starts the services that live as long as the process, shows the first scene while the
/// main scene is built, and saves and reminds when the app goes to the background. The host layer (the platform's
/// bridge host) is installed by whoever runs it, before applicationDidFinishLaunching.
class AppDelegate : public engine::Application {
public:
    /// The design area every scene is laid out in, with the no-border policy.
    static constexpr float kDesignWidth = 768.0f;
    static constexpr float kDesignHeight = 1663.0f;
    /// Seconds after start (and after a long stay in the background) until host data is refreshed.
    static constexpr float kRefreshDelay = 2.0f;
    /// A stay in the background longer than this (milliseconds) refreshes host data on return.
    static constexpr std::int64_t kLongStayMs = 89999;

    AppDelegate();
    ~AppDelegate() override;

    /// The folder of a language's resources ("fr-fr/", ...), "" for English, Chinese and unknown numbers.
    static std::string languageFolder(int language);

    /// A picture to open as soon as the main scene shows ("" for none); set before launching.
    void setStartPicture(const std::string& name) { startPicture_ = name; }

    void initGLContextAttrs() override;
    bool applicationDidFinishLaunching() override;
    void applicationDidEnterBackground() override;
    void applicationWillEnterForeground() override;
    /// The window closed (or the run ended) in the middle of a picture: it is saved as for the background.
    void applicationWillTerminate() override;

    /// Whether the player's folder could not be written at start (progress is then not kept).
    bool isReadOnly() const { return readOnly_; }
    /// How often host data was refreshed (the refresh timer fired).
    int getRefreshCount() const { return refreshes_; }

private:
    void startRefreshTimer();
    void refreshHostData();
    void checkWritableFolder();
    void chooseLanguage();
    void saveOpenPicture();

    engine::RefPtr<engine::Ref> timerTarget_;
    engine::EventListenerCustom* moreGameListener_ = nullptr;
    std::int64_t backgroundTime_ = 0;
    std::string startPicture_;
    bool readOnly_ = false;
    int refreshes_ = 0;
};

}  // namespace scenes
