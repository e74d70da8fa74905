/*
 * Renders skeletons off a small generated texture page and checks the pictures, the number of draw
 * calls and single pixels. The fixture builds the page texture, an atlas whose loader returns that
 * texture, and the skeleton data, in that order, because each is made from the one before. The
 * drawing tests then create their nodes from the one shared data object, pose them, and pass them
 * to a renderer visit. The last test draws nothing: it follows an atlas file from a worker thread
 * to the thread that makes the textures.
 */
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "SkeletonTestSupport.h"
#include "engine/render/RenderTestSupport.h"
#include "engine/render/RenderTypes.h"
#include "engine/scene/RenderContext.h"
#include "engine/skeleton/SkeletonAnimation.h"
#include "support/TestSupport.h"
#include "support/TestTextures.h"

using namespace engine;

namespace {

// The hero page: body red, head green, arm blue, cloth yellow, each with a darker 1-pixel edge so the pictures'
// orientation shows in the goldens.
Texture2D* heroPage() {
    // Pixels with x from 48 and y from 8 match no branch and stay transparent. An edge pixel such
    // as (10, 0) becomes 220/3, 40/3, 40/3, which is (73, 13, 13).
    return testsupport::makeTexture(64, 32, [](int x, int y) {
        Color4B c(0, 0, 0, 0);
        if (x < 32) {
            c = Color4B(220, 40, 40, 255);
        } else if (x < 48 && y < 16) {
            c = Color4B(40, 200, 60, 255);
        } else if (x >= 48 && y < 8) {
            c = Color4B(40, 60, 220, 255);
        } else if (x < 48) {
            c = Color4B(230, 210, 40, 255);
        }
        // Darken the top row of each picture's area: shows which way up it is drawn.
        if (c.a != 0 && (y == 0 || (y == 16 && x >= 32))) {
            c = Color4B(c.r / 3, c.g / 3, c.b / 3, 255);
        }
        return c;
    });
}

class SkeletonDrawTest : public rendertest::GLTest {
protected:
    void SetUp() override {
        GLTest::SetUp();
        // A skip raised in the base SetUp only returns from that function, so it has to be tested
        // here before a texture is made.
        if (IsSkipped()) {
            return;
        }
        page_ = heroPage();
        // The loader ignores the names it is given and hands out a plain pointer; page_ holds a
        // reference for the length of the test.
        auto atlas = skeletontest::heroAtlas([this](const std::string&, const std::string&) { return page_.get(); });
        data_ = skeletontest::heroData(atlas);
        ASSERT_TRUE(data_);
    }
    RefPtr<Texture2D> page_;
    std::shared_ptr<SkeletonData> data_;
};

}  // namespace

TEST_F(SkeletonDrawTest, ThreePosesOfAWalkMatchTheirGoldens) {
    RefPtr<SkeletonAnimation> hero = SkeletonAnimation::createWithData(data_);
    ASSERT_TRUE(hero);
    hero->setPosition(Vec2(64, 16));
    hero->setAnimation(0, "walk", true);
    const float times[] = {0.0f, 0.25f, 0.5f};
    const char* names[] = {"skeleton_walk_0", "skeleton_walk_1", "skeleton_walk_2"};
    float now = 0.0f;
    for (int i = 0; i < 3; ++i) {
        // update() takes elapsed time while the table holds absolute times, so the steps are 0,
        // 0.25 and 0.25 seconds.
        hero->update(times[i] - now);
        now = times[i];
        const Image image = renderScene(128, 96, [&](Renderer& r) { RenderContext::visitInto(r, *hero); });
        EXPECT_TRUE(rendertest::matchesGolden(image, names[i])) << names[i];
    }
}

