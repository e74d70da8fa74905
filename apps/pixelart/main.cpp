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
    pixelart::PixelArtApp app;
    std::vector<const char*> rest = {argv[0]};
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--showcase") {
            app.setShowcaseMode(true);
        } else if (arg == "--picture") {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "--picture needs a value\n%s",
                             engine::AppOptions::usage(pixelart::PixelArtApp::identity()).c_str());
                return 2;
            }
            app.setStartPicture(argv[++i]);
        } else if (arg == "--data" && i + 1 < argc && isExistingFolder(argv[i + 1])) {
            std::string why;
            if (!engine::prepareDataDir(argv[i + 1], why)) {
                engine::FileUtils::getInstance()->setWritablePath(argv[++i]);
                continue;
            }
            rest.push_back(argv[i]);
        } else {
            rest.push_back(argv[i]);
        }
    }
    return engine::appMain(
        static_cast<int>(rest.size()), rest.data(), pixelart::PixelArtApp::identity(), app,
        app.isShowcaseMode() ? pixelart::PixelArtApp::showcaseDemoScript() : pixelart::PixelArtApp::demoScript());
}
