// A layer of board cells drawn as one quad command: what it draws, that a change between two frames of an unmoved
// layer is drawn (the quads are kept from frame to frame), and which cells it queues for a view.
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "board/CellQuads.h"
#include "engine/base/RefPtr.h"
#include "engine/render/Texture2D.h"
#include "engine/scene/Node.h"
#include "engine/scene/RenderContext.h"
#include "framework/touch/FrameworkTestSupport.h"

namespace {

using board::CellQuads;
using engine::Color3B;
using engine::Color4B;
using engine::Rect;

class CellQuadsTest : public frameworktest::DrawTest {
protected:
    void SetUp() override {
        frameworktest::DrawTest::SetUp();
        if (IsSkipped()) {
            return;
        }
        const std::vector<uint8_t> white(4 * 4 * 4, 255);
        engine::Texture2D* texture = engine::Texture2D::createWithRGBA(white.data(), 4, 4, true);
        ASSERT_NE(texture, nullptr);
        layer_ = engine::Node::create();
        layer_->setCascadeOpacityEnabled(true);
        cells_ = CellQuads::create(texture, 3);
        layer_->addChild(cells_);
        // Three 10-point cells in a row: red, half-transparent green, and a hidden white one.
        cells_->addCell(Rect(0, 0, 10, 10), Color3B(255, 0, 0), 255);
        cells_->addCell(Rect(10, 0, 10, 10), Color3B(0, 255, 0), 128);
        cells_->setCellShown(cells_->addCell(Rect(20, 0, 10, 10), Color3B::WHITE, 255), false);
    }

    // The middle pixel of each cell.
    std::vector<Color4B> drawCells() {
        const engine::Image image = draw(*layer_, 30, 10);
        return {frameworktest::pixel(image, 5, 5), frameworktest::pixel(image, 15, 5),
                frameworktest::pixel(image, 25, 5)};
    }

    static void expectNear(const std::vector<Color4B>& got, const std::vector<Color4B>& want) {
        for (size_t i = 0; i < want.size(); ++i) {
            const Color4B a = got[i], b = want[i];
            EXPECT_LE(std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b) + std::abs(a.a - b.a), 4)
                << "cell " << i << ": " << int(a.r) << "," << int(a.g) << "," << int(a.b) << "," << int(a.a);
        }
    }

    engine::RefPtr<engine::Node> layer_;
    CellQuads* cells_ = nullptr;
};

TEST_F(CellQuadsTest, DrawsShownCellsAndEveryChangeBetweenFramesOfAnUnmovedLayer) {
    expectNear(drawCells(), {Color4B(255, 0, 0, 255), Color4B(0, 128, 0, 128), Color4B(0, 0, 0, 0)});
    EXPECT_EQ(cells_->getDrawnQuadCount(), 2u);

    // Nothing moved: the next frame must still show a recoloured, a shown and a hidden cell, and the layer's fade.
    cells_->setCellColor(0, Color3B(0, 0, 255));
    expectNear(drawCells(), {Color4B(0, 0, 255, 255), Color4B(0, 128, 0, 128), Color4B(0, 0, 0, 0)});
    cells_->setCellShown(2, true);
    cells_->setCellShown(1, false);
    expectNear(drawCells(), {Color4B(0, 0, 255, 255), Color4B(0, 0, 0, 0), Color4B(255, 255, 255, 255)});
    cells_->setCellShown(1, true);
    layer_->setOpacity(128);
    expectNear(drawCells(), {Color4B(0, 0, 128, 128), Color4B(0, 64, 0, 64), Color4B(128, 128, 128, 128)});
    cells_->setCellOpacity(1, 255);
    expectNear(drawCells(), {Color4B(0, 0, 128, 128), Color4B(0, 128, 0, 128), Color4B(128, 128, 128, 128)});
}

TEST_F(CellQuadsTest, QueuesOnlyTheCellsThatReachIntoTheViewAlsoWhenTurned) {
    struct Case {
        float rotation;
        Rect view;
        size_t queued;
    };
    cells_->setCellShown(2, true);
    for (const Case c : {Case{0, Rect(), 3}, Case{0, Rect(12, 0, 5, 5), 1}, Case{0, Rect(9, 0, 12, 5), 3},
                         Case{0, Rect(40, 0, 5, 5), 0}, Case{90, Rect(1, -24, 3, 2), 1},
                         Case{90, Rect(1, -14, 3, 6), 2}, Case{90, Rect(12, -5, 5, 5), 0}}) {
        // Turned a quarter clockwise about its origin, the row runs down from the origin.
        layer_->setRotation(c.rotation);
        engine::RenderContext context(renderer(), c.view);
        layer_->visit(context);
        renderer().discardQueued();
        EXPECT_EQ(cells_->getDrawnQuadCount(), c.queued) << c.rotation << " " << c.view.origin.x;
    }
}

}  // namespace
