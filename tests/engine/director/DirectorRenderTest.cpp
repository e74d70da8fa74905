/*
 * Draws whole frames through a Director into an off-screen target and reads the pixels back, to
 * show that the resolution policies reach the screen as computed. Each case builds its own
 * director and scene, but they share the fixture's renderer, which is why a case ends by unbinding
 * its target and emptying the queue. It needs the GL renderer that the base fixture provides.
 */
#include <gtest/gtest.h>

#include <memory>

#include "engine/actions/ActionManager.h"
#include "engine/base/Clock.h"
#include "engine/director/Director.h"
#include "engine/director/FrameDriver.h"
#include "engine/director/Scheduler.h"
#include "engine/platform/Image.h"
#include "engine/render/RenderTarget.h"
#include "engine/render/Renderer.h"
#include "engine/scene/Layer.h"
#include "engine/scene/Scene.h"
#include "engine/scene/nodes/NodesTestSupport.h"

namespace engine {
namespace {

using nodestest::pixel;

class DirectorRenderTest : public nodestest::NodeDrawTest {};

// The frame as the director draws it: its viewport and projection from the view metrics, cleared, the scene
// visited into a RenderContext and rendered, here into an off-screen frame the size of the window.
TEST_F(DirectorRenderTest, FramesAreDrawnThroughTheAttachedRendererWithTheViewMetrics) {
    Renderer* gl = &renderer();

    struct Case {
        const char* name;
        Size design;
        Size frame;
        ResolutionPolicy policy;
        Rect layer;     // red, design points
        int redUntilX;  // pixels left of this are red, the rest the clear colour (blue)
    };
    // The first case scales by 0.5, so 50 red points cover 25 pixels. The second takes the larger
    // of 0.5 and 1 as its scale and shows design x from 25 to 75, so 25 of the 50 red points
    // remain.
    const Case cases[] = {
        {"show-all at half scale", {100, 200}, {50, 100}, ResolutionPolicy::SHOW_ALL, {0, 0, 50, 200}, 25},
        {"no-border cuts the sides", {100, 100}, {50, 100}, ResolutionPolicy::NO_BORDER, {0, 0, 50, 100}, 25},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Director director;
        VirtualClock clock;
        director.setClock(&clock);
        director.setFrameSize(c.frame.width, c.frame.height);
        director.setDesignResolutionSize(c.design.width, c.design.height, c.policy);
        director.setRenderer(gl);
        director.setClearColor(Color4F(0, 0, 1, 1));
        RefPtr<RenderTarget> frame =
            RenderTarget::create(static_cast<int>(c.frame.width), static_cast<int>(c.frame.height));
        ASSERT_TRUE(frame);

        Scene* scene = Scene::create();
        LayerColor* red = LayerColor::create(Color4B(255, 0, 0, 255), c.layer.size.width, c.layer.size.height);
        red->setPosition(c.layer.origin);
        scene->addChild(red);
        director.runWithScene(scene);
        // The director draws into the framebuffer that is bound when the loop runs, so this has to
        // come before mainLoop.
        gl->bindFramebuffer(frame->getFramebuffer());
        director.mainLoop();
        EXPECT_EQ(gl->getStats().drawCalls, 1);
        EXPECT_EQ(director.getTotalFrames(), 1u);

        Image image;
        ASSERT_TRUE(frame->readPixels(image));
        // Samples near both ends and in the middle, for a height of 100 rows 1, 50 and 98.
        for (int y : {1, static_cast<int>(c.frame.height) / 2, static_cast<int>(c.frame.height) - 2}) {
            EXPECT_EQ(pixel(image, 1, y), Color4B(255, 0, 0, 255)) << "y " << y;
            // Checks one pixel to either side of the edge, 24 and 26, and leaves the edge pixel
            // itself open to rounding.
            EXPECT_EQ(pixel(image, c.redUntilX - 1, y), Color4B(255, 0, 0, 255)) << "y " << y;
            EXPECT_EQ(pixel(image, c.redUntilX + 1, y), Color4B(0, 0, 255, 255)) << "y " << y;
        }
        director.end();
        gl->bindFramebuffer(0);
        gl->discardQueued();
    }
    // Setting a design resolution also changes the default scene size, which is static and would
    // carry over into other tests.
    Scene::setDefaultSize({768, 1663});
}

}  // namespace
}  // namespace engine
