// Real SDL message boxes and a dropped file on a virtual X server: the test runs itself again under xvfb-run and
// answers the boxes with xdotool, as a person at the keyboard would.
#include <SDL.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <thread>

#include "DesktopHostTestSupport.h"
#include "framework/utils/KZUtils.h"
#include "host/detail/Process.h"

namespace {

using framework::KZUtils;
using host::detail::runCapture;

// $PATH as the test program found it; the fixture narrows it to the fakes.
const std::string kSystemPath = std::getenv("PATH") != nullptr ? std::getenv("PATH") : "/usr/bin:/bin";

using DesktopHostXvfbTest = hosttest::FakeDesktop;

/// Waits for the box with the title to appear, focuses it and presses the key; false when it never showed.
/// (xdotool's name search misses the UTF-8 titles SDL sets, so every window's name is read instead.)
bool pressInWindow(const std::string& title, const std::string& key) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < deadline) {
        std::string ids;
        runCapture({"xdotool", "search", "--classname", ".*"}, ids, 5000);
        for (const std::string& id : KZUtils::split(ids, '\n')) {
            std::string name;
            if (id.empty() || runCapture({"xdotool", "getwindowname", id}, name, 5000) != 0 || name != title) {
                continue;
            }
            std::string ignored;
            return runCapture({"xdotool", "windowfocus", id}, ignored, 5000) == 0 &&
                   runCapture({"xdotool", "key", key}, ignored, 5000) == 0;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    return false;
}

TEST_F(DesktopHostXvfbTest, MessageBoxesAndADroppedFileArriveAsThePendingCallback) {
    if (std::getenv("PIXELART_UNDER_XVFB") == nullptr) {
        setEnv("PATH", kSystemPath.c_str());
        if (host::detail::findExecutable("xvfb-run").empty() || host::detail::findExecutable("xdotool").empty()) {
            GTEST_SKIP() << "xvfb-run and xdotool are needed (scripts/setup.sh installs them)";
        }
        char self[PATH_MAX] = {};
        const ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
        ASSERT_GT(n, 0);
        std::string out;
        const int rc =
            runCapture({"xvfb-run", "-a", "env", "PIXELART_UNDER_XVFB=1", self, "--gtest_filter=DesktopHostXvfbTest.*"},
                       out, 90000);
        EXPECT_EQ(rc, 0) << out;
        return;
    }

    // Under the virtual X server. xdotool stays reachable beside the (absent) desktop tools.
    const std::string xdotool = [] {
        std::string found;
        for (const char* dir : {"/usr/bin", "/bin", "/usr/local/bin"}) {
            if (::access((std::string(dir) + "/xdotool").c_str(), X_OK) == 0) {
                found = std::string(dir) + "/xdotool";
                break;
            }
        }
        return found;
    }();
    ASSERT_FALSE(xdotool.empty());
    ASSERT_EQ(::symlink(xdotool.c_str(), (bin_ + "/xdotool").c_str()), 0);
    ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
    host_.reset();
    host::DesktopHost::install();

    std::vector<std::pair<int, std::string>> answers;
    auto record = [&](int code, const std::string& text) { answers.push_back({code, text}); };

    // A yes/no box answered with Return (the first button, yes).
    std::thread yes([] { EXPECT_TRUE(pressInWindow("Bridge question", "Return")); });
    KZUtils::showMessageYesNo(55, "Bridge question", "Answer with Return", record);
    yes.join();
    EXPECT_TRUE(answers.empty()) << "answered inside the call-out";
    ASSERT_TRUE(pumpUntil([&] { return !answers.empty(); }));
    EXPECT_EQ(answers.back(), std::make_pair(55, std::string("1")));

    // Three buttons closed with Escape: the last one.
    std::thread escape([] { EXPECT_TRUE(pressInWindow("Three ways", "Escape")); });
    KZUtils::showMessage3Button("Three ways", "Pick", "One", "Two", "Three", 100, record);
    escape.join();
    ASSERT_TRUE(pumpUntil([&] { return answers.size() == 2; }));
    EXPECT_EQ(answers.back(), std::make_pair(100, std::string("3")));

    // No file chooser here: the album request shows the hint about dropping a file ...
    std::atomic<bool> hintAnswered{false};
    std::thread hint([&] {
        EXPECT_TRUE(pressInWindow("Add a picture", "Return"));
        hintAnswered = true;
    });
    KZUtils::selectPhotoFromDeviceAlbum(4012, record, false);
    // The chooser thread finds nothing; the hint then shows on this thread, from the engine's queue.
    EXPECT_TRUE(pumpUntil([&] { return hintAnswered.load(); }, 30000));
    hint.join();
    EXPECT_EQ(answers.size(), 2u);

    // ... and the file dropped on the window answers the request.
    const std::string dropped = root() + "dropped photo; $(x).png";
    testsupport::writeFile(dropped, "x");
    SDL_Event event{};
    event.type = SDL_DROPFILE;
    event.drop.file = SDL_strdup(dropped.c_str());
    ASSERT_EQ(SDL_PushEvent(&event), 1);
    SDL_Event polled;
    while (SDL_PollEvent(&polled) != 0) {
        if (polled.type == SDL_DROPFILE) {
            SDL_free(polled.drop.file);
        }
    }
    ASSERT_TRUE(pumpUntil([&] { return answers.size() == 3; }));
    EXPECT_EQ(answers.back(), std::make_pair(4012, dropped));
    host::DesktopHost::uninstall();
    SDL_Quit();
}

}  // namespace
