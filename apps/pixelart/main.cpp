#include "PixelArtApp.h"
#include "engine/app/AppRunner.h"

int main(int argc, char** argv) {
    pixelart::PixelArtApp app;
    return engine::appMain(argc, argv, pixelart::PixelArtApp::identity(), app, pixelart::PixelArtApp::demoScript());
}
