/*
 * Plays the animations of a small hero skeleton and checks the resulting poses and the order of
 * the reported events. A test sets or queues entries on a track, lets run() move the clock in
 * frames of 1/60 s, and then reads bones, slots and the current entry. Time moves in update, the
 * pose reaches the skeleton in apply, and world positions follow in updateWorldTransform, so the
 * three are called in that order. The skeleton tests at the top check world positions without any
 * animation.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "SkeletonTestSupport.h"
#include "engine/skeleton/AnimationState.h"

using namespace engine;
using skeletontest::heroData;

namespace {

// Turns each event into a line of text such as "start walk" or "event walk step 1 left", so a
// whole sequence can be compared at once. The listener keeps a pointer to this object, so the
// recorder must stay in place for as long as events can arrive.
struct Recorder {
    std::vector<std::string> lines;
    AnimationListener listener() {
        return [this](AnimationEventType type, TrackEntry* entry, const SkeletonEvent* event) {
            // Indexed by the value of the enum, so the names must stay in the order of
            // AnimationEventType.
            static const char* const kNames[] = {"start", "interrupt", "end", "complete", "dispose", "event"};
            std::string line = std::string(kNames[static_cast<int>(type)]) + " " + entry->animation->name;
            if (event != nullptr) {
                line += " " + event->data->name + " " + std::to_string(event->intValue) + " " + event->stringValue;
            }
            lines.push_back(line);
        };
    }
};

// Steps like a 60 fps game for the given seconds.
void run(AnimationState& state, Skeleton& skeleton, float seconds) {
    // Rounded rather than cut off, as a difference of floats such as 0.8 - 0.5 may fall just below
    // a whole number of frames. Zero seconds gives no update, yet the pose is still applied below.
    const int frames = static_cast<int>(std::lround(seconds * 60.0f));
    for (int i = 0; i < frames; ++i) {
        state.update(1.0f / 60.0f);
    }
    // The pose is applied once, after the last step, however many passes the updates have covered.
    state.apply(skeleton);
    skeleton.updateWorldTransform();
}

}  // namespace

TEST(SkeletonPose, WorldTransformsRunFromParentToChild) {
    auto data = heroData();
    ASSERT_TRUE(data);
    Skeleton skeleton(data);
    const Bone& arm = *skeleton.findBone("arm");
    // hip sits 20 up; the arm 10 to its right, turned a quarter counter-clockwise.
    EXPECT_NEAR(arm.worldX, 10.0f, 1e-4f);
    EXPECT_NEAR(arm.worldY, 20.0f, 1e-4f);
    EXPECT_NEAR(arm.worldRotationX(), 90.0f, 1e-3f);
    float tipX = 0, tipY = 0;
    // The bone points along its own x axis, which is turned to face up, so its length of 20 takes
    // the tip from (10, 20) to (10, 40).
    arm.localToWorld(arm.data->length, 0.0f, tipX, tipY);
    EXPECT_NEAR(tipX, 10.0f, 1e-4f);
    EXPECT_NEAR(tipY, 40.0f, 1e-4f);

    // Turning and scaling the root carries the arm along; the tail only follows the root's position.
    skeleton.getBones()[0].rotation = 90.0f;
    // The root now takes a point (x, y) to (-y, 2x): first x is doubled, then the quarter turn is
    // made. The arm goes from (10, 20) to (-20, 20), and the tail from (-20, 10) to (-10, -40),
    // while the tail keeps its own rotation of 0 and scale of 1.
    skeleton.getBones()[0].scaleX = 2.0f;
    skeleton.updateWorldTransform();
    EXPECT_NEAR(arm.worldX, -20.0f, 1e-4f);
    EXPECT_NEAR(arm.worldY, 20.0f, 1e-4f);
    const Bone& tail = *skeleton.findBone("tail");
    EXPECT_NEAR(tail.worldRotationX(), 0.0f, 1e-3f);
    EXPECT_NEAR(tail.worldScaleX(), 1.0f, 1e-5f);
    EXPECT_NEAR(tail.worldX, -10.0f, 1e-4f);
    EXPECT_NEAR(tail.worldY, -40.0f, 1e-4f);
}

TEST(SkeletonPose, WeightedMeshVerticesFollowTheirBones) {
    auto data = heroData();
    // No updateWorldTransform follows, so the numbers below rely on a new skeleton already having
    // its world transforms.
    Skeleton skeleton(data);
    const Slot& cape = *skeleton.findSlot("cape");
    ASSERT_NE(cape.attachment, nullptr);
    std::vector<float> world;
    skeleton.computeWorldVertices(cape, *cape.attachment, world);
    // Four vertices, stored as x and y in turn, so world[4] and world[5] belong to the third.
    ASSERT_EQ(world.size(), 8u);
    EXPECT_FLOAT_EQ(world[0], -24.0f);
    EXPECT_FLOAT_EQ(world[4], -8.0f);
    EXPECT_FLOAT_EQ(world[5], 16.0f);
    // The last vertex hangs on the tail bone at (-20, 10).
    EXPECT_FLOAT_EQ(world[6], -44.0f);
    // Taken from the tail bone, the vertex lies at (-44 + 20, 26 - 10) = (-24, 16).
    EXPECT_FLOAT_EQ(world[7], 26.0f);
}

TEST(AnimationState, PosesEveryTimelineKindAtChosenTimes) {
    auto data = heroData();
    Skeleton skeleton(data);
    AnimationState state;
    state.setAnimation(0, data->findAnimation("walk"), false);
    struct Frame {
        float at;  // seconds since start
        float hipRotation, hipX;
        float headAlpha;
        bool armShown;
        int firstDrawn;
    };
    // Frames of a 60 fps clock; rotation goes 0 -> 90 -> 0, x 0 -> 10, head alpha 1 -> 0.5, the arm hides at 0.75,
    // the head moves two places back in the draw order at 0.25.
    const Frame frames[] = {
        {0.0f, 0.0f, 0.0f, 1.0f, true, 0},
        {0.25f, 45.0f, 2.5f, 1.0f - 0.25f * (1.0f - 128.0f / 255.0f), true, 2},
        {0.5f, 90.0f, 5.0f, 1.0f - 0.5f * (1.0f - 128.0f / 255.0f), true, 2},
        {0.8f, 36.0f, 8.0f, 1.0f - 0.8f * (1.0f - 128.0f / 255.0f), false, 2},
        {2.0f, 0.0f, 10.0f, 128.0f / 255.0f, false, 2},
    };
    // run takes a length of time and the table gives moments, so the time already played is
    // subtracted: the row at 0.8 runs 0.3 s, or 18 frames, on from the row at 0.5. There the
    // rotation is 90 x (1 - 0.3 / 0.5) = 36.
    float now = 0.0f;
    for (const Frame& f : frames) {
        SCOPED_TRACE(f.at);
        run(state, skeleton, f.at - now);
        now = f.at;
        const Bone& hip = *skeleton.findBone("hip");
        EXPECT_NEAR(hip.rotation, f.hipRotation, 1e-2f);
        EXPECT_NEAR(hip.x, f.hipX, 1e-3f);
        EXPECT_NEAR(skeleton.findSlot("head")->color.a, f.headAlpha, 1e-3f);
        EXPECT_EQ(skeleton.findSlot("arm")->attachment != nullptr, f.armShown);
        EXPECT_EQ(skeleton.getDrawOrder()[0], f.firstDrawn);
    }
    // At 2 s the walk of one second is long over. Without looping it stays the current entry and
    // holds its last pose.
    EXPECT_TRUE(state.getCurrent(0)->isComplete());
}

TEST(AnimationState, SteppedAndBezierKeys) {
    auto data = heroData();
    Skeleton skeleton(data);
    AnimationState state;
    state.setAnimation(0, data->findAnimation("wave"), false);
    run(state, skeleton, 1.5f);
    // The key's 60 degrees are added to the 90 the arm has in its setup pose.
    EXPECT_NEAR(skeleton.findBone("arm")->rotation, 90.0f + 60.0f, 1e-3f);  // held until the next key
    state.setAnimation(0, data->findAnimation("ease"), false);
    run(state, skeleton, 0.25f);
    // A straight line to the 50 reached at half a second would give 25 here; the curve starts more
    // slowly and must lie below it.
    EXPECT_LT(skeleton.findBone("hip")->x, 25.0f);
    EXPECT_GT(skeleton.findBone("hip")->x, 0.0f);
    run(state, skeleton, 0.25f);
    EXPECT_NEAR(skeleton.findBone("hip")->x, 50.0f, 0.5f);
}

TEST(AnimationState, LoopsFireCompleteAndEventsOncePerPass) {
    auto data = heroData();
    Skeleton skeleton(data);
    AnimationState state;
    Recorder rec;
    state.listener = rec.listener();
    state.setAnimation(0, data->findAnimation("walk"), true);
    run(state, skeleton, 2.6f);
    // In 2.6 s the walk ends a pass at 1 s and at 2 s and passes its step event three times. The
    // entry is still playing, so no end or dispose is reported.
    const std::vector<std::string> expected = {
        "start walk",    "event walk step 1 left", "complete walk", "event walk step 1 left",
        "complete walk", "event walk step 1 left",
    };
    EXPECT_EQ(rec.lines, expected);
    EXPECT_NEAR(state.getCurrent(0)->getAnimationTime(), 0.6f, 1e-3f);
}

TEST(AnimationState, QueuedEntriesStartAfterTheirDelayAndReplacedOnesEnd) {
    auto data = heroData();
    Skeleton skeleton(data);
    AnimationState state;
    Recorder rec;
    state.listener = rec.listener();
    state.setAnimation(0, data->findAnimation("walk"), false);
    TrackEntry* wave = state.addAnimation(0, data->findAnimation("wave"), true, 0.0f);  // after walk's one pass
    ASSERT_NE(wave, nullptr);
    run(state, skeleton, 0.9f);
    EXPECT_EQ(state.getCurrent(0)->animation->name, "walk");
    run(state, skeleton, 0.2f);
    EXPECT_EQ(state.getCurrent(0), wave);
    // The time left over passes to the next entry: after 1.1 s in all, the walk has used 1.0 and
    // the wave starts with 0.1.
    EXPECT_NEAR(wave->trackTime, 0.1f, 1e-3f);
    // Clearing ends and disposes of the wave without an interrupt, unlike the walk, which another
    // entry replaced. The wave pointer must not be used after this.
    state.clearTrack(0);
    EXPECT_EQ(state.getCurrent(0), nullptr);
    const std::vector<std::string> expected = {
        "start walk",   "event walk step 1 left", "complete walk", "interrupt walk",
        "end walk",     "dispose walk",           "start wave",    "end wave",
        "dispose wave",
    };
    EXPECT_EQ(rec.lines, expected);
}

TEST(AnimationState, MixesCrossFadeFromThePreviousPose) {
    auto data = heroData();
    Skeleton skeleton(data);
    AnimationStateData mixes;
    auto mixData = std::make_shared<AnimationStateData>();
    // The mix of half a second is set for going from walk to ease.
    mixData->setMix("walk", "ease", 0.5f);
    AnimationState state(mixData);
    state.setAnimation(0, data->findAnimation("walk"), true);
    run(state, skeleton, 0.5f);  // hip turned 90
    state.setAnimation(0, data->findAnimation("ease"), false);
    run(state, skeleton, 0.25f);
    // Halfway through the mix: walk at 0.75 s (45 degrees) blended half towards ease (which keys no rotation).
    const Bone& hip = *skeleton.findBone("hip");
    EXPECT_NEAR(hip.rotation, 45.0f, 0.5f);
    run(state, skeleton, 0.5f);
    // By now 0.75 s have passed since the change, more than the mix of 0.5 s, so the walk must
    // have been let go.
    EXPECT_EQ(state.getCurrent(0)->mixingFrom, nullptr);
}

TEST(AnimationState, NegativeTimeScalePlaysFromTheEndTowardsTheStart) {
    auto data = heroData();
    Skeleton skeleton(data);
    AnimationState state;
    TrackEntry* entry = state.setAnimation(0, data->findAnimation("walk"), false);
    // One direct step, because run works in whole frames and would round 0.99 s to 59 of them. The
    // scale is turned negative only afterwards, so this step still plays forward.
    state.update(1.0f - 0.01f);
    state.timeScale = -1.0f;
    state.apply(skeleton);
    const float start = skeleton.findBone("hip")->x;
    EXPECT_NEAR(start, 9.9f, 1e-3f);
    run(state, skeleton, 0.5f);
    EXPECT_NEAR(skeleton.findBone("hip")->x, 4.9f, 1e-2f);
    run(state, skeleton, 2.0f);
    EXPECT_NEAR(skeleton.findBone("hip")->x, 0.0f, 1e-4f);
    // The track time goes on below zero, to about 0.99 - 2.5 = -1.51, while the pose stays at the
    // first key.
    EXPECT_LT(entry->trackTime, 0.0f);
}

TEST(AnimationState, ListenersMayChangeTheStateWhileEventsAreDelivered) {
    auto data = heroData();
    Skeleton skeleton(data);
    AnimationState state;
    int completes = 0;
    state.listener = [&](AnimationEventType type, TrackEntry*, const SkeletonEvent*) {
        // Only the first completion makes the change; without the count, each later one would
        // start the wave again. The change replaces the entry on one track and empties another
        // while the state is still delivering the event.
        if (type == AnimationEventType::Complete && ++completes == 1) {
            state.setAnimation(0, data->findAnimation("wave"), false);
            state.clearTrack(1);
        }
    };
    state.setAnimation(0, data->findAnimation("walk"), false);
    state.setAnimation(1, data->findAnimation("ease"), true);
    // Runs past the one-second walk, so the state also has to keep updating properly after the
    // change.
    run(state, skeleton, 1.5f);
    EXPECT_EQ(state.getCurrent(0)->animation->name, "wave");
    EXPECT_EQ(state.getCurrent(1), nullptr);
}
