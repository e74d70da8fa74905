#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "RenderTestSupport.h"
#include "engine/platform/Background.h"
#include "engine/platform/FileUtils.h"
#include "engine/platform/Image.h"
#include "engine/platform/MainThread.h"
#include "engine/platform/OnDemandFiles.h"
#include "engine/render/TextureCache.h"

namespace {

using namespace engine;
using rendertest::GLTest;
using rendertest::solidImage;

class TextureCacheTest : public GLTest {
protected:
    void SetUp() override {
        GLTest::SetUp();
        savedPaths_ = FileUtils::getInstance()->getSearchPaths();
        FileUtils::getInstance()->addSearchPath(dir_.path(), true);
        ASSERT_TRUE(solidImage(3, 2, Color4B(255, 0, 0, 128)).saveToFile(dir_.file("a.png")));
        ASSERT_TRUE(solidImage(5, 5, Color4B::BLUE).saveToFile(dir_.file("b.png")));
        ASSERT_TRUE(solidImage(7, 3, Color4B::GREEN).saveToFile(dir_.file("c.jpg")));
        testsupport::writeFile(dir_.file("broken.png"), "\x89PNG\r\n\x1a\n not really");
        MainThread::setCurrentAsMain();
        MainThread::drain();
    }
    void TearDown() override {
        FileUtils::getInstance()->setSearchPaths(savedPaths_);
        GLTest::TearDown();
    }
    /// Drains the main-thread queue until the cache has delivered every async load (or 5 s pass).
    static void waitForDeliveries(TextureCache& cache) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (cache.pendingAsyncLoads() > 0 && std::chrono::steady_clock::now() < deadline) {
            MainThread::drain();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }

    testsupport::TempDir dir_;
    std::vector<std::string> savedPaths_;
};

TEST_F(TextureCacheTest, LoadsOnceByNameAndPremultiplies) {
    TextureCache cache;
    Texture2D* a = cache.addImage("a.png");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->getPixelsWide(), 3);
    EXPECT_EQ(a->getPixelsHigh(), 2);
    EXPECT_TRUE(a->hasPremultipliedAlpha());
    EXPECT_EQ(cache.addImage("a.png"), a);
    EXPECT_EQ(cache.addImage(dir_.file("a.png")), a);
    EXPECT_EQ(cache.getTextureForKey("a.png"), a);
    EXPECT_EQ(cache.getKeyForTexture(a), dir_.file("a.png"));
    EXPECT_EQ(cache.getTextureCount(), 1u);

    Texture2D* opaque = cache.addImage("c.jpg");  // RGB: opaque, so premultiplied by nature
    ASSERT_NE(opaque, nullptr);
    EXPECT_EQ(opaque->getContentSize(), Size(7, 3));
    EXPECT_TRUE(opaque->hasPremultipliedAlpha());
}

TEST_F(TextureCacheTest, TexturesRejectEmptyAndOversizedPictures) {
    rendertest::LogLines logs;
    EXPECT_EQ(Texture2D::createWithImage(Image()), nullptr);
    EXPECT_EQ(Texture2D::createWithRGBA(nullptr, Texture2D::maxTextureSize() + 1, 1, true), nullptr);
    EXPECT_EQ(Texture2D::createWithRGBA(nullptr, 0, 4, true), nullptr);
    EXPECT_TRUE(logs.capture.contains("outside 1.."));
    Texture2D* texture = Texture2D::createWithRGBA(nullptr, 4, 4, true);
    ASSERT_NE(texture, nullptr);
    const uint8_t pixel[4] = {1, 2, 3, 4};
    EXPECT_TRUE(texture->updateRGBA(3, 3, 1, 1, pixel));
    EXPECT_FALSE(texture->updateRGBA(4, 3, 1, 1, pixel));
    EXPECT_EQ(texture->normalizedRect(Rect(1, 2, 2, 2)), Rect(0.25f, 0.5f, 0.5f, 0.5f));
}

TEST_F(TextureCacheTest, MissingAndDamagedFilesGiveNullWithAReason) {
    TextureCache cache;
    rendertest::LogLines logs;
    EXPECT_EQ(cache.addImage("nope.png"), nullptr);
    EXPECT_TRUE(logs.capture.contains("not found"));
    EXPECT_EQ(cache.addImage("broken.png"), nullptr);
    EXPECT_TRUE(logs.capture.contains("cannot be decoded"));
    EXPECT_EQ(cache.getTextureCount(), 0u);
}

