// Framework nodes at work. Targets: a vertical scroll layer of 500 items (image + label each) dragged and flung
// costs under 1 ms of engine work per frame (update + visit + queue), the same with 5,000 items; one touch through
// 200 framework nodes (hit test and dispatch) under 50 us; the mosaic program over a 780 x 780 texture at 26-pixel
// blocks, frames per second beside the plain sprite program (software GL: the figure is the driver's, not ours).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/actions/ActionManager.h"
#include "engine/director/Director.h"
#include "engine/director/FrameDriver.h"
#include "engine/director/Scheduler.h"
#include "engine/platform/FileUtils.h"
#include "engine/platform/Image.h"
#include "engine/render/GLContext.h"
#include "engine/render/RenderTarget.h"
#include "engine/render/Renderer.h"
#include "engine/render/TextureCache.h"
#include "engine/scene/Label.h"
#include "engine/scene/RenderContext.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Sprite.h"
#include "framework/nodes/KZLayer.h"
#include "framework/nodes/KZSprite.h"
#include "framework/scroll/KZScrollLayer.h"
#include "framework/shaders/KZSpriteShader.h"

namespace {

using namespace engine;
using Code = EventTouch::EventCode;

struct GL {
    std::unique_ptr<GLContext> context = GLContext::createOffscreen();
    std::unique_ptr<Renderer> renderer = context ? Renderer::create() : nullptr;
};

GL& gl() {
    static GL g;
    return g;
}

/// A real image file for the items, in a folder of the bench's own.
std::string tileFile() {
    static const std::string path = [] {
        const std::string dir = (std::filesystem::temp_directory_path() / "pixelart-bench-framework").string();
        std::filesystem::create_directories(dir);
        std::vector<uint8_t> px(96 * 96 * 4, 200);
        Image image;
        image.initWithRawData(96, 96, Image::PixelFormat::RGBA8888, std::move(px));
        image.saveToFile(dir + "/tile.png");
        FileUtils::getInstance()->addSearchPath(dir + "/", true);
        FileUtils::getInstance()->addSearchPath(PIXELART_RESOURCES "/");
        return std::string("tile.png");
    }();
    return path;
}

void dispatchTouch(Code code, Touch* touch) {
    EventTouch event(code, {touch});
    Director::getInstance()->getEventDispatcher().dispatchEvent(&event);
}

/// A vertical list of `count` items (a lazily loaded 96 x 96 picture with a label), 120 points apart, in a
/// 768 x 1100 window: about ten items show at a time.
struct ScrollScene {
    RefPtr<Scene> scene = Scene::create();
    framework::KZVScrollLayer* list = nullptr;

