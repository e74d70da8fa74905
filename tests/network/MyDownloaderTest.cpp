#include <gtest/gtest.h>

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
    EXPECT_EQ(downloader->getConnectionTimeout(), 5);

    EXPECT_EQ(downloader->getContentSize(server.base() + "/packages/a.bin"), 70000);
    EXPECT_EQ(downloader->getContentSize(server.base() + "/packages/none.bin"), -1);
    testsupport::LogCapture log;
    EXPECT_TRUE(downloader->downloadSync(server.base() + "/packages/a.bin", dir.file("sync.bin")));
    EXPECT_EQ(testsupport::readFile(dir.file("sync.bin")).size(), 70000u);
    EXPECT_FALSE(downloader->downloadSync(server.base() + "/packages/none.bin", dir.file("none.bin")));
    EXPECT_FALSE(engine::FileUtils::getInstance()->isFileExist(dir.file("none.bin.temp")));
    EXPECT_FALSE(downloader->downloadSync("file:///etc/hostname", dir.file("local.bin")));  // web addresses only

    downloader->downloadAsync(server.base() + "/packages/a.bin", dir.file("async.bin"));
    ASSERT_TRUE(nettest::pumpUntil([&] { return !done.empty() && errors.size() == 2; }));
    EXPECT_EQ(done[0], dir.file("async.bin") + "|async.bin");
    EXPECT_EQ(errors[0].code, network::MyDownloader::ErrorCode::CURL_EASY_ERROR);
    EXPECT_EQ(testsupport::readFile(dir.file("async.bin")).size(), 70000u);

    // A path without a folder is refused before any transfer.
    downloader->downLoadFileAsync(server.base() + "/packages/a.bin", "", "a.bin", false);
    ASSERT_TRUE(nettest::pumpUntil([&] { return errors.size() == 3; }));
    EXPECT_EQ(errors[2].code, network::MyDownloader::ErrorCode::INVALID_URL);
    EXPECT_EQ(errors[2].message.rfind("Invalid url or filename not exist error: ", 0), 0u);
}

}  // namespace
