/*
 * Drives KZSkeletonAnimation nodes built from the hero skeleton fixture through loading, playback,
 * slot changes, node binding, touches, cloning and drawing. Tests create a node, add it to the
 * running scene where time or touches matter, advance it in 60 Hz frames, and then read bones,
 * slots, tracks or pixels. The cache of loaded skeleton data belongs to the whole process, so the
 * fixture empties it before and after each test. Expected numbers come from the fixture files,
 * such as a one second walk that moves the hip from x 0 to 10, so editing those files changes what
 * holds here.
 */
#include <cmath>
#include <string>
#include <vector>

#include "../touch/FrameworkTestSupport.h"
#include "engine/render/TextureCache.h"
#include "framework/skeleton/KZSkeletonAnimation.h"
#include "framework/skeleton/KZSkeletonData.h"
#include "support/TestSupport.h"

namespace {

using engine::Image;
using engine::Node;
using engine::RefPtr;
using engine::Vec2;
using framework::KZBase;
using framework::KZSkeletonAnimation;
using framework::KZSkeletonData;
using framework::KZSkeletonDataCache;
using framework::KZTouchEvent;

// The result ends in a slash, so callers append a file name or the stem that hero.json and
// hero.atlas share.
std::string skelDir() {
    return testsupport::testdataDir() + "preload/skel/";
}

// Adds an empty skeleton cache to the drawing fixture. Without it, a test that counts entries,
// such as the one expecting a size of 1, would depend on which tests ran earlier in the process.
class KZSkeletonTest : public frameworktest::DrawTest {
protected:
    void SetUp() override {
        DrawTest::SetUp();
        // Reached even when DrawTest::SetUp() skips for want of a GL context, since the skip
        // returns only from that function.
        KZSkeletonDataCache::getInstance()->removeAllSkeletonData();
    }
    void TearDown() override {
        KZSkeletonDataCache::getInstance()->removeAllSkeletonData();
        DrawTest::TearDown();
    }
    // Uses EXPECT rather than ASSERT because the ASSERT macros need a function returning void.
    // After a failed load the caller therefore gets null.
    RefPtr<KZSkeletonAnimation> hero() {
        RefPtr<KZSkeletonAnimation> node = KZSkeletonAnimation::createWithFile(skelDir() + "hero", 1.0f);
        EXPECT_TRUE(node);
        return node;
    }
    // The name must exist in the skeleton, as the result of findBone is dereferenced unchecked.
    // The reference shows the live bone, so a test that compares two moments copies the value into
    // a float first.
    const engine::Bone& bone(KZSkeletonAnimation& node, const char* name) { return *node.getSkeleton().findBone(name); }
};

// Loads the same skeleton once by its stem and once by its two explicit paths. Both must end in
// one cache entry, and that entry must survive a purge as long as either node uses it.
TEST_F(KZSkeletonTest, NodesOfOneFileShareOneCacheEntryUntilNoneShowsIt) {
    RefPtr<KZSkeletonAnimation> first = hero();
    RefPtr<KZSkeletonAnimation> second =
        KZSkeletonAnimation::createWithFile(skelDir() + "hero.json", skelDir() + "hero.atlas", 1.0f);
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->getKZSkeletonData(), second->getKZSkeletonData());
    EXPECT_EQ(first->getSkeletonDataFile(), skelDir() + "hero.json");
    EXPECT_EQ(first->getAtlasFile(), skelDir() + "hero.atlas");
    // The data belongs to the cache entry, not to the node; a node given an already parsed atlas
    // reports the opposite in the clone test.
    EXPECT_FALSE(first->isOwnsSkeletonData());
    EXPECT_EQ(KZSkeletonDataCache::getInstance()->size(), 1u);
    EXPECT_EQ(KZBase::nodeKZInstanceType(first.get()), 3);

    // Dropping the reference is not enough, since the pool may still hold the node; only after a
    // frame does the purge see the real number of users. Here the second node still counts, so the
    // entry stays.
    first = nullptr;
    frames(1);  // the autorelease pool lets go of the nodes
    KZSkeletonDataCache::getInstance()->removeUnusedSkeletonData();
    EXPECT_NE(KZSkeletonDataCache::getInstance()->getSkeletonData(skelDir() + "hero.json"), nullptr);
    second = nullptr;
    frames(1);
    KZSkeletonDataCache::getInstance()->removeUnusedSkeletonData();
    EXPECT_EQ(KZSkeletonDataCache::getInstance()->getSkeletonData(skelDir() + "hero.json"), nullptr);
}