TEST_F(TextureCacheTest, RemovalByKeyByTextureAndOfUnusedOnes) {
    TextureCache cache;
    Texture2D* a = cache.addImage("a.png");
    Texture2D* b = cache.addImage("b.png");
    ASSERT_TRUE(a && b);
    cache.removeTextureForKey("a.png");
    EXPECT_EQ(cache.getTextureForKey("a.png"), nullptr);
    cache.removeTexture(b);
    EXPECT_EQ(cache.getTextureCount(), 0u);

    RefPtr<Texture2D> held = cache.addImage("a.png");
    cache.addImage("b.png");
    AutoreleasePool::current().clear();  // the frame ends: only the cache and `held` keep references
    cache.removeUnusedTextures();
    EXPECT_EQ(cache.getTextureCount(), 1u);
    EXPECT_EQ(cache.getTextureForKey("a.png"), held.get());
    EXPECT_EQ(cache.getTextureForKey("b.png"), nullptr);
}

TEST_F(TextureCacheTest, AsyncLoadsAnswerOnTheMainThreadDrain) {
    TextureCache cache;
    struct Answer {
        std::string name;
        Texture2D* texture;
        bool onMain;
    };
    std::vector<Answer> answers;
    for (const char* name : {"a.png", "nope.png", "broken.png", "b.png"}) {
        cache.addImageAsync(name, [&answers, name](Texture2D* t) {
            answers.push_back({name, t, MainThread::isMainThread()});
        });
    }
    EXPECT_TRUE(answers.empty());  // never inside the request
    waitForDeliveries(cache);
    ASSERT_EQ(answers.size(), 4u);
    for (const Answer& answer : answers) {
        EXPECT_TRUE(answer.onMain) << answer.name;
        const bool shouldLoad = answer.name == "a.png" || answer.name == "b.png";
        EXPECT_EQ(answer.texture != nullptr, shouldLoad) << answer.name;
        if (shouldLoad) {
            EXPECT_EQ(cache.getTextureForKey(answer.name), answer.texture);
        }
    }
    // A cached file answers with the same texture.
    Texture2D* again = nullptr;
    cache.addImageAsync("a.png", [&again](Texture2D* t) { again = t; });
    waitForDeliveries(cache);
    EXPECT_EQ(again, cache.getTextureForKey("a.png"));
    // Removed before the answer: the request still gets the texture it found.
    RefPtr<Texture2D> kept;
    cache.addImageAsync("a.png", [&kept](Texture2D* t) { kept = t; });
    cache.removeTextureForKey("a.png");
    waitForDeliveries(cache);
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->getPixelsWide(), 3);
}

