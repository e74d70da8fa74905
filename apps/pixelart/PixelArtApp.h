#pragma once

#include <memory>
#include <string>

#include "Showcase.h"
#include "engine/app/AppRunner.h"
#include "scenes/AppDelegate.h"

namespace pixelart {

/// The game on a Linux desktop: the game's application object with the desktop host installed. With the showcase
/// mode on it runs the engine showcase scene instead (no host, no game services).
class PixelArtApp : public scenes::AppDelegate {
public:
    /// The script a headless run without --script plays: the splash, then the main scene, sent to the background
    /// and back.
    static const char* demoScript();
    /// The same for the showcase: a few screenshots of it being used.
    static const char* showcaseDemoScript();
    /// Who the game is to the runner: its name, design size 768 x 1663, window size, and where its resources are
    /// looked for ($PIXELART_RESOURCES, a "resources" folder beside the executable or in the current folder, then
    /// the source tree's) when --resources names none.
    static engine::AppIdentity identity();

    /// Runs the showcase instead of the game; set before launching.
    void setShowcaseMode(bool on) { showcaseMode_ = on; }
    bool isShowcaseMode() const { return showcaseMode_; }

    bool applicationDidFinishLaunching() override;
    void applicationDidEnterBackground() override;
    void applicationWillEnterForeground() override;

    Showcase* getShowcase() const { return showcase_.get(); }
    int getBackgroundCount() const { return backgroundCount_; }
    int getForegroundCount() const { return foregroundCount_; }
    int getBackKeyCount() const { return backKeys_; }

private:
    bool launchShowcase();

    std::unique_ptr<Showcase> showcase_;
    bool showcaseMode_ = false;
    int backgroundCount_ = 0;
    int foregroundCount_ = 0;
    int backKeys_ = 0;
};

}  // namespace pixelart
