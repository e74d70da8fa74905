/*
 * Pins down how JsonDocument parses text or files and how JsonValue answers look-ups on the
 * result. A document is parsed first, then read through its root by member name, by index or by
 * iteration. Look-ups can be chained without checks, because an absent value is false in a
 * condition and is itself searchable, yielding further absent values or the caller's defaults. A
 * failed parse leaves an absent root, plus an error text and offset.
 */
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "engine/json/Json.h"
#include "support/TestSupport.h"

using engine::JsonDocument;
using engine::JsonType;
using engine::JsonValue;

namespace {

JsonDocument parsed(std::string_view text) {
    JsonDocument doc;
    // EXPECT rather than ASSERT, which needs a function returning void. After a failure the test
    // goes on with an absent root.
    EXPECT_TRUE(doc.parse(text)) << doc.errorText() << " at " << doc.errorOffset();
    return doc;
}

TEST(JsonTest, MalformedInputIsAnErrorWithItsOffset) {
    struct Case {
        const char* name;
        // A std::string, not a char pointer, so that the case with an embedded NUL keeps its full
        // five bytes; cut at the NUL it would be a valid "{}".
        std::string text;
        // Byte position of the first offending byte, or the input's length when it ends too early.
        // In "[nul]" it is 4, the bracket found where the second l should be. For a bad surrogate
        // escape it is the backslash: in the whole-pair case the pair fills bytes 2 to 13, so the
        // stray escape starts at 14.
        size_t offset;
    };
    const Case cases[] = {
        {"empty", "", 0},
        {"blanks only", "  \n", 3},
        {"unclosed object", "{\"a\":1", 6},
        {"missing value", "{\"a\":}", 5},
        {"bad literal", "[nul]", 4},
        {"unclosed string", "[\"abc", 5},
        {"trailing value", "{} []", 3},
        {"NUL then more", std::string("{}\0{}", 5), 2},
        {"invalid UTF-8", "[\"\xff\"]", 2},
        {"lone low surrogate escape", "[\"ab\\udc00\"]", 4},
        {"low surrogate escape after a whole pair", "[\"\\ud83d\\ude00\\udc00\"]", 14},
        {"byte-order-mark byte alone", "\xbb{}", 0},
        {"first two byte-order-mark bytes", "\xef\xbb[1]", 0},
        {"trailing comma", "[1,]", 3},
        {"control character in string", "\"a\tb\"", 2},
        {"unclosed deep nesting", std::string(100000, '['), 100000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        JsonDocument doc;
        EXPECT_FALSE(doc.parse(c.text));
        EXPECT_FALSE(doc.ok());
        EXPECT_FALSE(doc.root());
        EXPECT_FALSE(doc.errorText().empty());
        EXPECT_EQ(doc.errorOffset(), c.offset);
        EXPECT_EQ(doc.root().getInt("a", 9), 9) << "an absent root answers defaults";
    }
}

TEST(JsonTest, ParsesWithByteOrderMarkBlanksAndDeepNesting) {
    auto doc = parsed("\xef\xbb\xbf  {\"a\": [1, 2]}\r\n\t ");
    EXPECT_EQ(doc.root().find("a").size(), 2);
    // A surrogate pair, and an escaped backslash before the text "udc00", are fine.
    auto escapes = parsed(R"(["\ud83d\ude00", "\\udc00", "\ud83d\udE00\u00e9"])");
    EXPECT_EQ(escapes.root().itemAt(0).stringView(), "\xf0\x9f\x98\x80");
    EXPECT_EQ(escapes.root().itemAt(1).stringView(), "\\udc00");
    EXPECT_EQ(escapes.root().itemAt(2).stringView(), "\xf0\x9f\x98\x80\xc3\xa9");

    // Deep enough that a parser using one level of call stack per bracket would risk running out
    // of stack.
    std::string deep = std::string(200000, '[') + std::string(200000, ']');
    auto deepDoc = parsed(deep);
    JsonValue v = deepDoc.root();
    int depth = 0;
    while (v.size() == 1) {
        v = v.itemAt(0);
        ++depth;
    }
    // The innermost array is empty, so the walk down stops one step short of the 200000 levels.
    EXPECT_EQ(depth, 199999);

    // A failed parse after a good one leaves nothing of the old tree visible.
    EXPECT_FALSE(deepDoc.parse("{"));
    EXPECT_FALSE(deepDoc.root());
}

TEST(JsonTest, MemberLookUpIgnoresCaseAndTheFirstMatchWins) {
    auto doc = parsed(R"({"Name": "first", "name": "second", "NAME": 3, "x": {"Inner": true}})");
    JsonValue root = doc.root();
    // An exact match later in the object does not beat an earlier one that differs in case: "NAME"
    // still finds "Name", not the member holding 3.
    for (const char* key : {"name", "Name", "NAME", "nAmE"}) {
        SCOPED_TRACE(key);
        EXPECT_STREQ(root.getString(key), "first");
        EXPECT_STREQ(root.find(key).name(), "Name");
    }
    EXPECT_TRUE(root.find("X").getBool("inner"));
    // The whole name must match; neither a prefix of it nor a longer key will do.
    EXPECT_FALSE(root.has("nam"));
    EXPECT_FALSE(root.has("names"));
    EXPECT_FALSE(root.find("x").find("Inner").find("anything")) << "look-up in a non-object is absent";
}

TEST(JsonTest, TypedGettersByMemberKind) {
    auto doc = parsed(R"({"s": "text", "i": 42, "f": -2.75, "t": true, "no": false, "n": null,
                         "a": [1], "o": {}, "zero": 0, "one": 1})");
    JsonValue root = doc.root();
    struct Case {
        const char* member;
        JsonType type;
        const char* asString;  // null: not a string
        int asInt;
        float asFloat;
        bool asBool;
    };
    // A member that is present with the wrong type reads as 0 or false, not as the default. The
    // fractions used are exact in binary, so the float and double checks can compare for equality.
    const Case cases[] = {
        {"s", JsonType::String, "text", 0, 0.0f, false},     {"i", JsonType::Number, nullptr, 42, 42.0f, false},
        {"f", JsonType::Number, nullptr, -2, -2.75f, false}, {"t", JsonType::True, nullptr, 0, 0.0f, true},
        {"no", JsonType::False, nullptr, 0, 0.0f, false},    {"n", JsonType::Null, nullptr, 0, 0.0f, false},
        {"a", JsonType::Array, nullptr, 0, 0.0f, false},     {"o", JsonType::Object, nullptr, 0, 0.0f, false},
        {"one", JsonType::Number, nullptr, 1, 1.0f, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.member);
        EXPECT_EQ(root.find(c.member).type(), c.type);
        const char* s = root.getString(c.member, "default");
        if (c.asString) {
            EXPECT_STREQ(s, c.asString);
        } else {
            EXPECT_EQ(s, nullptr) << "present but not a string gives null, not the default";
        }
        // The defaults 77, 7.5 and true differ from the expected value wherever a fallback would
        // be wrong, so returning the default by mistake shows up.
        EXPECT_EQ(root.getInt(c.member, 77), c.asInt);
        EXPECT_EQ(root.getFloat(c.member, 7.5f), c.asFloat);
        EXPECT_EQ(root.getDouble(c.member, 7.5), static_cast<double>(c.asFloat));
        EXPECT_EQ(root.getBool(c.member, true), c.asBool) << "only the literal true reads true";
    }
    // Absent members answer the defaults.
    EXPECT_STREQ(root.getString("missing", "default"), "default");
    EXPECT_EQ(root.getString("missing"), nullptr);
    EXPECT_EQ(root.getInt("missing", 77), 77);
    EXPECT_EQ(root.getFloat("missing", 7.5f), 7.5f);
    EXPECT_EQ(root.getDouble("missing", 7.5), 7.5);
    EXPECT_TRUE(root.getBool("missing", true));
    EXPECT_FALSE(root.find("missing"));
    // Absent and null values share the type Null; only the value's truth test tells them apart.
    EXPECT_EQ(root.find("missing").type(), JsonType::Null);
}

TEST(JsonTest, IntegersAreTruncatedTowardZeroAndClamped) {
    auto doc = parsed("[2.9, -2.9, 0.5, 2147483647, -2147483648, 2147483648, 1e300, -1e300, 9007199254740993]");
    // Truncation gives -2 for -2.9, where rounding down would give -3. Values outside the int
    // range stop at the nearer limit: 2147483648 is one above INT_MAX and reads as INT_MAX.
    const std::vector<int> expected = {2, -2, 0, INT_MAX, INT_MIN, INT_MAX, INT_MAX, INT_MIN, INT_MAX};
    JsonValue root = doc.root();
    ASSERT_EQ(root.size(), static_cast<int>(expected.size()));
    for (int i = 0; i < root.size(); ++i) {
        EXPECT_EQ(root.itemAt(i).intValue(), expected[i]) << "element " << i;
    }
    // Clamping belongs to the int getter alone; the stored number keeps its full size.
    EXPECT_EQ(root.itemAt(6).doubleValue(), 1e300);

    // Zero significands with extreme exponents (found by fuzzing) read as zero.
    auto zeros = parsed("[0E87, 0e-400, -0.0e300]");
    for (JsonValue v : zeros.root()) {
        EXPECT_EQ(v.doubleValue(), 0.0);
    }
    JsonDocument tooBig;
    // 1e400 is beyond the range of double, and the whole parse fails instead of yielding infinity.
    EXPECT_FALSE(tooBig.parse("[1e400]"));
}

TEST(JsonTest, ArraysAndObjectsByIndexAndIteration) {
    auto doc = parsed(R"({"list": [10, "x", null], "b": 2, "c": {"d": 4}, "s": "\u0000z"})");
    JsonValue root = doc.root();
    JsonValue list = root.find("list");
    EXPECT_EQ(list.size(), 3);
    EXPECT_EQ(list.itemAt(0).intValue(), 10);
    EXPECT_STREQ(list.itemAt(1).stringValue(), "x");
    EXPECT_TRUE(list.itemAt(2).isNull());
    EXPECT_TRUE(list.itemAt(2)) << "a null element is present";
    EXPECT_FALSE(list.itemAt(3)) << "past the end";
    EXPECT_FALSE(list.itemAt(-1));
    EXPECT_STREQ(list.itemAt(0).name(), "");

    std::vector<std::string> names;
    for (JsonValue member : root) {
        names.emplace_back(member.name());
    }
    // Iteration follows the order of the members in the text, and itemAt on an object counts in
    // that same order, so index 2 below is "c".
    EXPECT_EQ(names, (std::vector<std::string>{"list", "b", "c", "s"}));
    EXPECT_EQ(root.itemAt(2).getInt("D"), 4);
    // The view is built with an explicit length, since one made from a char pointer alone would
    // end at the NUL and be empty.
    EXPECT_EQ(root.find("s").stringView(), std::string_view("\0z", 2));
    EXPECT_EQ(root.find("s").nameView(), "s");

    // A member name holding a NUL is found by its whole name only.
    auto nul = parsed(R"({"a\u0000b": 1, "a": 2})");
    // Case is ignored on both sides of the NUL. The plain key "a" must skip this first member,
    // although the two would look equal if compared as C strings.
    EXPECT_EQ(nul.root().getInt(std::string_view("A\0B", 3)), 1);
    EXPECT_EQ(nul.root().getInt("a"), 2);
    EXPECT_EQ(nul.root().itemAt(0).nameView(), std::string_view("a\0b", 3));

    int count = 0;
    for (JsonValue element : root.find("b")) {
        (void)element;
        ++count;
    }
    EXPECT_EQ(count, 0) << "a number has no children";
    EXPECT_EQ(root.find("b").size(), 0);
}

TEST(JsonTest, ParseFileReadsThroughFileUtils) {
    testsupport::TempDir dir;
    testsupport::writeFile(dir.file("layout.json"), R"({"Content": {"Content": {"ObjectData": {"Tag": 5}}}})");
    testsupport::writeFile(dir.file("bad.json"), R"({"Content": )");

    JsonDocument doc;
    ASSERT_TRUE(doc.parseFile(dir.file("layout.json")));
    EXPECT_EQ(doc.root().find("content").find("content").find("objectdata").getInt("tag"), 5);

    // Set up before the failing calls, because their messages are expected to name the file, both
    // for bad content and for a missing file.
    testsupport::LogCapture log;
    EXPECT_FALSE(doc.parseFile(dir.file("bad.json")));
    EXPECT_TRUE(log.contains("bad.json"));
    EXPECT_FALSE(doc.parseFile(dir.file("missing.json")));
    EXPECT_TRUE(log.contains("missing.json"));
    // The document held the tree of layout.json earlier; after the failures none of it can be
    // reached.
    EXPECT_FALSE(doc.root());
}

}  // namespace
