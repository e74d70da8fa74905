// Screen capture on the real offscreen GL: the picture, its size with and without the frame size, the flags that
// clipping reads while it renders, and the ways the last capture is saved.
#include <gtest/gtest.h>

#include <memory>

#include "../touch/FrameworkTestSupport.h"
#include "engine/base/Ref.h"
#include "engine/director/Director.h"
#include "engine/platform/FileUtils.h"
#include "engine/platform/Image.h"
#include "engine/render/Renderer.h"
#include "engine/render/Texture2D.h"
#include "engine/render/TextureCache.h"
#include "engine/scene/Layer.h"
#include "framework/utils/KZHost.h"
#include "framework/utils/KZUtils.h"
#include "support/TestSupport.h"

namespace {

using engine::Color4B;
using engine::Image;
using framework::KZUtils;

/// Records the capture flags each time it is drawn.
class FlagProbe : public engine::Node {
public:
    // The node is autoreleased, so it needs a live pool and must be added to a parent to outlive
    // that pool. That is why SetUp makes the pool before it builds the tree.
    static FlagProbe* create() {
        auto* node = new FlagProbe();
        node->autorelease();
        return node;
    }
    // The flags are copied here, in the middle of a render, because the tests expect them cleared
    // again once captureScreen returns. Calling the base visit afterwards keeps normal drawing
    // going.
    void visit(engine::DrawContext& context) override {
        seen.push_back(
            {KZUtils::s_isCaptureScreen, KZUtils::s_isCaptureScreenFrameSize, KZUtils::s_isCaptureScreenOffset});
        engine::Node::visit(context);
    }
    struct Flags {
        bool capturing, frameSize;
        engine::Vec2 offset;
    };
    std::vector<Flags> seen;
};

/// Answers the temporary (40) and album (5) folders and records the rest.
class FolderHost : public framework::KZHost {
public:
    explicit FolderHost(std::string folder) : folder_(std::move(folder)) {}
    void actionVoid(int code, const std::string& text) override { voids.push_back({code, text}); }
    void actionVoidCallback(int, int, const std::string&) override {}
    // Any other code gets an empty string, the same answer as for a folder the host does not have.
    std::string actionRetString(int code, const std::string&) override {
        return code == 40 || code == 5 ? folder_ : std::string();
    }
    std::vector<std::pair<int, std::string>> voids;

private:
    std::string folder_;
};

// Counts y from the top row, so callers turn a height h above the bottom into height - 1 - h. The
// image must have 3 or 4 bytes per pixel; with 3 the alpha is reported as 255.
Color4B pixel(const Image& image, int x, int y) {
    const int bpp = image.getBytesPerPixel();
    const uint8_t* p = image.getData() + (static_cast<size_t>(y) * image.getWidth() + x) * bpp;
    return Color4B(p[0], p[1], p[2], bpp == 4 ? p[3] : 255);
}

class KZUtilsCaptureTest : public ::testing::Test {
protected:
    void SetUp() override {
        renderer_ = frameworktest::processRenderer();
        if (renderer_ == nullptr) {
            // GTEST_SKIP returns from SetUp at once, but TearDown still runs, hence its own check
            // for a null renderer.
            GTEST_SKIP() << "no GL ES 2.0 context (EGL/Mesa missing?)";
        }
        pool_ = std::make_unique<engine::AutoreleasePool>();
        engine::Director* director = engine::Director::getInstance();
        director->setRenderer(renderer_);
        director->setFrameSize(64, 32);
        // Design and frame size are equal, so one point is one pixel until a test changes the
        // frame.
        director->setDesignResolutionSize(64, 32, engine::ResolutionPolicy::NO_BORDER);
        // A red 20 x 10 block at (4, 2) and a half-transparent green one at (30, 0), inside a moved, scaled root.
        root_ = engine::Node::create();
        // The children's positions add to this one: red at (2, 1) lands at (4, 2), green at (28,
        // -1) at (30, 0).
        root_->setPosition(2, 1);
        probe_ = FlagProbe::create();
        root_->addChild(probe_);
        auto* red = engine::LayerColor::create(Color4B::RED, 20, 10);
        red->setPosition(2, 1);
        root_->addChild(red);
        auto* green = engine::LayerColor::create(Color4B(0, 255, 0, 128), 10, 10);
        green->setPosition(28, -1);
        root_->addChild(green);
    }
    void TearDown() override {
        if (renderer_ == nullptr) {
            return;
        }
        // The last capture and the host are static state in KZUtils, so they would leak into the
        // next test. Clearing the host here also covers a test that stopped at a failed ASSERT
        // while its local host was still set.
        KZUtils::releaseLastScreenShot();
        KZUtils::setHost(nullptr);
        engine::Director* director = engine::Director::getInstance();
        director->setRenderer(nullptr);
        // The renderer outlives the fixture, so anything still queued is dropped before the nodes
        // go.
        renderer_->discardQueued();
        // The tree's own reference goes first and the pool's last, so autoreleased nodes are freed
        // in the reset. probe_ is a plain pointer kept alive by the tree and dangles from then on.
        root_ = nullptr;
        pool_.reset();
    }
    // Saves the last capture and decodes it again, so the tests look at what was really written.
    // The checks are EXPECT because ASSERT cannot be used in a function that returns a value.
    Image lastCaptureAsPng(bool unblendAlpha) {
        Image image;
        const std::string file = dir_.file(unblendAlpha ? "straight.png" : "blended.png");
        EXPECT_TRUE(KZUtils::saveLastScreenShot(file, false, unblendAlpha));
        EXPECT_TRUE(image.initWithImageFile(file)) << image.lastError();
        return image;
    }