    explicit ScrollScene(int count) {
        const std::string file = tileFile();
        framework::KZScrollItems items;
        for (int i = 0; i < count; ++i) {
            framework::KZSprite* picture = framework::KZSprite::spriteWithoutLoad(file);
            picture->setPositionX(200);
            Label* label = Label::createWithTTF("Picture " + std::to_string(i), "fonts/DejaVuSans.ttf", 28);
            if (label != nullptr) {
                label->setPosition(200, 20);
                picture->addChild(label);
            }
            items.emplace_back(framework::KZScrollItem::create(picture, 768, 120));
        }
        list = framework::KZVScrollLayer::create();
        list->initWithItems(items, Rect(0, 300, 768, 1100), nullptr, true, 255, Color3B::WHITE, true, false, true);
        scene->addChild(list);
        scene->onEnter();
        scene->onEnterTransitionDidFinish();
    }
    ~ScrollScene() {
        scene->onExitTransitionDidStart();
        scene->onExit();
        scene->cleanup();
        Director::getInstance()->getScheduler().unscheduleAll();
        Director::getInstance()->getActionManager().removeAllActions();
        stepEngineFrame(0.0f);
    }
};

// One frame per iteration of a repeating gesture: press, 10 frames of drag at 2,000 points/s, release (a fling),
// 30 frames of the fling settling; every other gesture goes the other way. The frame's work: touch dispatch, the
// scheduler and actions, the visit that queues the visible items on the renderer (nothing is drawn).
void BM_ScrollLayerFrame(benchmark::State& state) {
    if (!gl().renderer) {
        state.SkipWithError("no GL ES 2.0 context");
        return;
    }
    Renderer& r = *gl().renderer;
    ScrollScene s(static_cast<int>(state.range(0)));
    RefPtr<Touch> touch = makeRef<Touch>();
    const float dt = 1.0f / 60.0f;
    const float step = 2000.0f * dt;
    const Rect visible(0, 0, 768, 1663);
    int frame = 0, gesture = 0;
    Vec2 at(384, 600);
    for (auto _ : state) {
        const int phase = frame % 42;
        const float direction = (gesture % 2 == 0) ? 1.0f : -1.0f;
        if (phase == 0) {
            at = Vec2(384, direction > 0 ? 600 : 1200);
            touch->setTouchInfo(0, at, at);
            dispatchTouch(Code::BEGAN, touch.get());
        } else if (phase <= 10) {
            at.y += direction * step;
            touch->moveTo(at, at);
            dispatchTouch(Code::MOVED, touch.get());
        } else if (phase == 11) {
            dispatchTouch(Code::ENDED, touch.get());
            ++gesture;
        }
        stepEngineFrame(dt);
        RenderContext context(r, visible);
        s.scene->visit(context);
        r.discardQueued();
        ++frame;
    }
    state.counters["items"] = static_cast<double>(state.range(0));
    state.counters["visible_items"] = [&] {
        int n = 0;
        for (const auto& item : s.list->getItems()) {
            n += item->getContentNode()->isVisible() ? 1 : 0;
        }
        return static_cast<double>(n);
    }();
}
BENCHMARK(BM_ScrollLayerFrame)->Arg(500)->Arg(5000)->Unit(benchmark::kMicrosecond);

// One touch (began and ended) through a tree of 200 framework layers, 20 panels of 10 buttons, every one
// click-able and hit-tested, the touch landing on the back-most button so every listener is asked.
void BM_TouchThrough200Nodes(benchmark::State& state) {
    RefPtr<Scene> scene = Scene::create();
    framework::KZLayer* back = nullptr;
    int clicks = 0;
    for (int p = 0; p < 20; ++p) {
        framework::KZLayer* panel = framework::KZLayer::create();
        panel->setContentSize({768, 80});
        panel->setPosition(0, static_cast<float>(p) * 80.0f);
        scene->addChild(panel);
        for (int b = 0; b < 9; ++b) {
            framework::KZLayer* button = framework::KZLayer::create();
            button->setContentSize({70, 70});
            button->setPosition(static_cast<float>(b) * 80.0f, 5);
            button->setOnClick([&clicks](Node*, framework::KZTouchEvent&) { ++clicks; });
            panel->addChild(button);
            if (back == nullptr) {
                back = button;
            }
        }
        panel->setOnClick([&clicks](Node*, framework::KZTouchEvent&) { ++clicks; });
    }
    scene->onEnter();
    scene->onEnterTransitionDidFinish();
    RefPtr<Touch> touch = makeRef<Touch>();
    const Vec2 at(35, 40);
    for (auto _ : state) {
        touch->setTouchInfo(0, at, at);
        dispatchTouch(Code::BEGAN, touch.get());
        dispatchTouch(Code::ENDED, touch.get());
    }
    state.counters["clicks_per_touch"] = static_cast<double>(clicks) / static_cast<double>(state.iterations());
    scene->onExitTransitionDidStart();
    scene->onExit();
    scene->cleanup();
    stepEngineFrame(0.0f);
}
BENCHMARK(BM_TouchThrough200Nodes)->Unit(benchmark::kMicrosecond);

/// A 780 x 780 picture in a render target, as the import's preview has it.
RenderTarget* picture780() {
    static RefPtr<RenderTarget> target = [] {
        Renderer& r = *gl().renderer;
        RefPtr<RenderTarget> t = RenderTarget::create(780, 780);
        std::vector<uint8_t> px(780 * 780 * 4);
        for (size_t i = 0; i < px.size(); i += 4) {
            const size_t p = i / 4;
            px[i] = static_cast<uint8_t>(p % 251), px[i + 1] = static_cast<uint8_t>((p / 780) % 241);
            px[i + 2] = static_cast<uint8_t>((p * 7) % 239), px[i + 3] = 255;
        }
        RefPtr<Node> root = Node::create();
        Sprite* s = Sprite::createWithTexture(Texture2D::createWithRGBA(px.data(), 780, 780, false));
        s->setAnchorPoint(Vec2(0, 0));
        root->addChild(s);
        t->begin(r);
        RenderContext::visitInto(r, *root);
        t->end(r);
        r.render();
        return t;
    }();
    return target.get();
}

/// Frames per second of one 780 x 780 sprite drawn into a 780 x 780 target: arg 0 the plain sprite program,
/// arg 26 the mosaic program at 26-pixel blocks. Each frame waits for the driver to finish.
void BM_MosaicFrame(benchmark::State& state) {
    if (!gl().renderer) {
        state.SkipWithError("no GL ES 2.0 context");
        return;
    }
    Renderer& r = *gl().renderer;
    RenderTarget* source = picture780();
    RefPtr<RenderTarget> out = RenderTarget::create(780, 780);
    RefPtr<Node> root = Node::create();
    Sprite* sprite = nullptr;
    if (state.range(0) == 0) {
        sprite = Sprite::createWithTexture(source->getTexture());
    } else {
        framework::KZSpriteShaderMosaic* mosaic = framework::KZSpriteShaderMosaic::create(source->getTexture());
        mosaic->setMosaic(static_cast<float>(state.range(0)));
        sprite = mosaic;
    }
    sprite->setFlippedY(true);
    sprite->setAnchorPoint(Vec2(0, 0));
    root->addChild(sprite);
    for (auto _ : state) {
        out->begin(r);
        RenderContext::visitInto(r, *root);
        out->end(r);
        r.render();
        gl().context->swapBuffers();  // offscreen: waits for the frame to be drawn
    }
    state.SetItemsProcessed(state.iterations());  // items per second = frames per second
    state.SetLabel(state.range(0) == 0 ? "plain sprite" : "mosaic 26");
}
BENCHMARK(BM_MosaicFrame)->Arg(0)->Arg(26)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
