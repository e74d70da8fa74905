/*
 * Exercises the static helpers that build a request and judge its reply, without any network. One
 * test renders typed values into form text, one takes a body through the byte step and both
 * encryption types, and one feeds status and body pairs to the reply check. The tables pair each
 * input with its exact result, so a changed rendering or error rule shows up as one failing row.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "engine/base/Value.h"
#include "network/NetworkHelper.h"
#include "support/TestSupport.h"

using engine::Value;
using network::NetworkHelper;

namespace {

std::vector<std::string> split(const std::string& text, char sep) {
    std::vector<std::string> parts;
    size_t start = 0;
    // Running i up to text.size() inclusive lets the end act as a separator: "a&b" gives two
    // pieces, and an empty text gives one empty piece.
    for (size_t i = 0; i <= text.size(); ++i) {
        if (i == text.size() || text[i] == sep) {
            parts.push_back(text.substr(start, i - start));
            start = i + 1;
        }
    }
    return parts;
}

TEST(NetworkHelper, FormTextJoinsRenderedFields) {
    engine::ValueMap fields{{"pf", Value("G")}, {"ver", Value("1.2.1")}, {"c", Value("googleplay")}};
    std::vector<std::string> pairs = split(NetworkHelper::generateRequestData(fields), '&');
    // Sorted so that the check doesn't depend on the order in which the map hands out its fields.
    std::sort(pairs.begin(), pairs.end());
    EXPECT_EQ(pairs, (std::vector<std::string>{"c=googleplay", "pf=G", "ver=1.2.1"}));
    EXPECT_EQ(NetworkHelper::generateRequestData({}), "");
    EXPECT_EQ(NetworkHelper::generateHeaders(),
              (std::vector<std::string>{"Content-Type:application/x-www-form-urlencoded", "Connection:close"}));

    struct Case {
        Value value;
        std::string text;
    } cases[] = {
        {Value(-42), "-42"},
        {Value(1.0f), "1.00"},
        {Value(2.9), "2"},
        {Value(-2.9), "-2"},
        {Value(1e300), "9223372036854775807"},
        {Value(engine::ValueVector{Value(1), Value("a")}), "[1,a]"},
        {Value(engine::ValueMap{{"k", Value(3)}}), "{\"k\":3}"},
        {Value(), ""},
        {Value(true), ""},
    };
    testsupport::LogCapture log;
    for (const Case& c : cases) {
        // Floats keep two decimals, while doubles are cut toward zero (2.9 gives 2, -2.9 gives -2)
        // and held at the largest 64-bit integer when too big. An empty value and a bool both
        // render as nothing.
        EXPECT_EQ(NetworkHelper::printC2DXValue(c.value), c.text);
    }
}

TEST(NetworkHelper, ByteStepAndBodyEncryptionRoundTrip) {
    EXPECT_EQ(NetworkHelper::xorData("", 1, 2), "");
    std::string text = "pf=G&ver=1.2.1";
    EXPECT_NE(NetworkHelper::xorData(text, 0x5A, 0xC3), text);
    EXPECT_EQ(NetworkHelper::xorData(NetworkHelper::xorData(text, 0x5A, 0xC3), 0x5A, 0xC3), text);
    // Type 0 means no encryption: the body comes back unchanged.
    EXPECT_EQ(NetworkHelper::encryptRequestData(0, text), text);

    std::string key;
    std::string iv;
    NetworkHelper::getEncryptionKeyAndIV(1, key, iv);
    EXPECT_EQ(key.size(), 24u);
    EXPECT_EQ(iv.size(), 8u);
    NetworkHelper::getEncryptionKeyAndIV(2, key, iv);
    EXPECT_EQ(key.size(), 16u);
    EXPECT_EQ(iv.size(), 16u);
    // The strings still hold the 16-byte values of type 2 here, so this shows that an unknown type
    // clears them rather than leaving them alone.
    NetworkHelper::getEncryptionKeyAndIV(7, key, iv);
    EXPECT_TRUE(key.empty() && iv.empty());

    // Type 2 is symmetric; type 1 requests skip the byte step that type 1 replies apply.
    EXPECT_EQ(NetworkHelper::decryptResponseData(2, NetworkHelper::encryptRequestData(2, text)), text);
    std::string sealed1 = NetworkHelper::encryptRequestData(1, text);
    EXPECT_EQ(sealed1.find('\n'), std::string::npos);
    // Decrypting as a reply applies the byte step to a text that never had it; applying the same
    // two bytes once more cancels it.
    EXPECT_EQ(NetworkHelper::xorData(NetworkHelper::decryptResponseData(1, sealed1), 0x5A, 0xC3), text);
}

TEST(NetworkHelper, ReplyCheckGivesCodeObjectAndLogLine) {
    struct Case {
        long status;
        std::string body;
        int code;
        bool ok;
        bool hasObject;
        std::string log;
    } cases[] = {
        {200, R"({"rt":0,"time":100})", 0, true, true, ""},
        {200, R"({"rt":3,"msg":"busy"})", 3, true, true, ""},
        {200, R"({"msg":"x"})", -1, false, true, "Response Json dosesn't have the RTCode field."},
        {200, R"({"rt":"0"})", -1, false, true, "RTCode"},  // a text is no code
        {200, R"([0])", -1, false, true, "RTCode"},
        {200, "abc", -1, false, false, "Response data not in valid Json format. "},
        {200, "", -1, false, false, "not in valid Json"},
        {404, R"({"rt":0})", -1, false, false, "Error Code 400 or 404."},
        {400, "", -1, false, false, "Error Code 400 or 404."},
        {500, "", -1, false, false, "Error Code 500 or 503."},
        {503, "", -1, false, false, "Error Code 500 or 503."},
        {-1, "", -1, false, false, "Error Code -1, Dosen't Get a Response."},
        {302, R"({"rt":0})", -1, false, false, ""},
    };
    // Success means only that a numeric code was read, so rt 3 passes with code 3. A refused reply
    // keeps its parsed object when the JSON was valid but the code was not usable; a status other
    // than 200 leaves no object, even with a good body.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.status) + " " + c.body);
        testsupport::LogCapture log;
        // Starts at a value no row expects, so a refused reply must really write -1.
        int code = 99;
        engine::JsonDocument json;
        EXPECT_EQ(NetworkHelper::checkReply(c.status, c.body, code, json), c.ok);
        EXPECT_EQ(code, c.code);
        EXPECT_EQ(static_cast<bool>(json.root()), c.hasObject);
        if (!c.log.empty()) {
            EXPECT_TRUE(log.contains(c.log));
        }
    }
}

}  // namespace
