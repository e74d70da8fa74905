#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "PixelArtApp.h"
#include "engine/app/AppRunner.h"
#include "engine/platform/FileUtils.h"

namespace {

// A player folder that exists but cannot be written is still the player's: the game runs read-only on it (and
// says so once at start) instead of refusing to start. Anything else --data names is left to the runner.
bool isExistingFolder(const std::string& path) {
    std::error_code ec;
    return std::filesystem::is_directory(path, ec);
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<const char*> args(argv, argv + argc);
    std::string picture;
    std::string error;
    if (!pixelart::PixelArtApp::takeBoardOption(args, picture, error)) {
        std::fprintf(stderr, "pixelart: %s\n", error.c_str());
        return 2;
    }
    // Static: in the browser the run goes on after main has returned.
    static pixelart::PixelArtApp app;
    app.setBoardPicture(picture);
    std::vector<const char*> rest = {args[0]};
    for (size_t i = 1; i < args.size(); ++i) {
        const std::string arg = args[i];
        if (arg == "--showcase") {
            app.setShowcaseMode(true);
        } else if (arg == "--picture") {
            if (i + 1 >= args.size()) {
                std::fprintf(stderr, "--picture needs a value\n%s",
                             engine::AppOptions::usage(pixelart::PixelArtApp::identity()).c_str());
                return 2;
            }
            app.setStartPicture(args[++i]);
        } else if (arg == "--cell-log") {
            // A developer's option of the board harness, so not in the usage text.
            if (i + 1 >= args.size() || picture.empty()) {
                std::fprintf(stderr, "--cell-log needs a file and --board PICTURE\n");
                return 2;
            }
            app.setBoardCellLog(args[++i]);
        } else if (arg == "--data" && i + 1 < args.size() && isExistingFolder(args[i + 1])) {
            std::string why;
            if (!engine::prepareDataDir(args[i + 1], why)) {
                engine::FileUtils::getInstance()->setWritablePath(args[++i]);
                continue;
            }
            rest.push_back(args[i]);
        } else {
            rest.push_back(args[i]);
        }
    }
    const char* script = !picture.empty()       ? pixelart::PixelArtApp::boardDemoScript()
                         : app.isShowcaseMode() ? pixelart::PixelArtApp::showcaseDemoScript()
                                                : pixelart::PixelArtApp::demoScript();
    return engine::appMain(static_cast<int>(rest.size()), rest.data(), pixelart::PixelArtApp::identity(), app, script);
}