    engine::Renderer* renderer_ = nullptr;
    std::unique_ptr<engine::AutoreleasePool> pool_;
    engine::RefPtr<engine::Node> root_;
    FlagProbe* probe_ = nullptr;
    testsupport::TempDir dir_;
};

TEST_F(KZUtilsCaptureTest, CapturesTheRectangleWithTheFlagsSetWhileItRenders) {
    engine::Texture2D* texture = KZUtils::captureScreen(root_.get(), engine::Rect(0, 0, 40, 20), false);
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->getPixelsWide(), 40);
    EXPECT_EQ(texture->getPixelsHigh(), 20);
    EXPECT_EQ(engine::TextureCache::getInstance()->getTextureForKey(KZUtils::kCaptureTextureKey), texture);
    EXPECT_EQ(KZUtils::getLastScreenShotTexture(), texture);

    // One capture must visit the tree exactly once.
    ASSERT_EQ(probe_->seen.size(), 1u);
    EXPECT_TRUE(probe_->seen[0].capturing);
    EXPECT_FALSE(probe_->seen[0].frameSize);
    // The offset seen while rendering equals the root's own position, which must be back in place
    // after the capture.
    EXPECT_EQ(probe_->seen[0].offset, engine::Vec2(2, 1));
    EXPECT_FALSE(KZUtils::s_isCaptureScreen);
    EXPECT_EQ(root_->getPosition(), engine::Vec2(2, 1));
    EXPECT_EQ(root_->getScaleX(), 1.0f);

    // Rows top first: the red block spans x 4..23 and y 3..12 from the bottom; green (half alpha) from x 30.
    const Image straight = lastCaptureAsPng(true);
    ASSERT_EQ(straight.getWidth(), 40);
    EXPECT_EQ(pixel(straight, 10, 20 - 1 - 5), Color4B::RED);
    // x 2 lies left of the red block, which starts at 4, so the background has to stay fully
    // transparent.
    EXPECT_EQ(pixel(straight, 2, 20 - 1 - 5).a, 0);
    const Color4B green = pixel(straight, 34, 20 - 1 - 3);
    // Drawn at half alpha, green is stored as about 255 * 128 / 255 = 128. Unblending divides by
    // the alpha again and gives 255; the blended file below keeps 128.
    EXPECT_NEAR(green.g, 255, 2);
    EXPECT_NEAR(green.a, 128, 2);
    const Color4B blended = pixel(lastCaptureAsPng(false), 34, 20 - 1 - 3);
    EXPECT_NEAR(blended.g, 128, 2);
    EXPECT_NEAR(blended.a, 128, 2);

    // JPEG: the picture over black.
    ASSERT_TRUE(KZUtils::saveLastScreenShot(dir_.file("shot.jpg"), true, false));
    Image jpeg;
    ASSERT_TRUE(jpeg.initWithImageFile(dir_.file("shot.jpg")));
    // FF D8 are the two bytes every JPEG starts with, so this shows the format did change and not
    // just the file name.
    EXPECT_EQ(testsupport::readFile(dir_.file("shot.jpg")).substr(0, 2), "\xFF\xD8");
    // JPEG is lossy, so red is only checked to be close to full.
    EXPECT_GT(pixel(jpeg, 10, 14).r, 240);
}

