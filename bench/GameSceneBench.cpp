// The colouring screen over the shipped main layout on the offscreen GL, with a 100 x 100 picture of 50 colours
// from the player's folder: opening it up to its first frame drawn (files read, fit zoom, board and pen strip
// built, the slide started), and leaving it (the colouring state and the works list written, the 256-unit
// thumbnail rendered and written as PNG, the slide started).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <memory>
#include <string>

#include "board/PixelDisplay.h"
#include "data/GameSaveData.h"
#include "engine/base/Ref.h"
#include "engine/director/Director.h"
#include "engine/platform/FileUtils.h"
#include "engine/platform/SettingsStore.h"
#include "engine/render/GLContext.h"
#include "engine/render/RenderTarget.h"
#include "engine/render/Renderer.h"
#include "engine/scene/Scene.h"
#include "framework/layout/KZLayerJsonEx.h"
#include "framework/utils/KZUtils.h"
#include "model/PixelImage.h"
#include "model/PixelMap.h"
#include "scenes/game/GameScene.h"

namespace {

using namespace engine;

constexpr int kSide = 100;
constexpr int kColors = 50;
constexpr const char* kPicture = "Bench/pic_01";
constexpr float kFrame = 1.0f / 60.0f;

model::Tintel colourOf(int c) {
    return {uint8_t(c * 5), uint8_t(255 - c * 5), uint8_t(c * 11)};
}

struct Setup {
    std::string dir;
    std::unique_ptr<GLContext> context = GLContext::createOffscreen();
    std::unique_ptr<Renderer> renderer = context ? Renderer::create() : nullptr;
    RefPtr<RenderTarget> target;
    RefPtr<Scene> scene;
    std::unique_ptr<scenes::GameScene> game;

    Setup() {
        char pattern[] = "/tmp/pixelart-bench-gamescene-XXXXXX";
        dir = ::mkdtemp(pattern) ? std::string(pattern) + "/" : std::string("/tmp/");
        FileUtils* files = FileUtils::getInstance();
        files->setResourceRoot(PIXELART_RESOURCES);
        files->setWritablePath(dir + "writable/");
        FileUtils::createDirectory(dir + "writable");
        SettingsStore::openInstanceAt(dir + "settings.sqlite");
        if (!renderer) {
            return;
        }
        // The picture is the player's (listed in "worksName"), so it is read from the writable folder.
        model::PixelImage image(kSide, kSide);
        for (int y = 0; y < kSide; ++y) {
            for (int x = 0; x < kSide; ++x) {
                image.addPixel(colourOf(((x * x + 3 * y * y + 7 * x * y) / 53) % kColors), {x, y});
            }
        }
        const std::string folder = framework::KZUtils::getWritableFolderPath("pictureData/Bench");
        model::PixelImage::serializeToFile(image, folder + "pic_01.qm1");
        data::GameSaveData::getInstance()->putNameFirstInList(data::GameSaveData::kWorksName, kPicture);

        Director* d = Director::getInstance();
        d->setFrameSize(768, 1663);
        d->setDesignResolutionSize(768, 1663, ResolutionPolicy::NO_BORDER);
        d->setRenderer(renderer.get());
        target = RenderTarget::create(768, 1663);
        renderer->bindFramebuffer(target->getFramebuffer());
        scene = Scene::create();
        framework::KZLayerJson* layout = framework::KZLayerJsonEx::create("game/json/p001_mainScene.json");
        layout->setIgnoreAnchorPointForPosition(false);
        layout->setAnchorPoint(Vec2(0.5f, 0.5f));
        layout->setPosition(Vec2(384, 831.5f));
        scene->addChild(layout);
        d->runWithScene(scene.get());
        d->mainLoop(kFrame);
        scenes::GameScene::Setup setup;
        setup.layout = layout;
        setup.visibleRect = d->getVisibleRect();
        game = scenes::GameScene::create(setup);
        scene->schedule([this](float dt) { game->update(dt); }, "game");
    }
    ~Setup() {
        game.reset();
        Director::getInstance()->end();
        Director::getInstance()->mainLoop(0.0f);
        Director::getInstance()->setRenderer(nullptr);
        data::GameSaveData::destroy();
        SettingsStore::destroyInstance();
        FileUtils::removeDirectory(dir);
    }
    // Frames as the app's loop runs them: the driver finishes each frame's GL work at the swap.
    void frames(int n) {
        for (int i = 0; i < n; ++i) {
            Director::getInstance()->mainLoop(kFrame);
            context->swapBuffers();
        }
    }
};

Setup& setup() {
    static Setup s;
    return s;
}

// From the tap on a tile to the first frame of the colouring screen drawn.
void BM_GameSceneOpenToFirstFrame(benchmark::State& state) {
    Setup& s = setup();
    if (!s.game) {
        state.SkipWithError("no GL context or no colouring screen");
        return;
    }
    for (auto _ : state) {
        if (!s.game->playOnePicByName(kPicture)) {
            state.SkipWithError("the picture did not open");
            return;
        }
        s.frames(1);
        state.PauseTiming();
        s.frames(20);  // the slide ends
        state.ResumeTiming();
    }
}
BENCHMARK(BM_GameSceneOpenToFirstFrame)->Unit(benchmark::kMillisecond)->UseRealTime();

// The back button's work on the main thread: state and list saved, thumbnail rendered and written.
void BM_GameSceneBackWithThumbnail(benchmark::State& state) {
    Setup& s = setup();
    if (!s.game) {
        state.SkipWithError("no GL context or no colouring screen");
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        s.game->playOnePicByName(kPicture);
        s.frames(20);
        s.game->getBoard()->updateTutorialLayerByPenIndex(1);
        s.game->getBoard()->coloringBlockByWorldPos(s.game->getBoard()->getCellWorldCenter(0, 0), false);
        state.ResumeTiming();
        s.game->onGameSceneBackBtnClicked();
        state.PauseTiming();
        s.frames(20);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_GameSceneBackWithThumbnail)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
