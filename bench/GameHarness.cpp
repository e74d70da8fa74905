/*
 * Runs the game headless for benchmarks and measures it. boot() must succeed first: it wires the
 * director, clock, host and input together and steps frames until the main scene is ready. From
 * then on every gesture is queued on the input and carried out by frame(), which moves the virtual
 * clock, runs the director once and can store a sample. The director, the texture cache and the
 * framework's clock and host are process-wide, so the destructor detaches them from this object's
 * members before those die. The free functions turn samples and process memory into figures.
 */
#include "GameHarness.h"

#include <malloc.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <thread>
#include <utility>

#include "../tests/scenes/ServiceReset.h"
#include "data/ConfigLanguageSetting.h"
#include "data/ConfigTemplates.h"
#include "data/GameSaveData.h"
#include "data/PicDataManager.h"
#include "engine/app/AppRunner.h"
#include "engine/app/ScriptRunner.h"
#include "engine/director/Director.h"
#include "engine/platform/FileUtils.h"
#include "engine/platform/Language.h"
#include "engine/platform/SettingsStore.h"
#include "engine/render/ProgramCache.h"
#include "engine/render/Renderer.h"
#include "engine/render/TextureCache.h"
#include "engine/render/text/FontCache.h"
#include "engine/scene/Scene.h"
#include "framework/layout/KZLayerJsonEx.h"
#include "framework/scroll/KZScrollLayer.h"
#include "framework/touch/KZBase.h"
#include "framework/utils/KZUtils.h"
#include "network/NetworkPortal.h"
#include "network/VersionManager.h"
#include "scenes/GameSession.h"
#include "scenes/P001.h"

namespace benchgame {
namespace {

using SteadyClock = std::chrono::steady_clock;

// Counts only the calling thread's CPU time, so sleeping and the work of other threads don't show
// up in it.
double threadCpuMs() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) * 1e3 + static_cast<double>(ts.tv_nsec) / 1e6;
}

}  // namespace

void resetServices() {
    scenetest::resetServices();
}

// Takes its own copy because it sorts. An empty list gives all zeros and returns before back()
// could be called on nothing.
Spread spreadOf(std::vector<double> values) {
    Spread s;
    if (values.empty()) {
        return s;
    }
    std::sort(values.begin(), values.end());
    auto at = [&](double q) {
        // Nearest rank, so the result is always a measured value: of 4 values the median is
        // ceil(2) - 1 = index 1, the lower middle one. Of 150 values p99 is ceil(148.5) - 1 =
        // index 148, the second largest; below 100 values p99 equals the maximum.
        const auto i = static_cast<size_t>(std::ceil(q * static_cast<double>(values.size()))) - 1;
        return values[std::min(i, values.size() - 1)];
    };
    s.median = at(0.5);
    s.p99 = at(0.99);
    s.max = values.back();
    return s;
}

double residentMb() {
    long pages = 0, resident = 0;
    if (FILE* f = std::fopen("/proc/self/statm", "r")) {
        // The second number is the resident set in pages, hence the page size below. An unreadable
        // file or a short parse yields 0.
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) {
            resident = 0;
        }
        std::fclose(f);
    }
    return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

double heapMb() {
    const struct mallinfo2 info = mallinfo2();
    // Blocks that malloc maps on their own are not part of uordblks, so hblkhd is added to cover
    // them.
    return static_cast<double>(info.uordblks + info.hblkhd) / (1024.0 * 1024.0);
}

double heapHeldMb() {
    const struct mallinfo2 info = mallinfo2();
    return static_cast<double>(info.arena + info.hblkhd) / (1024.0 * 1024.0);
}

Game::Game(std::string scratch) : scratch_(std::move(scratch)), input_(*engine::Director::getInstance()) {}

// The order matters: textures and programs are released while the renderer and view still exist,
// then the renderer goes before the view it was created after. The shared clock, the host and the
// gesture clock point into this object, so they are cleared before its members are destroyed.
Game::~Game() {
    engine::Director* director = engine::Director::getInstance();
    // Set only once boot() has wired up the director; a boot that failed earlier has no running
    // director to end.
    if (launched_) {
        director->end();
        director->mainLoop(0.0f);
        director->purgeCachedData();
    }
    director->setRenderer(nullptr);
    director->setClock(nullptr);
    engine::TextureCache::getInstance()->removeAllTextures();
    engine::TextureCache::destroyInstance();
    engine::FontCache::getInstance()->releaseTextures();
    engine::ProgramCache::getInstance()->removeAllPrograms();
    renderer_.reset();
    view_.reset();
    engine::Clock::setShared(nullptr);
    framework::KZUtils::setHost(nullptr);
    framework::KZBase::setClock(nullptr);
    resetServices();
    // The error code overload keeps a failed removal from throwing out of the destructor.
    std::error_code ignored;
    std::filesystem::remove_all(scratch_, ignored);
}