TEST_F(KZUtilsCaptureTest, FrameSizeScalesTheTargetAndAnEmptyRectTakesTheVisibleOne) {
    engine::Director* director = engine::Director::getInstance();
    director->setFrameSize(128, 64);  // two pixels per point
    engine::Texture2D* texture = KZUtils::captureScreen(root_.get(), engine::Rect(0, 0, 40, 20), true);
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->getPixelsWide(), 80);
    EXPECT_EQ(texture->getPixelsHigh(), 40);
    ASSERT_EQ(probe_->seen.size(), 1u);
    EXPECT_TRUE(probe_->seen[0].frameSize);
    EXPECT_FALSE(KZUtils::s_isCaptureScreenFrameSize);
    const Image image = lastCaptureAsPng(true);
    // At two pixels per point, pixel (20, 10 from the bottom) is point (10, 5), inside the red
    // block.
    EXPECT_EQ(pixel(image, 20, 40 - 1 - 10), Color4B::RED);

    director->setFrameSize(64, 32);
    // An empty rectangle gives the whole 64 x 32 visible area.
    texture = KZUtils::captureScreen(root_.get(), engine::Rect(), false);
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->getPixelsWide(), 64);
    EXPECT_EQ(texture->getPixelsHigh(), 32);

    // Nothing to draw with: no capture, and the last one stays.
    director->setRenderer(nullptr);
    EXPECT_EQ(KZUtils::captureScreen(root_.get(), engine::Rect(0, 0, 4, 4), false), nullptr);
    EXPECT_EQ(KZUtils::captureScreen(nullptr, engine::Rect(0, 0, 4, 4), false), nullptr);
    director->setRenderer(renderer_);
    EXPECT_NE(KZUtils::getLastScreenShotTexture(), nullptr);
}

TEST_F(KZUtilsCaptureTest, CaptureFromAFileIsCopiedOrReencoded) {
    Image source;
    // Alpha is 200 as well, so the source has an alpha channel for the JPEG below to lose.
    std::vector<uint8_t> px(8 * 4 * 4, 200);
    ASSERT_TRUE(source.initWithRawData(8, 4, Image::PixelFormat::RGBA8888, std::move(px)));
    ASSERT_TRUE(source.saveToFile(dir_.file("thumb.png")));
    ASSERT_NE(KZUtils::captureScreenFromFile(dir_.file("thumb.png")), nullptr);
    EXPECT_NE(KZUtils::getLastScreenShotTexture(), nullptr);

    ASSERT_TRUE(KZUtils::saveLastScreenShot(dir_.file("copy.png"), false, true));
    // Identical bytes show that a PNG asked for as PNG is copied, not encoded again; the unblend
    // flag makes no difference here.
    EXPECT_EQ(testsupport::readFile(dir_.file("copy.png")), testsupport::readFile(dir_.file("thumb.png")));
    ASSERT_TRUE(KZUtils::saveLastScreenShot(dir_.file("again.jpg"), true, true));
    Image jpeg;
    ASSERT_TRUE(jpeg.initWithImageFile(dir_.file("again.jpg")));
    EXPECT_EQ(jpeg.getWidth(), 8);
    EXPECT_FALSE(jpeg.hasAlpha());

    // Into the host's temporary and album folders.
    FolderHost host(dir_.path());
    // KZUtils is given the address of a local, so it must be reset before this test's scope ends.
    KZUtils::setHost(&host);
    EXPECT_EQ(KZUtils::saveLastScreenShot(true, false), dir_.file("screenshot.jpg"));
    const std::string album = KZUtils::saveLastScreenShotToSystemAlbum("Fashion/pic_03", false, true);
    // The slash is dropped from the name, leaving 13 characters; 14 more and the 4 of ".png"
    // follow the folder.
    ASSERT_EQ(album.size(), dir_.path().size() + std::string("Fashionpic_03").size() + 14 + 4) << album;
    EXPECT_EQ(album.rfind(dir_.file("Fashionpic_03"), 0), 0u);
    EXPECT_TRUE(KZUtils::endWith(album, ".png"));
    EXPECT_TRUE(KZUtils::fileExists(album));
    // Both calls come from the album save, code 17 with the path first and then 34; the save to
    // the temporary folder makes none.
    ASSERT_EQ(host.voids.size(), 2u);
    EXPECT_EQ(host.voids[0], std::make_pair(17, album));
    EXPECT_EQ(host.voids[1].first, 34);

    // Forgotten: nothing to save; a file that cannot be loaded is no capture.
    KZUtils::releaseLastScreenShot();
    EXPECT_EQ(KZUtils::getLastScreenShotTexture(), nullptr);
    EXPECT_FALSE(KZUtils::saveLastScreenShot(dir_.file("none.png"), false, false));
    EXPECT_EQ(KZUtils::saveLastScreenShot(false, false), "");
    testsupport::writeFile(dir_.file("broken.png"), "not a png");
    testsupport::LogCapture log;
    EXPECT_EQ(KZUtils::captureScreenFromFile(dir_.file("broken.png")), nullptr);
    KZUtils::setHost(nullptr);
    // A capture is loaded again so that the empty result below can only come from the absent host.
    ASSERT_NE(KZUtils::captureScreenFromFile(dir_.file("thumb.png")), nullptr);
    EXPECT_EQ(KZUtils::saveLastScreenShot(false, false), "") << "no host, no temporary folder";
}

}  // namespace
