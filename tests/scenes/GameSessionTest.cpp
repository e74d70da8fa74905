#include <gtest/gtest.h>

#include "engine/base/Ref.h"
#include "scenes/GameSession.h"

using scenes::GameSession;

namespace {

struct StandInScene : engine::Ref {
    int number = 1;
};

// The session never keeps a scene alive and never hands out one that is gone: a destroyed main scene reads null,
// and a new session (after destroyInstance) starts empty.
TEST(GameSessionTest, SharedScenesAreHeldWeakly) {
    GameSession::destroyInstance();
    EXPECT_EQ(GameSession::getInstance()->getP001<StandInScene>(), nullptr);
    EXPECT_EQ(GameSession::getInstance()->getBannerBgLayer<StandInScene>(), nullptr);

    auto* scene = new StandInScene();
    auto* layer = new StandInScene();
    GameSession::getInstance()->setP001(scene);
    GameSession::getInstance()->setBannerBgLayer(layer);
    EXPECT_EQ(scene->getReferenceCount(), 1u) << "held weakly: no count taken";
    ASSERT_EQ(GameSession::getInstance()->getP001<StandInScene>(), scene);
    EXPECT_EQ(GameSession::getInstance()->getP001<StandInScene>()->number, 1);

    scene->release();
    EXPECT_EQ(GameSession::getInstance()->getP001<StandInScene>(), nullptr);
    EXPECT_EQ(GameSession::getInstance()->getBannerBgLayer<StandInScene>(), layer);

    GameSession::destroyInstance();
    EXPECT_EQ(GameSession::getInstance()->getBannerBgLayer<StandInScene>(), nullptr);
    layer->release();
    GameSession::destroyInstance();
}

}  // namespace
