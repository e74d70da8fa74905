#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/platform/FileUtils.h"
#include "engine/platform/MainThread.h"
#include "engine/platform/OnDemandFiles.h"
#include "support/TestSupport.h"

using engine::FileUtils;
using engine::OnDemandFiles;
using testsupport::TempDir;

namespace {

// A site of named files that counts its fetches; a name it does not hold fails like a missing page.
struct FakeSite {
    std::map<std::string, std::string> files;
    std::atomic<int> fetches{0};
    std::chrono::milliseconds delay{0};  // a slow site, so that readers overlap

    OnDemandFiles::Fetcher fetcher() {
        return [this](const std::string& relative, std::string& bytes, std::string& error) {
            ++fetches;
            std::this_thread::sleep_for(delay);
            const auto it = files.find(relative);
            if (it == files.end()) {
                error = "HTTP 404";
                return false;
            }
            bytes = it->second;
            return true;
        };
    }
};

// The same site answering later, as the page's event loop does: each answer waits in the run-on-main-thread queue.
struct LaterSite {
    FakeSite& site;
    OnDemandFiles::AsyncFetcher fetcher() {
        return [this](const std::string& relative, OnDemandFiles::Answer answer) {
            engine::MainThread::post([this, relative, answer] {
                std::string bytes;
                std::string error;
                const bool ok = site.fetcher()(relative, bytes, error);
                answer(ok, bytes, error);
            });
        };
    }
};

struct OnDemandFilesTest : ::testing::Test {
    TempDir dir;
    FakeSite site;
    FileUtils files;

    void SetUp() override { files.setResourceRoot(dir.path()); }
    void TearDown() override { OnDemandFiles::uninstall(); }
};

}  // namespace

TEST_F(OnDemandFilesTest, ListedFilesAreFoundBeforeAndReadAfterOneFetch) {
    site.files = {{"game/picture/A/pic_01.png", "png bytes"}, {"game/pictureData/A/pic_01.qm1", "qm1"}};
    testsupport::writeFile(dir.file("ondemand.txt"), "game/picture/A/pic_01.png 9\ngame/pictureData/A/pic_01.qm1 3\n");
    ASSERT_EQ(OnDemandFiles::install(dir.path(), site.fetcher()), 2);

    // Found by searches and listings before anything is fetched, with the listed size.
    EXPECT_TRUE(files.isFileExist("game/picture/A/pic_01.png"));
    EXPECT_EQ(files.getFileSize("game/picture/A/pic_01.png"), 9);
    EXPECT_EQ(site.fetches, 0);

    EXPECT_EQ(files.getStringFromFile("game/picture/A/pic_01.png"), "png bytes");
    EXPECT_EQ(files.getStringFromFile("game/picture/A/pic_01.png"), "png bytes");
    EXPECT_EQ(site.fetches, 1) << "a fetched file is read from the file system afterwards";
    EXPECT_EQ(OnDemandFiles::pendingSize(dir.file("game/picture/A/pic_01.png")), -1);
    EXPECT_EQ(OnDemandFiles::pendingSize(dir.file("game/pictureData/A/pic_01.qm1")), 3);
}

TEST_F(OnDemandFilesTest, AFailedOrShortFetchFailsTheReadAndIsTriedAgain) {
    testsupport::writeFile(dir.file("ondemand.txt"), "game/a.png 5\ngame/b.png 4\n");
    site.files = {{"game/b.png", "abc"}};  // shorter than listed: a cut-off answer
    ASSERT_EQ(OnDemandFiles::install(dir.path(), site.fetcher()), 2);

    std::string out;
    EXPECT_FALSE(files.getContents("game/a.png", out));
    EXPECT_FALSE(files.getContents("game/b.png", out));
    EXPECT_EQ(testsupport::readFile(dir.file("game/b.png")), "") << "a bad answer is never put in place";

    site.files["game/a.png"] = "12345";
    EXPECT_EQ(files.getStringFromFile("game/a.png"), "12345") << "the stand-in stays for the next read";
}