bool Game::boot() {
    std::error_code ignored;
    std::filesystem::remove_all(scratch_, ignored);
    resetServices();
    engine::FileUtils* files = engine::FileUtils::getInstance();
    files->setApplicationName("pixelart-bench");
    files->setResourceRoot(PIXELART_RESOURCES);
    const std::string data = scratch_ + "/data/";
    std::string why;
    if (!engine::prepareDataDir(data, why)) {
        std::fprintf(stderr, "%s\n", why.c_str());
        return false;
    }
    files->setWritablePath(data);
    engine::Language::setDeviceLanguage(engine::LanguageType::English);

    // Has to run before the attributes are read back, since the view takes its depth and stencil
    // bits from them.
    app_.initGLContextAttrs();
    const engine::GLContextAttrs attrs = engine::Application::getGLContextAttrs();
    engine::GLViewOptions options;
    options.headless = true;
    options.designSize = engine::Size(scenes::AppDelegate::kDesignWidth, scenes::AppDelegate::kDesignHeight);
    options.frameSize = options.designSize;
    options.depthBits = attrs.depthBits;
    options.stencilBits = attrs.stencilBits;
    view_ = engine::GLView::create(options);
    renderer_ = view_ ? engine::Renderer::create() : nullptr;
    if (!renderer_) {
        return false;
    }
    engine::Director* director = engine::Director::getInstance();
    director->setFrameSize(view_->getFrameSize().width, view_->getFrameSize().height);
    director->setDesignResolutionSize(options.designSize.width, options.designSize.height,
                                      engine::ResolutionPolicy::NO_BORDER);
    director->setRenderer(renderer_.get());
    director->setClock(&clock_);
    director->setAnimationInterval(engine::ScriptRunner::kFrameSeconds);
    director->startAnimation();
    engine::Clock::setShared(&clock_);
    framework::KZUtils::setHost(&host_);
    // Gestures are timed on the virtual clock too (a release within 300 ms flings), so a drag means the same at
    // any frame rate: unpaced runs go much faster than 60 frames a second.
    framework::KZBase::setClock([this] { return static_cast<std::int64_t>(clock_.now() * 1000.0); });
    // Set before the launch call, so that a launch that fails is still ended by the destructor.
    launched_ = true;
    if (!app_.applicationDidFinishLaunching()) {
        return false;
    }
    input_.setViewMetrics(view_->getViewMetrics());
    // The splash holds for its minimum time while the main scene is built behind it; then the tiles' images.
    for (int i = 0; i < 60 * 30; ++i) {
        // At most 1800 frames, which is 30 s on the virtual clock, whatever the wall time.
        frame();
        scenes::P001* m = main();
        // The main scene object can exist while the splash is still running, so it must also be
        // the running scene, with no image load pending.
        if (m != nullptr && director->getRunningScene() == m->getScene() &&
            engine::TextureCache::getInstance()->pendingAsyncLoads() == 0) {
            frames(30);
            return true;
        }
    }
    return false;
}

scenes::P001* Game::main() const {
    return scenes::GameSession::getInstance()->getP001<scenes::P001>();
}

int Game::framesFor(float seconds) {
    return engine::ScriptRunner::framesFor(seconds);
}

