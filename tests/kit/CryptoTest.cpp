/*
 * Checks the scramble table, the file layer that reads scrambled files, the text codings and
 * ciphers, and the command-line scramble tool. Scrambled data ends in a three-byte trailer, and
 * that trailer alone decides whether unscrambling touches a buffer. The file layer replaces the
 * process-wide engine file utility while it is enabled, so its test has to switch it off again.
 * The tool runs as a separate process, and its output is read back with the table from the build
 * settings, so both must agree on the phrase.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "engine/platform/FileUtils.h"
#include "kit/crypto/QMCryptUtils.h"
#include "kit/crypto/QMDecryptFileUtils.h"
#include "support/TestSupport.h"

using kit::QMCryptUtils;
using kit::QMDecryptFileUtils;
using kit::ScrambleTable;

namespace {

// The hex escape ends at Q, which is no hex digit, so these are three bytes: 0xAF, Q and M.
const std::string kTrailer("\xAFQM", 3);

TEST(ScrambleTable, RoundTripsAndLeavesUnmarkedBuffersAlone) {
    ScrambleTable table("a pass phrase");
    std::string plain;
    for (int i = 0; i < 3000; ++i) {
        // Since 31 is odd, the low byte of i * 31 takes all 256 values in every 256 steps, so the
        // round trip covers each byte value many times.
        plain.push_back(static_cast<char>(i * 31));
    }
    std::string data = plain;
    table.scramble(data);
    EXPECT_EQ(data.size(), plain.size() + 3);
    EXPECT_NE(data.substr(0, plain.size()), plain);
    EXPECT_TRUE(ScrambleTable::hasTrailer(data));
    EXPECT_TRUE(table.unscramble(data));
    EXPECT_EQ(data, plain);

    // A different phrase yields garbage, not an error.
    std::string other = plain;
    table.scramble(other);
    // True means that the trailer was found, not that the phrase was right; a caller has to judge
    // the content itself.
    EXPECT_TRUE(ScrambleTable("another phrase").unscramble(other));
    EXPECT_NE(other, plain);

    struct Case {
        std::string in;
        std::string out;
    } cases[] = {
        {"", ""},
        {"QM", "QM"},                                              // shorter than the trailer
        {std::string("ab\xAFQN", 5), std::string("ab\xAFQN", 5)},  // another ending
        {std::string("\xAFQ", 2), std::string("\xAFQ", 2)},
        {kTrailer, ""},  // only the trailer
    };
    for (const Case& c : cases) {
        std::string buffer = c.in;
        table.unscramble(buffer);
        EXPECT_EQ(buffer, c.out);
    }
}

TEST(QMDecryptFileUtils, ReadsScrambledFilesThroughTheEngineFileUtility) {
    testsupport::TempDir dir;
    std::string plain = "<xml>table</xml>";
    std::string scrambled = plain;
    ScrambleTable("phrase").scramble(scrambled);
    testsupport::writeFile(dir.file("t.xml"), scrambled);
    testsupport::writeFile(dir.file("p.txt"), "plain text");

    // Set on the original utility before the layer is installed, so that the reads further down
    // show the path being carried over.
    engine::FileUtils::getInstance()->addSearchPath(dir.path(), true);
    QMDecryptFileUtils* layer = QMDecryptFileUtils::getInstance();
    EXPECT_NE(layer->getFileUtilsInstance(), engine::FileUtils::getInstance());  // not installed yet
    EXPECT_EQ(engine::FileUtils::getInstance()->getStringFromFile("t.xml"), scrambled);

    EXPECT_FALSE(layer->setDecryptEnabled(true, ""));
    ASSERT_TRUE(layer->setDecryptEnabled(true, "phrase"));
    // Has to be fetched again: enabling the layer changed which object getInstance returns.
    engine::FileUtils* files = engine::FileUtils::getInstance();
    EXPECT_EQ(files, layer->getFileUtilsInstance());
    EXPECT_EQ(QMDecryptFileUtils::getInstance(), layer);
    EXPECT_EQ(files->getStringFromFile("t.xml"), plain);  // found through the kept search path
    EXPECT_EQ(files->getStringFromFile("p.txt"), "plain text");
    // The cast relies on the check above that the installed utility is the layer's own instance.
    EXPECT_EQ(static_cast<kit::QMDecryptFileUtilsImpl*>(files)->getDataFromFile("t.xml"), plain);

    // Puts the ordinary reader back, so the same file now comes out as its raw scrambled bytes.
    layer->setDecryptEnabled(false, "");
    EXPECT_EQ(engine::FileUtils::getInstance()->getStringFromFile("t.xml"), scrambled);
    // The engine's utility outlives this test, while the temporary folder does not.
    engine::FileUtils::getInstance()->setSearchPaths({});
}

TEST(QMCryptUtils, FitsTextsToAFixedLength) {
    unsigned char out[8];
    // The text repeats until the length is full and is cut there: 8 bytes from "abc" are two whole
    // copies and "ab".
    QMCryptUtils::generateFixLengthByteArray("abc", out, 8);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(out), 8), "abcabcab");
    QMCryptUtils::generateFixLengthByteArray("abc", out, 2);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(out), 2), "ab");
    QMCryptUtils::generateFixLengthByteArray("", out, 4);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(out), 4), std::string(4, '\0'));
}

TEST(QMCryptUtils, CodingsMatchKnownValues) {
    // 100 bytes encode to 136 characters, long enough to show a line break from an encoder that
    // wraps at 64 or 76.
    EXPECT_EQ(QMCryptUtils::base64Encode(std::string(100, 'x')).find('\n'), std::string::npos);
    EXPECT_EQ(QMCryptUtils::base64Encode("ab"), "YWI=");
    EXPECT_EQ(QMCryptUtils::base64Decode("YWI="), "ab");
    // Encoding writes capital digits, while decoding takes either case, as the mixed input below
    // shows.
    EXPECT_EQ(QMCryptUtils::hexEncode(std::string("\x01\xAB\xff", 3)), "01ABFF");
    EXPECT_EQ(QMCryptUtils::hexDecode("01abFF"), std::string("\x01\xAB\xff", 3));
    // Unlike hexEncode, the digest comes in small letters.
    EXPECT_EQ(QMCryptUtils::MD5Digest("abc"), "900150983cd24fb0d6963f7d28e17f72");
    EXPECT_EQ(QMCryptUtils::MD5Digest(""), "d41d8cd98f00b204e9800998ecf8427e");
}

TEST(QMCryptUtils, CiphersRoundTripAndMatchTheStandardVector) {
    // The first block of the CBC example of the AES standard's modes document.
    std::string key = QMCryptUtils::hexDecode("2B7E151628AED2A6ABF7158809CF4F3C");
    std::string iv = QMCryptUtils::hexDecode("000102030405060708090A0B0C0D0E0F");
    std::string plain = QMCryptUtils::hexDecode("6BC1BEE22E409F96E93D7E117393172A");
    std::string sealed = QMCryptUtils::AESEncode(key, iv, plain);
    ASSERT_EQ(sealed.size(), 32u);  // a whole block of padding follows
    // In CBC the first block depends only on the key, the IV and the first 16 plain bytes, so the
    // padding that follows cannot disturb this comparison.
    EXPECT_EQ(QMCryptUtils::hexEncode(sealed.substr(0, 16)), "7649ABAC8119B246CEE98E9B12E9197D");
    EXPECT_EQ(QMCryptUtils::AESDecode(key, iv, sealed), plain);

    // Lengths 0, 14 and 1000: the last fills whole 8-byte DES blocks but ends halfway through a
    // 16-byte AES block.
    for (const std::string& text : {std::string(), std::string("pf=G&ver=1.2.1"), std::string(1000, 'q')}) {
        // Keys shorter than the cipher's own key size are accepted, here 3 bytes for triple DES
        // and 1 for AES below.
        std::string des = QMCryptUtils::tripleDESEncode("k3y", "12345678", text);
        EXPECT_EQ(des.size() % 8, 0u);
        EXPECT_EQ(QMCryptUtils::tripleDESDecode("k3y", "12345678", des), text);
        EXPECT_EQ(QMCryptUtils::AESDecode("k", "v", QMCryptUtils::AESEncode("k", "v", text)), text);
    }
}

TEST(QMCryptUtils, MalformedInputGivesAResultNotAnException) {
    EXPECT_NO_THROW(QMCryptUtils::AESDecode("k", "v", "not a multiple of sixteen"));
    // Decoding with the wrong key raises no error; the test only demands that the text differs.
    std::string wrongKey = QMCryptUtils::AESDecode("other", "v", QMCryptUtils::AESEncode("k", "v", "hello"));
    EXPECT_NE(wrongKey, "hello");
    EXPECT_NO_THROW(QMCryptUtils::tripleDESDecode("k", "v", std::string(7, 'x')));
    EXPECT_NO_THROW(QMCryptUtils::base64Decode("@@@"));
    // Wrong in two ways at once: letters that are no hex digits and an odd length.
    EXPECT_NO_THROW(QMCryptUtils::hexDecode("zz1"));
}

}  // namespace

namespace {

TEST(ScrambleTool, ScramblesWhatTheLayerReadsBack) {
    testsupport::TempDir dir;
    std::string plain = "<XML_TABLE><row Key=\"a\"/></XML_TABLE>";
    testsupport::writeFile(dir.file("plain.xml"), plain);
    std::string tool = PIXELART_SCRAMBLE_EXE;
    ASSERT_EQ(std::system((tool + " " + dir.file("plain.xml") + " " + dir.file("s.xml")).c_str()), 0);
    std::string scrambled = testsupport::readFile(dir.file("s.xml"));
    EXPECT_TRUE(ScrambleTable::hasTrailer(scrambled));
    // Shows that the content itself changed and that the tool did not merely append the trailer.
    EXPECT_EQ(scrambled.find("XML_TABLE"), std::string::npos);

    // The game's layer with this build's pass phrase reads it plain.
    ScrambleTable build = ScrambleTable::fromBuildSettings();
    std::string read = scrambled;
    EXPECT_TRUE(build.unscramble(read));
    EXPECT_EQ(read, plain);

    ASSERT_EQ(std::system((tool + " --unscramble " + dir.file("s.xml") + " " + dir.file("back.xml")).c_str()), 0);
    EXPECT_EQ(testsupport::readFile(dir.file("back.xml")), plain);
    // Scrambling twice and unscrambling a plain file are refused.
    EXPECT_NE(std::system((tool + " " + dir.file("s.xml") + " " + dir.file("x") + " 2>/dev/null").c_str()), 0);
    // The tool signals a refusal through its exit status; the redirection only keeps the expected
    // message out of the test output.
    EXPECT_NE(
        std::system((tool + " --unscramble " + dir.file("plain.xml") + " " + dir.file("x") + " 2>/dev/null").c_str()),
        0);
}

}  // namespace
