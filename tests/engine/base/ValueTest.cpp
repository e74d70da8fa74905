/*
 * Checks the conversions of the variant type Value, its container copies, the rounding between
 * colour types, and the replaceable shared clock. Most of it is tables of inputs with the expected
 * result for each target type.
 */
#include <gtest/gtest.h>

#include "engine/base/Clock.h"
#include "engine/base/Colors.h"
#include "engine/base/Value.h"

namespace engine {
namespace {

TEST(ValueTest, ScalarConversions) {
    struct Case {
        Value v;
        int i;
        float f;
        bool b;
        std::string s;
    };
    // Text is read as far as it is a number, so "3.9px" gives 3.9, and "abc" gives 0 yet is true.
    // Numbers too large for an int stop at 2147483647 instead of wrapping.
    const Case cases[] = {
        {Value(), 0, 0, false, ""},
        {Value(uint8_t{200}), 200, 200, true, "200"},
        {Value(-7), -7, -7, true, "-7"},
        {Value(2.75f), 2, 2.75f, true, "2.75"},
        {Value(-2.5), -2, -2.5f, true, "-2.5"},
        {Value(0.1f), 0, 0.1f, true, "0.1"},
        {Value(true), 1, 1, true, "true"},
        {Value(false), 0, 0, false, "false"},
        {Value("42"), 42, 42, true, "42"},
        {Value("3.9px"), 3, 3.9f, true, "3.9px"},
        {Value("abc"), 0, 0, true, "abc"},
        {Value("0"), 0, 0, false, "0"},
        {Value("FALSE"), 0, 0, false, "FALSE"},
        {Value(""), 0, 0, false, ""},
        {Value("1e3"), 1000, 1000, true, "1e3"},
        {Value("99999999999"), 2147483647, 1e11f, true, "99999999999"},
        {Value(ValueVector{Value(1)}), 0, 0, false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.v.getDescription());
        EXPECT_EQ(c.v.asInt(), c.i);
        EXPECT_FLOAT_EQ(c.v.asFloat(), c.f);
        EXPECT_EQ(c.v.asBool(), c.b);
        EXPECT_EQ(c.v.asString(), c.s);
    }
    // Bytes are clamped as well; wrapping would turn 300 into 44.
    EXPECT_EQ(Value(300).asByte(), 255);
    EXPECT_EQ(Value(-3).asByte(), 0);
    EXPECT_EQ(Value(1e300).asInt(), 2147483647);
}

TEST(ValueTest, ContainersCopyDeeplyAndCompare) {
    ValueMap inner{{"k", Value(1)}};
    Value a(ValueVector{Value(inner), Value("x")});
    Value b = a;
    EXPECT_EQ(a, b);
    // Changes a value two levels down in the copy. If the containers were shared, a would change
    // with it.
    b.asValueVector()[0].asValueMap()["k"] = Value(2);
    EXPECT_NE(a, b);
    EXPECT_EQ(a.asValueVector()[0].asValueMap().at("k").asInt(), 1);
    EXPECT_NE(Value(1), Value(1.0f));  // different types are different values

    Value moved = std::move(b);
    EXPECT_TRUE(b.isNull());  // NOLINT(bugprone-use-after-move): moved-from reads as none
    EXPECT_EQ(moved.getType(), Value::Type::VECTOR);
}

TEST(ValueTest, ContainerAccessOnOtherTypes) {
    const Value number(5);
    // Reading a const value as the wrong container gives an empty one, while the non-const access
    // below turns the value into that container so it can be filled.
    EXPECT_TRUE(number.asValueMap().empty());
    EXPECT_TRUE(number.asValueVector().empty());
    Value v;
    v.asIntKeyMap()[3] = Value("three");
    EXPECT_EQ(v.getType(), Value::Type::INT_KEY_MAP);
    EXPECT_EQ(v.asIntKeyMap().at(3).asString(), "three");
}

TEST(ColorsTest, Conversions) {
    // 0.5 times 255 is 127.5, which rounds up to 128, and the alpha of 2 is clamped to 255.
    EXPECT_EQ(Color4B(Color4F(1, 0.5f, 0, 2)), Color4B(255, 128, 0, 255));
    EXPECT_EQ(Color3B(Color4F(-1, 0.2f, 1, 0)), Color3B(0, 51, 255));
    EXPECT_EQ(Color4F(Color4B(255, 0, 51, 0)), Color4F(1, 0, 0.2f, 0));
    EXPECT_EQ(Color4B(Color3B::RED, 10), Color4B(255, 0, 0, 10));
    EXPECT_EQ(Color3B(Color4B::WHITE), Color3B::WHITE);
}

TEST(ClockTest, VirtualClockInjection) {
    VirtualClock clock(1.0);
    // The shared clock points to a local object, so it has to be set back to null before the test
    // returns.
    Clock::setShared(&clock);
    double t0 = Clock::shared().now();
    clock.advance(0.25);
    clock.advance(-5);  // ignored
    EXPECT_FLOAT_EQ(Clock::shared().since(t0), 0.25f);
    Clock::setShared(nullptr);
    EXPECT_NE(&Clock::shared(), &clock);
}

}  // namespace
}  // namespace engine