// A burst of arrivals is spread over drains: each uploads no more than the budget, but always one image however
// large, the answers keep the order of the requests, and the loader never runs far ahead of the uploads.
TEST_F(TextureCacheTest, AsyncUploadsKeepToTheBudgetOfADrain) {
    TextureCache cache;
    cache.setAsyncUploadBudget(2 * 25);  // two 5 x 5 images
    std::vector<std::string> names;
    for (int i = 0; i < 5; ++i) {
        names.push_back("d" + std::to_string(i) + ".png");
        ASSERT_TRUE(solidImage(5, 5, Color4B::BLUE).saveToFile(dir_.file(names.back())));
    }
    ASSERT_TRUE(solidImage(9, 9, Color4B::GREEN).saveToFile(dir_.file("big.png")));
    names.insert(names.begin() + 3, "big.png");
    std::vector<std::string> answers;
    for (const std::string& name : names) {
        cache.addImageAsync(name, [&answers, name](Texture2D* t) { answers.push_back(t != nullptr ? name : ""); });
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (MainThread::pending() < static_cast<int>(names.size()) && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    std::vector<size_t> perDrain;
    while (answers.size() < names.size() && perDrain.size() < 20) {
        const size_t before = answers.size();
        MainThread::drain();
        perDrain.push_back(answers.size() - before);
    }
    EXPECT_EQ(answers, names);
    // d0 d1 | d2 | big | d3 d4
    EXPECT_EQ(perDrain, (std::vector<size_t>{2, 1, 1, 2}));
    EXPECT_EQ(cache.pendingAsyncLoads(), 0);

    // Undrained, the loader stops once kMaxDecodedAhead images wait for their upload.
    cache.setAsyncUploadBudget(0);
    for (int i = 0; i < 3 * TextureCache::kMaxDecodedAhead; ++i) {
        cache.removeTextureForKey("b.png");
        cache.addImageAsync("b.png", nullptr);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_LE(MainThread::pending(), TextureCache::kMaxDecodedAhead);
    waitForDeliveries(cache);
    EXPECT_EQ(cache.pendingAsyncLoads(), 0);
}

TEST_F(TextureCacheTest, DestroyingTheCacheDropsUndeliveredLoads) {
    bool called = false;
    {
        TextureCache cache;
        for (int i = 0; i < 20; ++i) {
            cache.addImageAsync("b.png", [&called](Texture2D*) { called = true; });
        }
    }
    MainThread::drain();
    EXPECT_FALSE(called);
}

// Without threads the loads decode in main-thread steps between frames: the same answers, on the main thread, and
// the steps stop while kMaxDecodedAhead images wait for their upload (no step spins in the meantime).
TEST_F(TextureCacheTest, WithoutThreadsAsyncLoadsDecodeInMainThreadSteps) {
    Background::setThreadsAllowed(false);
    TextureCache cache;
    std::vector<std::string> answers;
    for (const char* name : {"a.png", "nope.png", "broken.png", "b.png"}) {
        cache.addImageAsync(name, [&answers, name](Texture2D* t) {
            EXPECT_TRUE(MainThread::isMainThread());
            answers.push_back(t != nullptr ? name : "-");
        });
    }
    EXPECT_EQ(Background::pendingTasks(), 1);
    Background::runAll();
    EXPECT_EQ(answers, (std::vector<std::string>{"-", "a.png", "-", "b.png"}));
    EXPECT_NE(cache.getTextureForKey("b.png"), nullptr);

    // A file the page fetches on demand is fetched without waiting (the answer comes through the queue here, as
    // from the page's event loop), then decoded by a later step.
    std::string png;
    ASSERT_TRUE(solidImage(4, 4, Color4B::GREEN).encodePNG(png));
    testsupport::writeFile(dir_.file("ondemand.txt"), "late/d.png " + std::to_string(png.size()) + "\n");
    int fetches = 0;
    ASSERT_EQ(OnDemandFiles::install(dir_.path(), nullptr,
                                     [&](const std::string& relative, OnDemandFiles::Answer answer) {
                                         ++fetches;
                                         MainThread::post(
                                             [relative, answer, png] { answer(relative == "late/d.png", png, ""); });
                                     }),
              1);
    Texture2D* late = nullptr;
    cache.addImageAsync("late/d.png", [&late](Texture2D* t) { late = t; });
    Background::runAll();
    OnDemandFiles::uninstall();
    EXPECT_EQ(fetches, 1);
    ASSERT_NE(late, nullptr);
    EXPECT_EQ(late->getPixelsWide(), 4);

    // A PNG decodes a few rows a step, so that a large one does not hold a frame; one cut short in its pixel data
    // fails in the step that meets the cut.
    Image tall = solidImage(8, 4096, Color4B(200, 100, 50, 128));
    ASSERT_TRUE(tall.encodePNG(png));
    testsupport::writeFile(dir_.file("tall.png"), png);
    testsupport::writeFile(dir_.file("cut.png"), png.substr(0, png.size() * 3 / 4));
    std::vector<Texture2D*> stepped;
    Background::setBudgetMs(1000);
    std::vector<int> steps;
    for (const char* name : {"tall.png", "cut.png"}) {
        cache.addImageAsync(name, [&stepped](Texture2D* t) { stepped.push_back(t); });
        steps.push_back(0);
        while (Background::pendingTasks() > 0) {
            steps.back() += Background::runSteps();
        }
        MainThread::drain();
    }
    ASSERT_EQ(stepped.size(), 2u);
    ASSERT_NE(stepped[0], nullptr);
    EXPECT_EQ(stepped[0]->getPixelsHigh(), 4096);
    EXPECT_TRUE(stepped[0]->hasPremultipliedAlpha());
    EXPECT_EQ(stepped[1], nullptr);
    EXPECT_GE(steps[0], 8 * 4096 / (8 * 1024)) << "rows a step, not an image a step";
    EXPECT_GE(steps[1], 2) << "the cut is met after the first step";

    cache.setAsyncUploadBudget(0);
    for (int i = 0; i < 3 * TextureCache::kMaxDecodedAhead; ++i) {
        cache.removeTextureForKey("b.png");
        cache.addImageAsync("b.png", nullptr);
    }
    Background::setBudgetMs(1000);
    Background::runSteps();
    EXPECT_EQ(Background::pendingTasks(), 0);
    EXPECT_EQ(MainThread::pending(), TextureCache::kMaxDecodedAhead);
    MainThread::drain();  // the uploads schedule the steps again
    EXPECT_EQ(Background::pendingTasks(), 1);
    Background::runAll();
    EXPECT_EQ(cache.pendingAsyncLoads(), 0);
    Background::setBudgetMs(Background::kDefaultBudgetMs);
    Background::setThreadsAllowed(true);
}

}  // namespace