// Clock and input are advanced before the director runs, so the frame sees the new time and the
// touches queued for it. Binding and presenting fall outside both measurements.
FrameSample Game::frame() {
    const SteadyClock::time_point start = SteadyClock::now();
    clock_.advance(engine::ScriptRunner::kFrameSeconds);
    input_.frameTick();
    engine::TextureCache* cache = engine::TextureCache::getInstance();
    const size_t texturesBefore = cache->getTextureCount();
    // The frames nobody reads are not rasterised, as in every headless run: what is timed is the engine's work.
    view_->bindFrame(*renderer_, false);
    const double cpu0 = threadCpuMs();
    const SteadyClock::time_point wall0 = SteadyClock::now();
    engine::Director::getInstance()->mainLoop();
    FrameSample sample;
    sample.wallMs = std::chrono::duration<double, std::milli>(SteadyClock::now() - wall0).count();
    sample.cpuMs = threadCpuMs() - cpu0;
    const size_t texturesAfter = cache->getTextureCount();
    // A net difference: going from 40 to 43 textures counts 3, while a drop from 40 to 38 counts 0
    // instead of wrapping the unsigned subtraction.
    sample.uploads = texturesAfter > texturesBefore ? static_cast<int>(texturesAfter - texturesBefore) : 0;
    view_->present(*renderer_);
    if (recording_) {
        samples_.push_back(sample);
    }
    if (paced_) {
        // The deadline counts from this frame's start, so an overlong frame returns at once and
        // later frames don't hurry to catch up.
        std::this_thread::sleep_until(start + std::chrono::microseconds(16667));
    }
    return sample;
}

void Game::frames(int n) {
    for (int i = 0; i < n; ++i) {
        frame();
    }
}

// Takes steps + 1 frames, and at least 2. With 4 steps the moves land at 1/4, 1/2 and 3/4 of the
// way, and the end point shares its frame with the release.
void Game::drag(engine::Vec2 from, engine::Vec2 to, float seconds) {
    const int steps = std::max(1, framesFor(seconds));
    input_.scriptedDown(0, from);
    frame();
    for (int i = 1; i < steps; ++i) {
        const float t = static_cast<float>(i) / static_cast<float>(steps);
        input_.scriptedMove(0, from + (to - from) * t);
        frame();
    }
    input_.scriptedMove(0, to);
    input_.scriptedUp(0, to);
    frame();
}

// Press and release get a frame each, so they are 1/60 s apart on the virtual clock.
void Game::tap(engine::Vec2 at) {
    input_.scriptedDown(0, at);
    frame();
    input_.scriptedUp(0, at);
    frame();
}

void Game::pinch(engine::Vec2 centre, float fromRadius, float toRadius, float seconds) {
    const int steps = std::max(1, framesFor(seconds));
    auto at = [&](float r) { return std::pair{centre + engine::Vec2(r, 0), centre - engine::Vec2(r, 0)}; };
    // The second finger lands a frame after the first, as a hand's do.
    input_.scriptedDown(0, at(fromRadius).first);
    frame();
    input_.scriptedDown(1, at(fromRadius).second);
    frame();
    // Runs up to and including steps, so the last move reaches toRadius exactly: 100 to 200 in 4
    // steps gives 125, 150, 175, 200. Unlike in drag(), the release then has a frame of its own.
    for (int i = 1; i <= steps; ++i) {
        const auto [a, b] =
            at(fromRadius + (toRadius - fromRadius) * static_cast<float>(i) / static_cast<float>(steps));
        input_.scriptedMove(0, a);
        input_.scriptedMove(1, b);
        frame();
    }
    input_.scriptedUp(1, at(toRadius).second);
    input_.scriptedUp(0, at(toRadius).first);
    frame();
}

void Game::backKey() {
    input_.key(engine::KeyCode::KEY_BACK);
    frame();
}

engine::Vec2 Game::centreOf(engine::Node* node) {
    const engine::Size size = node->getContentSize();
    return node->convertToWorldSpace(engine::Vec2(size.width / 2, size.height / 2));
}

// Null before the main scene or its category list exists, when no row's content node has the name,
// or when the matching row has no such child.
framework::KZScrollLayer* Game::rowList(const std::string& name) const {
    scenes::P001* m = main();
    if (m == nullptr || m->getCategoryList() == nullptr) {
        return nullptr;
    }
    for (const auto& row : m->getCategoryList()->getItems()) {
        if (row->getContentNode()->getName() == name) {
            return row->getContentNode()->getChildByName<framework::KZScrollLayer>("picScrollLayer");
        }
    }
    return nullptr;
}

// Needs the main scene, so call it only after boot() has succeeded. The holder's position is in
// its parent's space, which is why the parent does the conversion.
float Game::listBottom() const {
    engine::Node* holder = main()->getSceneJson()->getSubNode("midScrollLayer");
    return holder->getParent()->convertToWorldSpace(holder->getPosition()).y;
}

float Game::listTop() const {
    engine::Node* holder = main()->getSceneJson()->getSubNode("midScrollLayer");
    // The height is added unconverted, so the result is in world points only while the holder and
    // its ancestors are unscaled.
    return listBottom() + holder->getContentSize().height;
}

}  // namespace benchgame