// Damaged skeletons and atlases: a debug line naming both files and no data; faults inside an atlas keep the rest.
TEST_F(KZSkeletonTest, BadFilesLogWhatIsWrongAndGiveNoData) {
    testsupport::TempDir dir;
    const std::string json = testsupport::readFile(skelDir() + "hero.json");
    const std::string atlas = testsupport::readFile(skelDir() + "hero.atlas");
    // One damaged input and the start of the log line it must cause. The test appends both file
    // names to that start.
    struct Case {
        const char* name;
        std::string skeleton;
        std::string atlasText;  // "" = no atlas file at all
        const char* line;
    };
    std::string laterParent = json;
    // The search includes the y value to pick out one bone, but only the 16 characters of the
    // parent entry are replaced, so the rest of the bone stays valid JSON. Should the fixture text
    // change, find gives npos and replace throws std::out_of_range instead of testing an undamaged
    // file.
    laterParent.replace(laterParent.find("\"parent\": \"root\", \"y\": 20"), 16, "\"parent\": \"arm\"");
    std::string missingParent = json;
    missingParent.replace(missingParent.find("\"parent\": \"root\", \"y\": 20"), 16, "\"parent\": \"nope\"");
    const std::vector<Case> cases = {
        {"wrong atlas path", json, "", "create spine atlas failed: "},
        {"truncated skeleton", json.substr(0, json.size() / 2), atlas, "create spine data failed: "},
        {"parent defined later", laterParent, atlas, "create spine data failed: "},
        {"missing parent", missingParent, atlas, "create spine data failed: "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Files are named after the case, which keeps the cases apart in one folder and lets the
        // block after the loop load "missing parent" again.
        const std::string file = dir.file(std::string(c.name) + ".json");
        const std::string atlasFile = dir.file(std::string(c.name) + ".atlas");
        testsupport::writeFile(file, c.skeleton);
        if (!c.atlasText.empty()) {
            testsupport::writeFile(atlasFile, c.atlasText);
        }
        // A fresh capture for each case, so a line logged by an earlier one cannot satisfy this
        // check.
        testsupport::LogCapture log;
        EXPECT_EQ(KZSkeletonAnimation::createWithFile(file, atlasFile, 1.0f), nullptr);
        EXPECT_TRUE(log.contains(c.line + file + ", " + atlasFile)) << c.line;
        // A failed load must leave no entry behind, or a later request for the same path would be
        // answered from the cache.
        EXPECT_EQ(KZSkeletonDataCache::getInstance()->getSkeletonData(file), nullptr);
    }
    {
        // Relies on the files the last case wrote. Besides the summary line checked in the loop,
        // the reader's own message must name the parent it could not find.
        testsupport::LogCapture log;
        EXPECT_EQ(KZSkeletonAnimation::createWithFile(dir.file("missing parent.json"), dir.file("missing parent.atlas"),
                                                      1.0f),
                  nullptr);
        EXPECT_TRUE(log.contains("create spine read skeleton data file error: "));
        EXPECT_TRUE(log.contains("nope"));
    }

    // The fixture's atlas has a region past its page, and here the page image is missing: both are logged, the
    // skeleton still loads and draws nothing of the lost page.
    testsupport::writeFile(dir.file("nopage.json"), json);
    // The added region starts at x 60 and is 8 wide, so it would reach to x 68. No image is
    // written to this folder, which makes hero.png the missing page.
    testsupport::writeFile(dir.file("nopage.atlas"), atlas + "stray\n  xy: 60, 30\n  size: 8, 8\n");
    testsupport::LogCapture log;
    RefPtr<KZSkeletonAnimation> partial = KZSkeletonAnimation::createWithFile(dir.file("nopage"), 1.0f);
    ASSERT_TRUE(partial);
    EXPECT_TRUE(log.contains("stray"));
    EXPECT_TRUE(log.contains("hero.png"));
    scene->addChild(partial.get());
    // Two frames and one draw put the node through update and rendering without its page; the
    // pixels are not compared.
    frames(2);
    (void)draw(*scene, 64, 64);
}

// Watches the hip's x as a clock: it moves 10 units in the one second walk, so x 4.9 means about
// 0.49 seconds into the animation.
TEST_F(KZSkeletonTest, ReversePlayShowsTheLastPoseFirstAndForwardPlayRunsForwardsAgain) {
    RefPtr<KZSkeletonAnimation> node = hero();
    scene->addChild(node.get());
    ASSERT_NE(node->playAnimationReverse("walk", false), nullptr);
    EXPECT_FLOAT_EQ(node->getTimeScale(), -1.0f);
    // Read before any frame has run, so reverse play has to pose the skeleton at once rather than
    // on the next update.
    const float end = bone(*node, "hip").worldX;  // translate keys x 0 -> 10 over the second
    EXPECT_NEAR(end, 9.9f, 0.05f);
    frames(30);
    // 30 frames are half a second, which takes the hip back by 5: 9.9 - 5 = 4.9.
    const float half = bone(*node, "hip").worldX;
    EXPECT_NEAR(half, 4.9f, 0.2f);
    // An unknown name gives null, also while another animation is playing.
    EXPECT_EQ(node->playAnimationReverse("nope", true), nullptr);
    // A loop is wound ten thousand passes ahead, so it never runs out going backwards.
    ASSERT_NE(node->playAnimationReverse("walk", true), nullptr);
    EXPECT_NEAR(bone(*node, "hip").worldX, 9.9f, 0.05f);
    // 90 frames are one and a half passes, so the hip goes back by 15. 9.9 - 15 = -5.1 lies in the
    // pass before, where it shows as 4.9; without the wrap the walk would have stopped at its
    // start.
    frames(90);
    EXPECT_NEAR(bone(*node, "hip").worldX, 4.9f, 0.2f);

    // Forward play has to undo the negative time scale left by reverse play, or the walk would go
    // on backwards.
    ASSERT_NE(node->playAnimation("walk", false), nullptr);
    EXPECT_FLOAT_EQ(node->getTimeScale(), 1.0f);
    frames(1);
    // After one frame the hip is at about 10 / 60 = 0.17, well under the 0.5 allowed; the next 30
    // frames add about 5, more than the 4 demanded.
    const float start = bone(*node, "hip").worldX;
    frames(30);
    EXPECT_LT(start, 0.5f);
    EXPECT_GT(bone(*node, "hip").worldX, start + 4.0f);
}

TEST_F(KZSkeletonTest, AnimationControlAndQueries) {
    RefPtr<KZSkeletonAnimation> node = hero();
    scene->addChild(node.get());
    // A track that has never played counts as completed, does not loop and has an empty name, so
    // callers need not check that it exists.
    EXPECT_TRUE(node->isSkeletonAniCompleted(0));
    EXPECT_FALSE(node->isAnimationLoop(5));
    EXPECT_EQ(node->getPlayingAnimationName(0), "");
    EXPECT_EQ(node->playAnimation("nope", true), nullptr);

    // The mix applies between different animations of the list, in either direction: wave to walk
    // gets 0.2, though walk comes first. An animation followed by itself keeps 0.
    node->setAnimationMix({"walk", "wave", "ease"}, 0.2f);
    EXPECT_FLOAT_EQ(node->getState().getData().getMix(node->getAnimation("wave"), node->getAnimation("walk")), 0.2f);
    EXPECT_FLOAT_EQ(node->getState().getData().getMix(node->getAnimation("walk"), node->getAnimation("walk")), 0.0f);

    node->playAnimation("walk", true, 1);
    frames(1);
    EXPECT_EQ(node->getAnimationName(1), "walk");
    EXPECT_EQ(node->getPlayingAnimationName(1), "walk");
    EXPECT_TRUE(node->isAnimationLoop(1));
    EXPECT_FALSE(node->isSkeletonAniCompleted(1));
    EXPECT_NE(node->getEvent("step"), nullptr);
    // Gives the time of the event's key in seconds, here halfway through the walk. The optional
    // last argument also has to match, and -1 means no such key.
    EXPECT_FLOAT_EQ(node->getAnimationEventTime("walk", "step"), 0.5f);
    EXPECT_FLOAT_EQ(node->getAnimationEventTime("walk", "step", "left"), 0.5f);
    EXPECT_FLOAT_EQ(node->getAnimationEventTime("walk", "step", "right"), -1.0f);
    EXPECT_FLOAT_EQ(node->getAnimationEventTime("wave", "step"), -1.0f);

    // Paused, time stands still; an entry can be paused, moved and resumed on its own.
    node->pauseAllAnimation();
    const float before = node->getState().getCurrent(1)->trackTime;
    frames(10);
    EXPECT_FLOAT_EQ(node->getState().getCurrent(1)->trackTime, before);
    node->resumeAllAnimation(2.0f);
    // The pointer belongs to the animation state and is used here only while its track is still
    // playing.
    engine::TrackEntry* entry = node->getState().getCurrent(1);
    node->pauseAnimation(entry);
    node->seekAnimation(entry, 0.25f);
    frames(5);
    EXPECT_FLOAT_EQ(entry->trackTime, 0.25f);
    node->resumeAnimation(entry, 1.0f);
    frames(6);
    // The node still runs at the scale of 2 set by resumeAllAnimation, on top of the entry's own
    // 1. Six frames thus count as 12 / 60 = 0.2 seconds, which brings the entry from 0.25 to 0.45.
    EXPECT_NEAR(entry->trackTime, 0.25f + 12.0f / 60.0f, 1e-3f);

    // Wave waits behind the looping walk on track 1. Stopping the track must drop the waiting
    // entry too, or it would not count as completed.
    node->addAnimation("wave", false, 1, 0.0f);
    node->stopAnimation(1);
    EXPECT_TRUE(node->isSkeletonAniCompleted(1));
    node->playAnimation("ease", false, 0);
    node->playAnimation("wave", true, 2);
    node->stopAllAnimation();
    EXPECT_EQ(node->getPlayingAnimationName(0), "");
    EXPECT_EQ(node->getPlayingAnimationName(2), "");
}

// However often a slot's picture is replaced, the attachment from the skeleton file stays the one
// to go back to.
TEST_F(KZSkeletonTest, SlotTexturesReplaceThePictureOnceAndClearLeavesTheSlotEmpty) {
    RefPtr<KZSkeletonAnimation> node = hero();
    engine::Texture2D* image =
        engine::TextureCache::getInstance()->addImage(testsupport::testdataDir() + "preload/img/a.png");
    ASSERT_NE(image, nullptr);
    const engine::Slot* head = node->getSkeleton().findSlot("head");
    const engine::Attachment* original = head->attachment;

    node->setSlotTexture("head", testsupport::testdataDir() + "preload/img/a.png");
    // A second replacement of the same slot: the count stays at 1, and the dispose below must
    // return the setup attachment, not the first replacement.
    node->setSlotTexture("head", image, true);
    EXPECT_EQ(node->getReplacedAttachmentCount(), 1u);
    ASSERT_NE(head->attachment, nullptr);
    EXPECT_EQ(head->attachment->name, "kzattachment");
    // Placed like the setup picture (16 x 16 at y 40), upside down.
    EXPECT_FLOAT_EQ(head->attachment->width, 16.0f);
    EXPECT_FLOAT_EQ(head->attachment->y, 40.0f);
    EXPECT_GT(head->attachment->offsets[1], head->attachment->offsets[5]);

    node->disposeSlotAttachment("head");
    EXPECT_EQ(head->attachment, original);
    EXPECT_EQ(node->getReplacedAttachmentCount(), 0u);

    node->setSlotTexture("head", image);
    // Unlike disposeSlotAttachment, this does not bring the original back; the slot is left
    // without an attachment, and the replacement is no longer counted.
    node->clearSlotTexture("head");
    EXPECT_EQ(head->attachment, nullptr);
    EXPECT_EQ(node->getReplacedAttachmentCount(), 0u);
    // An unknown slot and an unreadable image are both ignored without adding a replacement.
    node->setSlotTexture("nope", image);
    node->setSlotTexture("head", "no/such/file.png");
    EXPECT_EQ(node->getReplacedAttachmentCount(), 0u);
}

TEST_F(KZSkeletonTest, SlotFadesRunOnTheClockAndEndAtTheirTarget) {
    RefPtr<KZSkeletonAnimation> node = hero();
    scene->addChild(node.get());
    // An unknown slot reads as fully opaque.
    EXPECT_EQ(node->getSlotOpacity("nope"), 255);
    node->slotFadeOut("head", 0.5f);
    node->slotFadeTo("body", 0.0f, 10);  // no duration: nothing
    node->slotFadeTo("arm", 1.0f, 255);  // already there: nothing
    EXPECT_EQ(node->getSlotFadeCount(), 1u);
    frames(15);
    // 15 of the fade's 30 frames leave half of 255, about 127; the tolerance of 3 covers a frame
    // of 8.5 only in part, so the fade must not start a frame late.
    EXPECT_NEAR(node->getSlotOpacity("head"), 127, 3);
    // One frame more than the 15 that remain, so rounding in the summed frame times cannot leave
    // the fade unfinished.
    frames(16);
    EXPECT_EQ(node->getSlotOpacity("head"), 0);
    EXPECT_EQ(node->getSlotFadeCount(), 0u);

    node->slotFadeIn("head", 1.0f);
    frames(30);
    // If the earlier fade in kept running beside this one, the count would be 2 and the two would
    // fight over the opacity.
    node->slotFadeTo("head", 0.25f, 0);  // replaces the running fade
    EXPECT_EQ(node->getSlotFadeCount(), 1u);
    frames(16);
    EXPECT_EQ(node->getSlotOpacity("head"), 0);
    node->setSlotOpacity("head", 51);
    EXPECT_EQ(node->getSlotOpacity("head"), 51);
    node->slotFadeIn("head", 1.0f);
    // Stops one slot's fade, while clearSlotFadeTo stops those of all slots. The head keeps the 51
    // it had: starting a fade in must not reset it to 0 first.
    node->stopSlotFadeTo("head");
    node->slotFadeIn("body", 1.0f);
    node->clearSlotFadeTo();
    frames(5);
    EXPECT_EQ(node->getSlotOpacity("head"), 51);
}

// The skeleton is moved and scaled and the follower sits in a shifted holder, so a binding that
// skipped the conversion from skeleton to world to the follower's parent would miss its place.
TEST_F(KZSkeletonTest, BoundNodesFollowTheirBone) {
    RefPtr<KZSkeletonAnimation> node = hero();
    node->setPosition(Vec2(200, 300));
    node->setScale(2.0f);
    scene->addChild(node.get());
    RefPtr<Node> holder = Node::create();
    holder->setPosition(Vec2(50, 50));
    scene->addChild(holder.get());
    RefPtr<Node> follower = Node::create();
    holder->addChild(follower.get());
    RefPtr<Node> loose = Node::create();  // no parent: left alone

    node->playAnimation("walk", false);
    // Offset (0, 5) in skeleton space, rotation followed with 10 degrees added, and scale followed
    // with a factor of 0.5.
    node->bindNodeToBone(follower.get(), "arm", Vec2(0, 5), true, 10.0f, true, 0.5f);
    node->bindNodeToBone(loose.get(), "arm");
    node->seekAnimation(node->getState().getCurrent(0), 0.5f);
    frames(1);
    const Vec2 expected =
        holder->convertToNodeSpace(node->convertToWorldSpace(node->getBonePosition("arm") + Vec2(0, 5)));
    EXPECT_NEAR(follower->getPosition().x, expected.x, 1e-3f);
    EXPECT_NEAR(follower->getPosition().y, expected.y, 1e-3f);
    const engine::Bone& arm = bone(*node, "arm");
    // The bone's angle is negated because bones and nodes count rotation in opposite directions.
    EXPECT_NEAR(follower->getRotation(), -arm.worldRotationX() + 10.0f, 1e-3f);
    // The node's scale of 2 and the binding's factor of 0.5 cancel out, so the follower ends up
    // with the arm's own world scale.
    EXPECT_NEAR(follower->getScaleX(), arm.worldScaleX() * 2.0f * 0.5f, 1e-4f);
    EXPECT_EQ(loose->getPosition(), Vec2());
    // The slot's bone world position in screen space.
    EXPECT_EQ(node->getSlotWorldPosition("arm"), node->getBoneWorldPosition("arm"));

    // The new binding takes the place of the one to the arm. The failed call after it must leave
    // this one working, as the position checks below show.
    EXPECT_TRUE(node->bindNodeToSlotAttachment(follower.get(), "head", "head"));
    EXPECT_FALSE(node->bindNodeToSlotAttachment(follower.get(), "head", "nope"));
    frames(1);
    Vec2 centre;
    engine::Size size;
    float rotation = 0.0f;
    ASSERT_TRUE(node->getSlotInfo("head", nullptr, &centre, &size, &rotation));
    const Vec2 atHead = holder->convertToNodeSpace(node->convertToWorldSpace(centre));
    EXPECT_NEAR(follower->getPosition().x, atHead.x, 1e-3f);
    EXPECT_NEAR(follower->getPosition().y, atHead.y, 1e-3f);
    EXPECT_FLOAT_EQ(size.width, 16.0f);
    // The head sits 40 above its bone: the bone is 2.5 heights below the picture's centre.
    EXPECT_EQ(node->getSlotAnchorPoint("head"), Vec2(0.5f, -2.0f));
    EXPECT_EQ(node->getSlotAnchorPoint("nope"), Vec2(0.5f, 0.5f));

    // Once unbound, the follower keeps the position set by hand, where a live binding would
    // overwrite it in the next frame.
    node->removeBindNode(follower.get());
    follower->setPosition(Vec2(1, 1));
    frames(1);
    EXPECT_EQ(follower->getPosition(), Vec2(1, 1));
}

// The hero's parts: body 32 x 32 from y 20, the head above it; the content rectangle spans all of them.
TEST_F(KZSkeletonTest, TouchesHitTheCustomisedRectangleOrElseTheContent) {
    struct Case {
        const char* name;
        bool custom;
        Vec2 tap;
        bool clicks;
    };
    // With the node at (400, 500) the body covers y 520 to 552. The custom rectangle, 20 x 10 and
    // anchored at its bottom centre, covers x 390 to 410 and y 500 to 510, so a tap at y 540 hits
    // the body but not the rectangle.
    const std::vector<Case> cases = {
        {"content: body", false, Vec2(400, 530), true},           {"content: head", false, Vec2(400, 560), true},
        {"content: beside", false, Vec2(440, 530), false},        {"custom: inside", true, Vec2(405, 505), true},
        {"custom: body outside it", true, Vec2(400, 540), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RefPtr<KZSkeletonAnimation> node = hero();
        node->setPosition(Vec2(400, 500));
        int clicks = 0;
        node->setOnClick([&](Node*, KZTouchEvent&) { ++clicks; });
        if (c.custom) {
            node->setAnchorPoint(Vec2(0.5f, 0.0f));
            node->setTouchAbleSize(engine::Size(20, 10));
        }
        scene->addChild(node.get());
        frames(1);
        tap(c.tap.x, c.tap.y);
        EXPECT_EQ(clicks, c.clicks ? 1 : 0);
        // The scene would otherwise keep the node, whose callback refers to this iteration's
        // clicks, and it could take the next case's tap.
        node->removeFromParent();
    }
}

TEST_F(KZSkeletonTest, ClonesShareTheDataAndCopyTheLook) {
    RefPtr<KZSkeletonAnimation> node = hero();
    node->setPosition(Vec2(10, 20));
    node->setOpacity(100);
    node->setScaleX(-1.0f);
    RefPtr<KZSkeletonAnimation> kzChild = hero();
    node->addChild(kzChild.get(), 3, 7);
    auto* copy = dynamic_cast<KZSkeletonAnimation*>(node->clone(true, false));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->getKZSkeletonData(), node->getKZSkeletonData());
    EXPECT_EQ(copy->getAtlasFile(), node->getAtlasFile());
    EXPECT_EQ(copy->getPosition(), Vec2(10, 20));
    EXPECT_EQ(copy->getOpacity(), 100);
    ASSERT_EQ(copy->getChildren().size(), 1u);
    EXPECT_EQ(copy->getChildren()[0]->getTag(), 7);

    // Shares the parsed data itself but, unlike the clone above, does not take over the position,
    // so it stays at the origin.
    KZSkeletonAnimation* shared = node->cloneWithSkeletonData(false, false);
    ASSERT_NE(shared, nullptr);
    EXPECT_EQ(shared->getSkeletonData(), node->getSkeletonData());
    EXPECT_EQ(shared->getPosition(), Vec2());

    // Node-space content of a mirrored node: the same rectangle as unmirrored.
    node->setScaleX(1.0f);
    const engine::Rect plain = node->getContentRectInNode();
    node->setScaleX(-2.0f);
    const engine::Rect mirrored = node->getContentRectInNode();
    EXPECT_NEAR(plain.origin.x, mirrored.origin.x, 1e-3f);
    EXPECT_NEAR(plain.size.width, mirrored.size.width, 1e-3f);
    // The scale of -2 counts by its size alone; a mirrored node must not report a negative width.
    EXPECT_NEAR(node->getContentScaleSize().width, plain.size.width * 2.0f, 1e-3f);

    // Handing over a parsed atlas goes round the cache: the node owns its data, has no cache
    // entry, and must still be able to clone itself.
    RefPtr<KZSkeletonAnimation> parsed = KZSkeletonAnimation::createWithFile(
        skelDir() + "hero.json",
        engine::SkeletonAtlas::createFromFile(skelDir() + "hero.atlas", framework::KZSlotTextureRegistry::loader()),
        1.0f);
    ASSERT_TRUE(parsed);
    EXPECT_TRUE(parsed->isOwnsSkeletonData());
    EXPECT_EQ(parsed->getKZSkeletonData(), nullptr);
    EXPECT_NE(dynamic_cast<KZSkeletonAnimation*>(parsed->clone(false, false)), nullptr);
    EXPECT_NE(KZSkeletonAnimation::layoutFactory()(skelDir() + "hero.json", skelDir() + "hero.atlas"), nullptr);
}

TEST_F(KZSkeletonTest, AttachmentPixelsAreWrittenIntoThePage) {
    RefPtr<KZSkeletonAnimation> node = hero();
    node->setPosition(Vec2(48, 8));
    node->getSkeleton().setAttachment("cape", "");
    node->getSkeleton().setAttachment("arm", "");
    node->getSkeleton().setAttachment("body", "");
    node->refreshPose();
    Image blue;
    ASSERT_TRUE(blue.initWithRawData(16, 16, Image::PixelFormat::RGBA8888, std::vector<uint8_t>(16 * 16 * 4, 0)));
    // Bytes 2 and 3 of each RGBA pixel are blue and alpha, so the zeroed image becomes opaque blue
    // at the head's 16 x 16 size.
    for (size_t i = 0; i < 16 * 16; ++i) {
        blue.getData()[i * 4 + 2] = 255;
        blue.getData()[i * 4 + 3] = 255;
    }
    EXPECT_FALSE(node->setSlotAttachmentTexture("nope", "", &blue));
    ASSERT_TRUE(node->setSlotAttachmentTexture("head", "", &blue));
    const Image shot = draw(*node, 96, 96);
    // The head's centre: 48 across, 8 + 20 + 40 up.
    EXPECT_EQ(frameworktest::pixel(shot, 48, 96 - 68).b, 255);
    EXPECT_EQ(frameworktest::pixel(shot, 48, 96 - 68).g, 0);
    // A null image blanks the region in the page, so the same pixel shows the transparent
    // background.
    ASSERT_TRUE(node->setSlotAttachmentTexture("head", "head", static_cast<const Image*>(nullptr)));
    EXPECT_EQ(frameworktest::pixel(draw(*node, 96, 96), 48, 96 - 68).a, 0);
    // The cached page is shared: put the green back for the tests after this one.
    engine::TextureCache::getInstance()->removeTextureForKey(skelDir() + "hero.png");
    KZSkeletonDataCache::getInstance()->removeAllSkeletonData();
}

TEST_F(KZSkeletonTest, ThreePosesOfTheWalkMatchTheGoldens) {
    RefPtr<KZSkeletonAnimation> node = hero();
    node->setPosition(Vec2(48, 8));
    scene->addChild(node.get());
    engine::TrackEntry* entry = node->playAnimation("walk", false);
    ASSERT_NE(entry, nullptr);
    const float times[3] = {0.0f, 0.5f, 0.9f};
    const char* names[3] = {"skeleton_walk_0", "skeleton_walk_50", "skeleton_walk_90"};
    for (int i = 0; i < 3; ++i) {
        // No frame runs in this test, so refreshPose has to apply the new track time to the bones
        // before the draw.
        node->seekAnimation(entry, times[i]);
        node->refreshPose();
        EXPECT_TRUE(frameworktest::matchesGolden(draw(*node, 96, 96), __FILE__, names[i])) << names[i];
    }
}

}  // namespace
