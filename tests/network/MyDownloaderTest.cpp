/*
 * Tests network::MyDownloader over real loopback sockets. The first test serves a temporary folder
 * through a child server process and checks sizes, synchronous and asynchronous downloads and the
 * errors they report. The second points the downloader at a listener that stays silent and
 * measures how long destruction takes. Callbacks are observed by pumping the main-thread queue, so
 * the checks on collected results come after a pumpUntil.
 */
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <functional>

#include "NetTestSupport.h"
#include "engine/platform/FileUtils.h"
#include "network/MyDownloader.h"

namespace {

TEST(MyDownloader, PlainDownloadsWriteTheWholeFileOrNothing) {
    testsupport::TempDir dir;
    engine::FileUtils::createDirectory(dir.file("pk"));
    testsupport::writeFile(dir.file("pk/a.bin"), std::string(70000, 'a'));
    nettest::ContentServer server;
    ASSERT_TRUE(server.start(dir, {"--packages", dir.file("pk")}));
    auto downloader = std::make_shared<network::MyDownloader>();
    std::vector<network::MyDownloader::Error> errors;
    std::vector<std::string> done;
    downloader->setErrorCallback([&](const network::MyDownloader::Error& e) { errors.push_back(e); });
    downloader->setSuccessCallback(
        [&](const std::string&, const std::string& path, const std::string& id) { done.push_back(path + "|" + id); });
    downloader->setConnectionTimeout(-3);  // ignored
    // The expected 5 is the value in force before the call, so a negative timeout leaves the
    // setting as it was.
    EXPECT_EQ(downloader->getConnectionTimeout(), 5);

    EXPECT_EQ(downloader->getContentSize(server.base() + "/packages/a.bin"), 70000);
    EXPECT_EQ(downloader->getContentSize(server.base() + "/packages/none.bin"), -1);
    testsupport::LogCapture log;
    EXPECT_TRUE(downloader->downloadSync(server.base() + "/packages/a.bin", dir.file("sync.bin")));
    EXPECT_EQ(testsupport::readFile(dir.file("sync.bin")).size(), 70000u);
    EXPECT_FALSE(downloader->downloadSync(server.base() + "/packages/none.bin", dir.file("none.bin")));
    // A failed transfer must not leave its partial .temp file beside the target.
    EXPECT_FALSE(engine::FileUtils::getInstance()->isFileExist(dir.file("none.bin.temp")));
    EXPECT_FALSE(downloader->downloadSync("file:///etc/hostname", dir.file("local.bin")));  // web addresses only

    downloader->downloadAsync(server.base() + "/packages/a.bin", dir.file("async.bin"));
    // Two errors are due by now, one from the missing none.bin and one from the file: address; the
    // size query that gave -1 adds none. The comparison is exact, so a third error would make this
    // wait run out.
    ASSERT_TRUE(nettest::pumpUntil([&] { return !done.empty() && errors.size() == 2; }));
    // The first entry is the asynchronous file, which shows that the successful downloadSync above
    // did not go through the success callback. The id is the last part of the target path.
    EXPECT_EQ(done[0], dir.file("async.bin") + "|async.bin");
    EXPECT_EQ(errors[0].code, network::MyDownloader::ErrorCode::CURL_EASY_ERROR);
    EXPECT_EQ(testsupport::readFile(dir.file("async.bin")).size(), 70000u);

    // A path without a folder is refused before any transfer.
    downloader->downLoadFileAsync(server.base() + "/packages/a.bin", "", "a.bin", false);
    ASSERT_TRUE(nettest::pumpUntil([&] { return errors.size() == 3; }));
    EXPECT_EQ(errors[2].code, network::MyDownloader::ErrorCode::INVALID_URL);
    // With a start of 0, rfind can match at the beginning alone, so this is a prefix test and the
    // rest of the message is left open.
    EXPECT_EQ(errors[2].message.rfind("Invalid url or filename not exist error: ", 0), 0u);
}

// A worker waiting on a server that accepts connections but never answers must stop when its downloader goes,
// whichever kind of transfer it runs.
TEST(MyDownloader, GoingAwayCutsOffEveryKindOfTransfer) {
    // The kernel completes connections to a listening socket by itself; nothing ever reads or answers them.
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(fd, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    // sin_port is still 0 from the initialiser, so the kernel picks a free port. getsockname below
    // writes it back into addr for the url.
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    ASSERT_EQ(::listen(fd, 16), 0);
    ASSERT_EQ(::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len), 0);
    const std::string url = "http://127.0.0.1:" + std::to_string(ntohs(addr.sin_port)) + "/packages/a.bin";
    testsupport::TempDir dir;
    testsupport::LogCapture log;

    const std::pair<const char*, std::function<void(network::MyDownloader&)>> cases[] = {
        {"size query", [&](network::MyDownloader& d) { d.getContentSizeAsync(url, [](std::int64_t) {}); }},
        {"plain download", [&](network::MyDownloader& d) { d.downloadAsync(url, dir.file("plain.bin")); }},
        {"resumable download",
         [&](network::MyDownloader& d) { d.downLoadFileAsync(url, dir.file(""), "r.bin", true); }},
    };
    for (const auto& [name, start] : cases) {
        auto downloader = std::make_shared<network::MyDownloader>();
        downloader->setLowSpeedAbort(1, 30);
        start(*downloader);
        // Gives the worker time to get into its wait. isBusy then confirms that the transfer is
        // still open; otherwise the timing below could measure an idle downloader.
        nettest::pumpFor(0.3);
        EXPECT_TRUE(downloader->isBusy()) << name;
        auto before = std::chrono::steady_clock::now();
        downloader.reset();
        double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - before).count();
        EXPECT_LT(seconds, 3.0) << name;
    }
    // Runs what the destroyed downloaders may have left on the main-thread queue while dir and log
    // still exist.
    nettest::pumpFor(0.1);
    ::close(fd);
}

}  // namespace
