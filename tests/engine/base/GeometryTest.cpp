/*
 * Checks rectangle tests and affine transforms against values worked out by hand: which edges
 * count as inside, in which order transforms combine, and how a matrix is laid out for the GPU.
 */
#include <gtest/gtest.h>

#include <numbers>

#include "engine/base/Geometry.h"

namespace engine {
namespace {

TEST(RectTest, ContainsAndIntersects) {
    // Spans x 10 to 40 and y 20 to 60. All edges count as inside, so the far corner (40, 60) is
    // contained.
    const Rect r{10, 20, 30, 40};
    struct Case {
        Vec2 p;
        bool inside;
    };
    for (const Case& c : {Case{{10, 20}, true}, Case{{40, 60}, true}, Case{{25, 30}, true}, Case{{9.9f, 30}, false},
                          Case{{25, 60.1f}, false}}) {
        EXPECT_EQ(r.containsPoint(c.p), c.inside) << c.p.x << "," << c.p.y;
    }
    EXPECT_TRUE(r.intersectsRect({40, 60, 5, 5}));  // touching corner
    EXPECT_FALSE(r.intersectsRect({41, 20, 5, 5}));
    EXPECT_TRUE(r.intersectsRect({0, 0, 100, 100}));
}

TEST(RectTest, UnionAndIntersection) {
    const Rect a{0, 0, 10, 10}, b{5, 5, 10, 10};
    EXPECT_EQ(a.unionWithRect(b), Rect(0, 0, 15, 15));
    EXPECT_EQ(a.intersection(b), Rect(5, 5, 5, 5));
    EXPECT_EQ(a.intersection({20, 20, 1, 1}), Rect::ZERO);
    EXPECT_EQ(a.unionWithRect(Rect::ZERO), a);
    // An empty rectangle adds nothing to a union. Were its origin counted as a point, the result
    // would start at (0, 0) and not at (5, 5).
    EXPECT_EQ(Rect::ZERO.unionWithRect(b), b);
}

TEST(AffineTransformTest, ConcatAppliesFirstThenSecond) {
    AffineTransform scale = AffineTransform::makeScale(2, 3);
    AffineTransform move = AffineTransform::makeTranslation(10, 20);
    Vec2 p{1, 1};
    // Scaling first takes (1, 1) to (2, 3) and then to (12, 23); moving first gives (11, 21) and
    // then (22, 63).
    EXPECT_EQ(AffineTransform::concat(scale, move).apply(p), Vec2(12, 23));
    EXPECT_EQ(AffineTransform::concat(move, scale).apply(p), Vec2(22, 63));
    EXPECT_EQ(scale.translated(10, 20).apply(p), Vec2(12, 23));
}

TEST(AffineTransformTest, InverseRoundTripsAndSingularMapsNowhere) {
    AffineTransform t = AffineTransform::makeRotation(0.7f).scaled(2, -0.5f).translated(3, 4);
    AffineTransform round = AffineTransform::concat(t, t.inverted());
    EXPECT_TRUE(round.fuzzyEquals(AffineTransform::IDENTITY, 1e-5f));
    // A node scaled to 0 must not claim touches: no point maps into any rectangle.
    for (const AffineTransform& singular : {AffineTransform::makeScale(0, 1), AffineTransform::makeScale(0, 0)}) {
        // A scale of 0 has no inverse, so the result must be a point outside even this huge
        // rectangle.
        const Vec2 p = singular.inverted().apply(Vec2(1, 1));
        EXPECT_FALSE(Rect(-1e9f, -1e9f, 2e9f, 2e9f).containsPoint(p));
    }
}

TEST(AffineTransformTest, RectThroughRotationGivesBounds) {
    AffineTransform rot = AffineTransform::makeRotation(std::numbers::pi_v<float> / 2);
    // A quarter turn takes (x, y) to (-y, x), so a height of 20 becomes x from -20 to 0.
    Rect r = rot.apply(Rect{0, 0, 10, 20});
    EXPECT_NEAR(r.getMinX(), -20, 1e-4);
    EXPECT_NEAR(r.getMaxX(), 0, 1e-4);
    EXPECT_NEAR(r.getMinY(), 0, 1e-4);
    EXPECT_NEAR(r.getMaxY(), 10, 1e-4);
}

TEST(AffineTransformTest, Mat4IsColumnMajor) {
    float m[16];
    AffineTransform{1, 2, 3, 4, 5, 6}.toMat4(m);
    // The translation 5, 6 lands at indices 12 and 13, the start of the fourth column.
    const float expected[16] = {1, 2, 0, 0, 3, 4, 0, 0, 0, 0, 1, 0, 5, 6, 0, 1};
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(m[i], expected[i]) << i;
    }
}

}  // namespace
}  // namespace engine
