/*
 * Runs the packaging tool as a separate process and reads its output back with the game's own
 * code. The manifest is compared with the zip on disk, and the zip is unpacked to show that tool
 * and unpacker agree on the layout. A second test checks the rule for entry names directly,
 * without building an archive.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "NetTestSupport.h"
#include "engine/json/Json.h"
#include "engine/platform/FileUtils.h"
#include "kit/crypto/QMCryptUtils.h"
#include "network/PackageUnpacker.h"

namespace {

// Gives zero only when the command succeeds; its output is thrown away, so a failing check shows
// just the status.
int run(const std::string& command) {
    return std::system((command + " >/dev/null 2>&1").c_str());
}

TEST(PackageTool, BuildsAPackageAndItsManifest) {
    testsupport::TempDir dir;
    engine::FileUtils::createDirectory(dir.file("res/configXml"));
    testsupport::writeFile(dir.file("res/configXml/a.xml"), "<a/>");
    testsupport::writeFile(dir.file("res/top.txt"), std::string(10000, 't'));
    std::string tool = PIXELART_MAKE_PACKAGE_EXE;
    ASSERT_EQ(run(tool + " --version 1.2.8 " + dir.file("res") + " " + dir.file("out")), 0);

    std::string zip = dir.file("out/update-1.2.8.zip");
    engine::JsonDocument manifest;
    ASSERT_TRUE(manifest.parse(testsupport::readFile(dir.file("out/manifest.json"))));
    engine::JsonValue record = manifest.root().find("packages").itemAt(0);
    EXPECT_STREQ(record.getString("version"), "1.2.8");
    EXPECT_STREQ(record.getString("file"), "update-1.2.8.zip");
    EXPECT_EQ(record.getDouble("size"), static_cast<double>(engine::FileUtils::getInstance()->getFileSize(zip)));
    EXPECT_EQ(record.getString("sha256"), kit::QMCryptUtils::SHA256FileDigest(zip));
    EXPECT_EQ(std::string(record.getString("sha256")).size(), 64u);

    std::string error;
    ASSERT_TRUE(network::PackageUnpacker().unpack(zip, dir.file("unpacked"), error)) << error;
    // The tool puts the source folder's content under "Resources/", whatever the source folder
    // itself is called.
    EXPECT_EQ(testsupport::readFile(dir.file("unpacked/Resources/configXml/a.xml")), "<a/>");
    EXPECT_EQ(testsupport::readFile(dir.file("unpacked/Resources/top.txt")).size(), 10000u);

    // Bad versions and names are refused.
    EXPECT_NE(run(tool + " --version 1.2 " + dir.file("res") + " " + dir.file("out")), 0);
    // The version is well formed here, so the refusal comes from the name, which would leave the
    // output folder.
    EXPECT_NE(run(tool + " --version 1.2.9 --name ../x.zip " + dir.file("res") + " " + dir.file("out")), 0);
}

TEST(PackageUnpacker, EntryNamesThatStayInsideTheFolder) {
    // Two dots are refused only as a whole path part, so "x..y/z" passes; a trailing slash is fine
    // too.
    for (const char* good : {"Resources/a.png", "Resources/", "a", "Resources/a/b.png", "x..y/z", ".hidden"}) {
        EXPECT_TRUE(network::PackageUnpacker::isSafeEntryName(good)) << good;
    }
    // Besides climbing and absolute paths, this covers drive prefixes, backslashes, empty or
    // single-dot parts and control characters.
    for (const char* bad : {"", "/etc/passwd", "../a", "Resources/../../a", "Resources/..", "C:/a", "C:a",
                            "Resources\\a", "a//b", "./a", "Resources/./a", "a\x01", "\\\\server\\share"}) {
        EXPECT_FALSE(network::PackageUnpacker::isSafeEntryName(bad)) << bad;
    }
}

}  // namespace
