#pragma once

#include <memory>
#include <string>
#include <vector>

#include "BoardHarness.h"
#include "Showcase.h"
#include "engine/app/AppRunner.h"
#include "engine/director/Application.h"

namespace pixelart {

/// The application object of the shell: sets up the resource paths and runs the showcase scene.
class PixelArtApp : public engine::Application {
public:
    /// The script a headless run without --script plays: a few screenshots of the showcase being used.
    static const char* demoScript();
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

    bool applicationDidFinishLaunching() override;
    /// Stops the director's frames until the app comes back.
    void applicationDidEnterBackground() override;
    void applicationWillEnterForeground() override;

    Showcase* getShowcase() const { return showcase_.get(); }
    BoardHarness* getBoardHarness() const { return boardHarness_.get(); }
    int getBackgroundCount() const { return backgroundCount_; }
    int getForegroundCount() const { return foregroundCount_; }
    int getBackKeyCount() const { return backKeys_; }

private:
    std::unique_ptr<Showcase> showcase_;
    std::unique_ptr<BoardHarness> boardHarness_;
    std::string boardPicture_;
    int backgroundCount_ = 0;
    int foregroundCount_ = 0;
    int backKeys_ = 0;
};

}  // namespace pixelart
