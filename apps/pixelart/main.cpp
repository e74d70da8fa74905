#include <cstdio>
#include <string>
#include <vector>

#include "PixelArtApp.h"
#include "engine/app/AppRunner.h"
#include "engine/base/Ref.h"

int main(int argc, char** argv) {
    std::vector<const char*> args(argv, argv + argc);
    std::string picture;
    std::string error;
    if (!pixelart::PixelArtApp::takeBoardOption(args, picture, error)) {
        std::fprintf(stderr, "pixelart: %s\n", error.c_str());
        return 2;
    }
    pixelart::PixelArtApp app;
    app.setBoardPicture(picture);
    const char* script =
        picture.empty() ? pixelart::PixelArtApp::demoScript() : pixelart::PixelArtApp::boardDemoScript();
    const int code =
        engine::appMain(static_cast<int>(args.size()), args.data(), pixelart::PixelArtApp::identity(), app, script);
    // What the last frame autoreleased goes before the app's scenes do, so the pool never holds a freed object.
    engine::AutoreleasePool::current().clear();
    return code;
}