TEST_F(SkeletonDrawTest, SkeletonsSharingAPageDrawInOneCall) {
    std::vector<RefPtr<SkeletonAnimation>> heroes;
    RefPtr<Node> root = Node::create();
    for (int i = 0; i < 20; ++i) {
        RefPtr<SkeletonAnimation> hero = SkeletonAnimation::createWithData(data_);
        hero->getSkeleton().setAttachment("cape", "");  // the additive cape would need a second blend state
        hero->setPosition(Vec2(static_cast<float>(i * 6), 20));
        // Different animations and start times give the skeletons different poses, so the single
        // draw call can't come from equal geometry.
        hero->setAnimation(0, i % 2 ? "walk" : "wave", true);
        hero->update(0.1f * static_cast<float>(i));
        root->addChild(hero.get());
        heroes.push_back(hero);
    }
    renderScene(128, 96, [&](Renderer& r) { RenderContext::visitInto(r, *root); });
    EXPECT_EQ(renderer().getStats().drawCalls, 1);
    // With the cape each skeleton switches blend mode twice.
    for (auto& hero : heroes) {
        // No update runs between the two pictures, so only the cape differs from the first one.
        hero->getSkeleton().setAttachment("cape", "cape");
    }
    renderScene(128, 96, [&](Renderer& r) { RenderContext::visitInto(r, *root); });
    // Twenty skeletons with one normal and one additive batch each: 20 x 2 = 40.
    EXPECT_EQ(renderer().getStats().drawCalls, 40);
}

TEST_F(SkeletonDrawTest, NodeOpacityAndColourTintTheSlots) {
    RefPtr<SkeletonAnimation> hero = SkeletonAnimation::createWithData(data_);
    hero->setPosition(Vec2(64, 16));
    hero->getSkeleton().setAttachment("cape", "");
    const Image full = renderScene(128, 96, [&](Renderer& r) { RenderContext::visitInto(r, *hero); });
    hero->setOpacity(0);
    const Image none = renderScene(128, 96, [&](Renderer& r) { RenderContext::visitInto(r, *hero); });
    // The body's centre: 64 across, 16 + 20 + 16 up from the bottom of a 96-high image.
    EXPECT_EQ(rendertest::pixelAt(full, 64, 96 - 52).a, 255);
    // 220 is the undarkened red of the body, so neither the opacity nor a slot colour has changed
    // it.
    EXPECT_EQ(rendertest::pixelAt(full, 64, 96 - 52).r, 220);
    EXPECT_EQ(rendertest::pixelAt(none, 64, 96 - 52).a, 0);
}

TEST_F(SkeletonDrawTest, AWorkerDecodesPagesAndTheMainThreadMakesTheirTextures) {
    testsupport::TempDir dir;
    Image page;
    ASSERT_TRUE(page.initWithRawData(64, 32, Image::PixelFormat::RGBA8888,
                                     std::vector<uint8_t>(static_cast<size_t>(64) * 32 * 4, 200)));
    ASSERT_TRUE(page.saveToFile(dir.file("hero.png")));
    // The size line is dropped: the worker must learn the size from the decoded image.
    std::string text = skeletontest::readFixture("hero.atlas");
    // 12 is the length of the size line with its line break. If the fixture's line is written
    // differently, find() returns npos and erase() throws.
    text.erase(text.find("size: 64,32\n"), 12);
    testsupport::writeFile(dir.file("hero.atlas"), text);

    std::shared_ptr<SkeletonAtlas> atlas;
    std::thread worker([&] { atlas = SkeletonAtlas::createFromFileDeferred(dir.file("hero.atlas")); });
    // The join makes the worker's write to atlas visible here and ends its use of the captured
    // locals.
    worker.join();
    ASSERT_TRUE(atlas);
    EXPECT_EQ(atlas->getPages()[0].width, 64);
    EXPECT_EQ(atlas->getPages()[0].texture, nullptr);
    ASSERT_NE(atlas->findRegion("head"), nullptr);
    // Head starts at x 32 and is 16 wide, so (32 + 16) / 64 = 0.75, which needs the decoded page
    // width.
    EXPECT_FLOAT_EQ(atlas->findRegion("head")->u2, 0.75f);
    // Until this call the page holds only its decoded image; afterwards it holds the texture and
    // the image is let go.
    atlas->createPendingTextures();
    ASSERT_NE(atlas->getPages()[0].texture, nullptr);
    EXPECT_EQ(atlas->getPages()[0].texture->getPixelsWide(), 64);
    EXPECT_EQ(atlas->getPages()[0].pendingImage, nullptr);
}
