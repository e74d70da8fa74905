/*
 * Checks that data::formatIntegers fills a format string only with plain int conversions and
 * otherwise returns false with the output untouched.
 */
#include <gtest/gtest.h>

#include "data/MessageText.h"

namespace {

TEST(MessageTextTest, FormatsOnlyIntegerConversions) {
    struct Case {
        const char* format;
        bool ok;
        const char* text;
    };
    // The arguments are 1, 2 and 3: using fewer is fine, but a fourth conversion would have no
    // value.
    const Case cases[] = {
        {"%d:%02d:%02d", true, "1:02:03"},
        {"%d h %d m %d s", true, "1 h 2 m 3 s"},
        {"%i|%-3d|%+d", true, "1|2  |+3"},
        {"%x %X %o", true, "1 2 3"},
        {"%.3d", true, "001"},
        {"100%% %d", true, "100% 1"},
        {"no numbers", true, "no numbers"},
        {"", true, ""},
        {"%d %d %d %d", false, ""},
        {"%s", false, ""},
        {"%ld", false, ""},
        {"%n", false, ""},
        {"%*d", false, ""},
        {"%65d", false, ""},
        {"%1.65d", false, ""},
        {"%", false, ""},
        {"%-", false, ""},
    };
    for (const auto& c : cases) {
        std::string out = "untouched";
        EXPECT_EQ(data::formatIntegers(c.format, {1, 2, 3}, out), c.ok) << c.format;
        EXPECT_EQ(out, c.ok ? c.text : "untouched") << c.format;
    }
    std::string wide;
    // Width 64 is still accepted, 65 is not. The padded number, the bar and the 7 make 64 + 1 + 1
    // = 66 characters.
    ASSERT_TRUE(data::formatIntegers("%64d|%d", {-2147483647 - 1, 7}, wide));
    EXPECT_EQ(wide.size(), 66u);
    EXPECT_TRUE(wide.ends_with("-2147483648|7"));
}

}  // namespace