TEST_F(OnDemandFilesTest, BadListingLinesAreSkippedAndPresentFilesKept) {
    FileUtils::createDirectory(dir.file("game"));
    testsupport::writeFile(dir.file("game/here.png"), "real");
    testsupport::writeFile(dir.file("ondemand.txt"),
                           "../outside.png 3\n/abs.png 3\ngame//x.png 3\nno-size.png\ngame/neg.png -1\n"
                           "game/here.png 4\ngame/ok.png 2\n");
    site.files = {{"game/ok.png", "ok"}};
    EXPECT_EQ(OnDemandFiles::install(dir.path(), site.fetcher()), 2);
    EXPECT_FALSE(std::filesystem::exists(dir.file("../outside.png")));
    EXPECT_EQ(files.getStringFromFile("game/here.png"), "real");
    EXPECT_EQ(files.getStringFromFile("game/ok.png"), "ok");
    EXPECT_EQ(site.fetches, 1) << "a file already there is not fetched";
}

TEST_F(OnDemandFilesTest, ThreadsReadingOneFileShareOneFetch) {
    testsupport::writeFile(dir.file("ondemand.txt"), "game/big.png 6\n");
    site.files = {{"game/big.png", "pixels"}};
    site.delay = std::chrono::milliseconds(50);
    ASSERT_EQ(OnDemandFiles::install(dir.path(), site.fetcher()), 1);
    std::vector<std::thread> readers;
    std::atomic<int> right{0};
    for (int i = 0; i < 6; ++i) {
        readers.emplace_back([&] {
            FileUtils own;
            own.setResourceRoot(dir.path());
            right += own.getStringFromFile("game/big.png") == "pixels" ? 1 : 0;
        });
    }
    for (std::thread& t : readers) {
        t.join();
    }
    EXPECT_EQ(right, 6);
    EXPECT_EQ(site.fetches, 1);
}

// Without waiting: asks for one file share one fetch and hear of it once the answer comes; a bad answer leaves the
// stand-in; a file that needs no fetch answers from the queue; a blocking read while the answer is on its way
// fetches on its own instead of waiting for a main thread it may be running on.
TEST_F(OnDemandFilesTest, FetchesWithoutWaitingShareOneAnswer) {
    testsupport::writeFile(dir.file("ondemand.txt"), "game/a.png 5\ngame/b.png 4\ngame/c.png 3\n");
    site.files = {{"game/a.png", "apple"}, {"game/b.png", "abc"}, {"game/c.png", "cat"}};
    LaterSite later{site};
    ASSERT_EQ(OnDemandFiles::install(dir.path(), site.fetcher(), later.fetcher()), 3);
    std::vector<std::string> heard;
    const auto listen = [&heard](const std::string& name) {
        return [&heard, name](bool ready) { heard.push_back(name + (ready ? " ready" : " failed")); };
    };
    OnDemandFiles::fetchAsync(dir.file("game/a.png"), listen("a1"));
    OnDemandFiles::fetchAsync(dir.file("game/a.png"), listen("a2"));
    OnDemandFiles::fetchAsync(dir.file("game/b.png"), listen("b"));
    OnDemandFiles::fetchAsync(dir.file("here.png"), listen("unlisted"));
    OnDemandFiles::fetchAsync(dir.file("game/c.png"), listen("c"));
    EXPECT_TRUE(heard.empty()) << "never inside the ask";
    EXPECT_EQ(files.getStringFromFile("game/c.png"), "cat");  // a blocking read of c meanwhile
    EXPECT_EQ(site.fetches, 1);
    engine::MainThread::drain();
    EXPECT_EQ(heard, (std::vector<std::string>{"a1 ready", "a2 ready", "b failed", "unlisted ready", "c ready"}));
    EXPECT_EQ(site.fetches, 4);
    EXPECT_EQ(testsupport::readFile(dir.file("game/a.png")), "apple");
    EXPECT_EQ(OnDemandFiles::pendingSize(dir.file("game/a.png")), -1);
    EXPECT_EQ(OnDemandFiles::pendingSize(dir.file("game/b.png")), 4) << "a short answer is never put in place";
    EXPECT_EQ(OnDemandFiles::pendingSize(dir.file("game/c.png")), -1);
}
