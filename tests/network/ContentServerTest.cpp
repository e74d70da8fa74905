/*
 * Starts the content server on temporary folders and checks its replies through an HTTP client on
 * the loopback address. Each test lays out its files first, including some that must not be
 * reachable, then starts the server with flags and reads the port from the helper. Two tests also
 * run the server executable directly with an unusable setting and expect a non-zero status.
 */
#include <gtest/gtest.h>
#include <httplib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

#include "NetTestSupport.h"
#include "engine/json/Json.h"
#include "engine/platform/FileUtils.h"

namespace {

TEST(ContentServer, ConfigFileFlagsAndStaticPackages) {
    testsupport::TempDir dir;
    // The url here differs from the one in the flags, so the reply shows which source won, while
    // version and type can only come from this file.
    testsupport::writeFile(dir.file("server.conf"),
                           "# offered to every client\nversion = 2.0.1\ntype = 2\nurl = https://a.example.org\n");
    std::string package;
    // As 7 is odd, the bytes run through all 256 values, so zero bytes and line ends have to
    // survive the transfer too.
    for (int i = 0; i < 5000; ++i) {
        package += static_cast<char>(i * 7);
    }
    engine::FileUtils::createDirectory(dir.file("pk"));
    testsupport::writeFile(dir.file("pk/p.zip"), package);
    // Lies one level above the served folder. The word "outside" is what the refusal checks below
    // search for.
    testsupport::writeFile(dir.file("secret.txt"), "outside the package folder");
    nettest::ContentServer server;
    // Flags after the file override it.
    ASSERT_TRUE(server.start(
        dir, {"--config", dir.file("server.conf"), "--url", "https://b.example.org", "--packages", dir.file("pk")}));
    httplib::Client client("127.0.0.1", server.port());

    auto reply = client.Post("/checkversion", "pf=G&ver=1.2.1&c=googleplay", "application/x-www-form-urlencoded");
    ASSERT_TRUE(reply);
    engine::JsonDocument json;
    ASSERT_TRUE(json.parse(reply->body));
    // The fallback of -1 makes a missing field fail instead of passing for a 0.
    EXPECT_EQ(json.root().getInt("rt", -1), 0);
    EXPECT_STREQ(json.root().getString("tv"), "2.0.1");
    EXPECT_EQ(json.root().getInt("type"), 2);
    EXPECT_STREQ(json.root().getString("url"), "https://b.example.org");
    // Without a version the request still gets a JSON answer, but with a result code other than 0.
    auto noVersion = client.Post("/checkversion", "pf=G", "application/x-www-form-urlencoded");
    ASSERT_TRUE(noVersion);
    ASSERT_TRUE(json.parse(noVersion->body));
    EXPECT_NE(json.root().getInt("rt", -1), 0);
    auto token = client.Post("/getatoken", "", "application/x-www-form-urlencoded");
    ASSERT_TRUE(token);
    ASSERT_TRUE(json.parse(token->body));
    EXPECT_GT(json.root().getDouble("time"), 1.7e9);

    auto whole = client.Get("/packages/p.zip");
    ASSERT_TRUE(whole);
    EXPECT_EQ(whole->status, 200);
    // Comparing inside EXPECT_TRUE keeps 5000 binary bytes out of a failure message.
    EXPECT_TRUE(whole->body == package);
    // An open-ended range asks for everything from offset 2000, here the last 3000 bytes, and must
    // be answered with 206 and not 200.
    auto range = client.Get("/packages/p.zip", {{"Range", "bytes=2000-"}});
    ASSERT_TRUE(range);
    EXPECT_EQ(range->status, 206);
    EXPECT_TRUE(range->body == package.substr(2000));
    // Climbing out with a plain or an encoded slash, a missing file, a dot name and a path outside
    // the prefix all get the same 404.
    for (const char* path : {"/packages/..%2Fsecret.txt", "/packages/../secret.txt", "/packages/missing.zip",
                             "/packages/.hidden", "/secret.txt"}) {
        auto refused = client.Get(path);
        ASSERT_TRUE(refused) << path;
        EXPECT_EQ(refused->status, 404) << path;
        EXPECT_EQ(refused->body.find("outside"), std::string::npos) << path;
    }

    // A bad setting stops the server with a message instead of serving something else.
    testsupport::writeFile(dir.file("bad.conf"), "port = many\n");
    std::string command = std::string(PIXELART_SERVER_EXE) + " --config " + dir.file("bad.conf") + " 2>/dev/null";
    // std::system returns only after the server has exited, so this covers its stopping as well as
    // its status.
    EXPECT_NE(std::system(command.c_str()), 0);
}

// The port file's temporary name may hold anything left there before, a link to another file too: the server
// writes only its own fresh file.
TEST(ContentServer, PortFileNeverWritesThroughWhatItFinds) {
    testsupport::TempDir dir;
    testsupport::writeFile(dir.file("victim.txt"), "keep");
    // Plainly opening the temporary name for writing would follow this link and overwrite the
    // victim.
    ASSERT_EQ(::symlink(dir.file("victim.txt").c_str(), dir.file("server.port.tmp").c_str()), 0);
    nettest::ContentServer server;
    ASSERT_TRUE(server.start(dir, {}));
    EXPECT_EQ(testsupport::readFile(dir.file("victim.txt")), "keep");
    EXPECT_EQ(testsupport::readFile(dir.file("server.port")), std::to_string(server.port()));
    struct stat st {};
    // lstat does not follow links, so a link moved into place under the final name would be seen
    // as one.
    ASSERT_EQ(::lstat(dir.file("server.port").c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
}

// The browser build's page served from the API's origin: the files with their types and the isolation headers, byte
// ranges, HEAD, and nothing outside the folder however the path is spelt.
TEST(ContentServer, ServesASiteFolderBesideTheApi) {
    testsupport::TempDir dir;
    engine::FileUtils::createDirectory(dir.file("site"));
    engine::FileUtils::createDirectory(dir.file("site/game"));
    // The explicit length is needed because the text starts with a zero byte; without it the
    // string would be empty. These eight bytes are the WebAssembly magic number and version.
    std::string wasm = std::string("\0asm\1\0\0\0", 8);
    for (int i = 0; i < 3000; ++i) {
        wasm += static_cast<char>(i * 13);
    }
    testsupport::writeFile(dir.file("site/index.html"), "<!doctype html>page");
    testsupport::writeFile(dir.file("site/pixelart.wasm"), wasm);
    testsupport::writeFile(dir.file("site/pixelart.js"), "var Module;");
    testsupport::writeFile(dir.file("site/game/index.html"), "game folder");
    // The upper-case extension checks that the type lookup ignores case.
    testsupport::writeFile(dir.file("site/game/Tile.PNG"), "png");
    testsupport::writeFile(dir.file("site/.hidden"), "hidden");
    testsupport::writeFile(dir.file("secret.txt"), "outside the site");
    // Both links have names inside the site but lead out of it, one to a file and one to the
    // folder above.
    ASSERT_EQ(::symlink(dir.file("secret.txt").c_str(), dir.file("site/out.txt").c_str()), 0);
    ASSERT_EQ(::symlink(dir.path().c_str(), dir.file("site/up").c_str()), 0);
    nettest::ContentServer server;
    ASSERT_TRUE(server.start(dir, {"--site", dir.file("site")}));
    httplib::Client client("127.0.0.1", server.port());

    struct Served {
        const char* path;
        const char* type;
        std::string body;
    };
    // Besides plain files, this covers a folder path ending in a slash, which yields its index
    // page, an encoded dot in a name, and a query that must not become part of the file name.
    for (const Served& want :
         {Served{"/", "text/html; charset=utf-8", "<!doctype html>page"},
          Served{"/index.html", "text/html; charset=utf-8", "<!doctype html>page"},
          Served{"/pixelart.wasm", "application/wasm", wasm},
          Served{"/pixelart.js", "text/javascript; charset=utf-8", "var Module;"},
          Served{"/game/", "text/html; charset=utf-8", "game folder"}, Served{"/game/Tile.PNG", "image/png", "png"},
          Served{"/game/Tile%2EPNG?v=2", "image/png", "png"}}) {
        auto reply = client.Get(want.path);
        ASSERT_TRUE(reply) << want.path;
        EXPECT_EQ(reply->status, 200) << want.path;
        EXPECT_EQ(reply->get_header_value("Content-Type"), want.type) << want.path;
        EXPECT_TRUE(reply->body == want.body) << want.path;
        EXPECT_EQ(reply->get_header_value("Cross-Origin-Opener-Policy"), "same-origin") << want.path;
        EXPECT_EQ(reply->get_header_value("Cross-Origin-Embedder-Policy"), "require-corp") << want.path;
    }
    auto range = client.Get("/pixelart.wasm", {{"Range", "bytes=8-"}});
    ASSERT_TRUE(range);
    EXPECT_EQ(range->status, 206);
    EXPECT_TRUE(range->body == wasm.substr(8));
    // HEAD must announce the full size although no body follows.
    auto head = client.Head("/pixelart.wasm");
    ASSERT_TRUE(head);
    EXPECT_EQ(head->status, 200);
    EXPECT_EQ(head->get_header_value("Content-Length"), std::to_string(wasm.size()));

    // Some of these would resolve to a file inside the site, such as /game/%2E%2E/index.html. They
    // are refused for their spelling, hence the check for "page" as well as "outside".
    for (const char* path :
         {"/../secret.txt", "/%2e%2e/secret.txt", "/game/../../secret.txt", "/game/%2E%2E/index.html", "/./index.html",
          "//etc/passwd", "/%2Fetc/passwd", "/game//Tile.PNG", "/.hidden", "/out.txt", "/up/secret.txt", "/game",
          "/missing.js", "/index.html%00.png", "/game\\..\\..\\secret.txt"}) {
        auto refused = client.Get(path);
        ASSERT_TRUE(refused) << path;
        EXPECT_EQ(refused->status, 404) << path;
        EXPECT_EQ(refused->body.find("outside"), std::string::npos) << path;
        EXPECT_EQ(refused->body.find("page"), std::string::npos) << path;
    }

    // The API keeps its paths.
    auto token = client.Post("/getatoken", "", "application/x-www-form-urlencoded");
    ASSERT_TRUE(token);
    engine::JsonDocument json;
    ASSERT_TRUE(json.parse(token->body));
    EXPECT_EQ(json.root().getInt("rt", -1), 0);
    // Even with a site folder set, /packages/ is answered by the API: the JSON type tells its 404
    // from one for a site file.
    auto package = client.Get("/packages/missing.zip");
    ASSERT_TRUE(package);
    EXPECT_EQ(package->status, 404);
    EXPECT_EQ(package->get_header_value("Content-Type"), "application/json");

    // A site that is not a folder stops the server instead of serving nothing.
    std::string command =
        std::string(PIXELART_SERVER_EXE) + " --port 0 --site " + dir.file("secret.txt") + " 2>/dev/null";
    // Port 0 lets the system choose a free port, so a port already in use cannot be what stops the
    // server.
    EXPECT_NE(std::system(command.c_str()), 0);
}

}  // namespace
