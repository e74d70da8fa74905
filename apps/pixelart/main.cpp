#include "PixelArtApp.h"
#include "engine/app/AppRunner.h"

int main(int argc, char** argv) {
    // Static: in the browser the run goes on after main has returned.
    static pixelart::PixelArtApp app;
    return engine::appMain(argc, argv, pixelart::PixelArtApp::identity(), app, pixelart::PixelArtApp::demoScript());
}
