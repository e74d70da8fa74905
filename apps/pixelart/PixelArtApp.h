#pragma once

#include <memory>
#include <string>
#include <vector>

#include "BoardHarness.h"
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
    /// The script a headless board harness run plays without --script: a few cells coloured, a zoom, screenshots.
    static const char* boardDemoScript();
    /// Takes the shell's own option "--board PICTURE" out of the arguments (the runner reads the rest): the app
    /// then opens that picture on the board harness instead of the showcase. False with the reason when
    /// "--board" has no picture.
    static bool takeBoardOption(std::vector<const char*>& args, std::string& picture, std::string& error);

    /// Opens the picture on the board harness at launch instead of the showcase ("" for the showcase).
    void setBoardPicture(const std::string& picture) { boardPicture_ = picture; }
    /// The board harness keeps a log of what it coloured when in this file (see BoardHarness::openCellLog).
    void setBoardCellLog(const std::string& path) { boardCellLog_ = path; }

    /// Runs the showcase instead of the game; set before launching.
    void setShowcaseMode(bool on) { showcaseMode_ = on; }
    bool isShowcaseMode() const { return showcaseMode_; }

    bool applicationDidFinishLaunching() override;
    void applicationDidEnterBackground() override;
    void applicationWillEnterForeground() override;

    Showcase* getShowcase() const { return showcase_.get(); }
    BoardHarness* getBoardHarness() const { return boardHarness_.get(); }
    int getBackgroundCount() const { return backgroundCount_; }
    int getForegroundCount() const { return foregroundCount_; }
    int getBackKeyCount() const { return backKeys_; }

private:
    bool launchShowcase();
    /// The showcase or the board harness runs instead of the game.
    bool isDeveloperScene() const { return showcaseMode_ || !boardPicture_.empty(); }

    std::unique_ptr<Showcase> showcase_;
    std::unique_ptr<BoardHarness> boardHarness_;
    std::string boardPicture_;
    std::string boardCellLog_;
    bool showcaseMode_ = false;
    int backgroundCount_ = 0;
    int foregroundCount_ = 0;
    int backKeys_ = 0;
};

}  // namespace pixelart
