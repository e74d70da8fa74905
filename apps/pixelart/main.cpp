#include <cstdio>
#include <string>
#include <vector>

#include "PixelArtApp.h"
#include "engine/app/AppRunner.h"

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
    const char* script =
        picture.empty() ? pixelart::PixelArtApp::demoScript() : pixelart::PixelArtApp::boardDemoScript();
    return engine::appMain(static_cast<int>(args.size()), args.data(), pixelart::PixelArtApp::identity(), app, script);
}
