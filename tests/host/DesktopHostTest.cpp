// The desktop host against fake desktop programs: what each program is started with (always an argument vector,
// whatever the names hold), what comes back to the game, and the files the host keeps.
#include <sys/stat.h>
#include <time.h>

#include <ctime>

#include "DesktopHostTestSupport.h"
#include "engine/director/Director.h"
#include "engine/director/EventDispatcher.h"
#include "engine/platform/FileUtils.h"
#include "engine/platform/SettingsStore.h"
#include "framework/utils/KZUtils.h"

namespace {

using framework::KZUtils;
using hosttest::FakeDesktop;
using Args = std::vector<std::string>;

// Names that would do harm if any of them reached a shell.
// ("|" cannot be part of a file name the bridge passes: it separates the pieces of the host texts.)
const char* const kNastyName = "we;ird $(touch pwned) `id` 'single' \"double\" & > x.png";

using DesktopHostTest = FakeDesktop;

TEST_F(DesktopHostTest, WebPagesAndMailGoToXdgOpenAsOneArgument) {
    fakeProgram("xdg-open");
    KZUtils::openURL("https://example.org/a b?q=\"x\";$(touch pwned)\n`id`");
    KZUtils::sendEMail("me you@example.org", "Hi; $(rm -rf ~)", "line 1\nline 2 & 100% 'done'", "/a.png");
    const auto runs = runsOf("xdg-open", 2);
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(runs[0], Args{"https://example.org/a%20b?q=%22x%22;$(touch%20pwned)%0A%60id%60"});
    EXPECT_EQ(runs[1], Args{"mailto:me%20you@example.org?subject=Hi%3B%20%24%28rm%20-rf%20~%29"
                            "&body=line%201%0Aline%202%20%26%20100%25%20%27done%27"});
    struct stat st {};
    EXPECT_NE(::stat("pwned", &st), 0);

    // Only web pages are opened: no files, other schemes or option-like texts.
    for (const char* refused : {"file:///etc/passwd", "--help", "javascript:alert(1)", "", "smb://host/x"}) {
        KZUtils::openURL(refused);
    }
    EXPECT_EQ(runsOf("xdg-open", 3, 300).size(), 2u);
}

TEST_F(DesktopHostTest, SharedAndAlbumImagesGoToThePicturesFolder) {
    fakeProgram("xdg-open");
    const std::string image = root() + kNastyName;
    testsupport::writeFile(image, "PNG bytes");

    // The default pictures folder, then the one the user-dirs file names.
    const std::string album = KZUtils::getSystemAlbumFolder("pic");
    EXPECT_EQ(album, home() + "/Pictures/PixelArt/");
    EXPECT_TRUE(engine::FileUtils::getInstance()->isDirectoryExist(album));
    engine::FileUtils::createDirectory(root() + "config");
    testsupport::writeFile(root() + "config/user-dirs.dirs",
                           "# made by hand\nXDG_DESKTOP_DIR=\"$HOME/Desktop\"\nXDG_PICTURES_DIR=\"$HOME/Bilder\"\n");
    const std::string bilder = home() + "/Bilder/PixelArt/";
    EXPECT_EQ(KZUtils::getSystemAlbumFolder(""), bilder);

    KZUtils::sharePhoto("", image, "Look at this");
    auto runs = runsOf("xdg-open");
    ASSERT_EQ(runs.size(), 1u);
    ASSERT_EQ(runs[0].size(), 1u);
    const std::string shared = runs[0][0];
    EXPECT_EQ(shared.rfind(bilder + "we;ird $(touch pwned)", 0), 0u) << shared;
    EXPECT_EQ(testsupport::readFile(shared), "PNG bytes");

    // An image outside the album is copied in and opened; one already in it is opened where it is.
    KZUtils::addImageToSystemAlbum(image);
    KZUtils::addImageToSystemAlbum(shared);
    runs = runsOf("xdg-open", 3);
    ASSERT_EQ(runs.size(), 3u);
    EXPECT_EQ(testsupport::readFile(bilder + kNastyName), "PNG bytes");
    EXPECT_NE(std::find(runs.begin(), runs.end(), Args{bilder + kNastyName}), runs.end());
    EXPECT_EQ(std::count(runs.begin(), runs.end(), Args{shared}), 2);

    // A missing image or a share text with missing parts opens nothing.
    KZUtils::sharePhoto("", root() + "missing.png", "x");
    KZUtils::callaction_void(8, "");
    KZUtils::callaction_void(8, "only");
    EXPECT_EQ(runsOf("xdg-open", 4, 300).size(), 3u);
}

TEST_F(DesktopHostTest, NotificationsAreKeptUntilDueAndShownWithNotifySend) {
    fakeProgram("notify-send");
    const std::int64_t now = std::time(nullptr);
    KZUtils::addLocalNotification("Come back", 0, false, "");
    KZUtils::addLocalNotification("Tomorrow | at 22:00\nsee you", 86400, false, "sound:notifi.mp3");
    KZUtils::callaction_void(50, "no parts at all");
    KZUtils::callaction_void(50, "bad delay|soon|0|");
    auto reminders = host_->loadReminders();
    ASSERT_EQ(reminders.size(), 4u);
    EXPECT_EQ(reminders[1].message, "Tomorrow | at 22:00\nsee you");
    EXPECT_NEAR(static_cast<double>(reminders[1].due), static_cast<double>(now + 86400), 5.0);
    EXPECT_EQ(reminders[2].message, "no parts at all");
    EXPECT_EQ(reminders[3].message, "bad delay");

    EXPECT_EQ(host_->showDueNotifications(now + 10), 3);
    auto runs = runsOf("notify-send", 3);
    ASSERT_EQ(runs.size(), 3u);
    EXPECT_NE(std::find(runs.begin(), runs.end(), Args{"--app-name=PixelArt", "--", "PixelArt", "Come back"}),
              runs.end());
    ASSERT_EQ(host_->loadReminders().size(), 1u);

    // The next start shows what fell due while the game was closed; damaged lines are skipped.
    const std::string file = engine::FileUtils::getInstance()->getWritablePath() + "notifications.txt";
    testsupport::writeFile(file, testsupport::readFile(file) + "\ngarbage\nx\ty\n1000\tOld%20news%0A-n");
    host_.reset();
    framework::KZUtils::setHost(nullptr);
    host::DesktopHost* installed = host::DesktopHost::install();
    runs = runsOf("notify-send", 4);
    EXPECT_NE(std::find(runs.begin(), runs.end(), Args{"--app-name=PixelArt", "--", "PixelArt", "Old news\n-n"}),
              runs.end());
    ASSERT_EQ(installed->loadReminders().size(), 1u);
    EXPECT_EQ(KZUtils::javaActionRetString(39), "1");

    // Clearing empties the file; without notify-send due reminders are dropped quietly.
    KZUtils::clearAllLocalNotifications();
    EXPECT_TRUE(installed->loadReminders().empty());
    ::unlink((bin_ + "/notify-send").c_str());
    KZUtils::addLocalNotification("x", 0, false, "");
    EXPECT_EQ(installed->showDueNotifications(now + 10), 1);
    EXPECT_TRUE(installed->loadReminders().empty());
    host::DesktopHost::uninstall();
    EXPECT_EQ(KZUtils::getHost(), nullptr);
}

// The portal's file chooser through a fake gdbus that plays the portal: the monitor reports the answer for the
// request path that the call handed out.
TEST_F(DesktopHostTest, AlbumAsksThePortalFirst) {
    setEnv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent");
    const std::string picked = root() + "my photo;$(x).png";
    const std::string request = "/org/freedesktop/portal/desktop/request/1_42/pixelart";
    fakeProgram("gdbus",
                "if [ \"$1\" = monitor ]; then\n"
                "  echo 'Monitoring signals from all objects owned by org.freedesktop.portal.Desktop'\n"
                "  sleep 0.3\n"
                "  echo \"" +
                    request + ": org.freedesktop.portal.Request.Response ($(cat '" + root() +
                    "portal-answer'))\"\n"
                    "  exec sleep 30\n"
                    "fi\n"
                    "echo \"(objectpath '" +
                    request + "',)\"");
    testsupport::writeFile(root() + "portal-answer", "uint32 0, {'uris': <['file://" + root() +
                                                         "my%20photo%3B%24%28x%29.png']>, 'choices': "
                                                         "<@a(ss) []>}");
    std::vector<std::string> answers;
    KZUtils::selectPhotoFromDeviceAlbum(
        4012,
        [&](int code, const std::string& file) {
            EXPECT_EQ(code, 4012);
            answers.push_back(file);
        },
        false);
    ASSERT_TRUE(pumpUntil([&] { return !answers.empty(); }));
    EXPECT_EQ(answers, Args{picked});
    const auto calls = runsOf("gdbus", 2);
    ASSERT_EQ(calls.size(), 2u);
    const Args& call = calls[0][0] == "call" ? calls[0] : calls[1];
    ASSERT_EQ(call.size(), 11u);
    EXPECT_EQ(call[7], "org.freedesktop.portal.FileChooser.OpenFile");
    EXPECT_NE(call[10].find("'handle_token'"), std::string::npos);

    // Cancelled in the portal: no answer, and no other chooser is tried.
    fakeProgram("zenity", "echo /should/not/run");
    testsupport::writeFile(root() + "portal-answer", "uint32 1, {}");
    answers.clear();
    KZUtils::selectPhotoFromDeviceAlbum(
        4012, [&](int, const std::string& file) { answers.push_back(file); }, false);
    EXPECT_FALSE(pumpUntil([&] { return !answers.empty(); }, 1500));
    EXPECT_TRUE(runsOf("zenity", 1, 100).empty());
}

TEST_F(DesktopHostTest, AlbumFallsBackToZenityThenKdialogThenTheDropHint) {
    struct Case {
        const char* what;
        bool portalFails, zenity, kdialog;
        const char* expectedTool;
    };
    const Case cases[] = {
        {"portal call fails", true, true, false, "zenity"},
        {"no bus, zenity", false, true, true, "zenity"},
        {"no bus, kdialog", false, false, true, "kdialog"},
    };
    const std::string picked = root() + "we;ird $(touch pwned) 'q'.png";
    testsupport::writeFile(root() + "picked", picked + "\n");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const char* tool : {"gdbus", "zenity", "kdialog"}) {
            ::unlink((bin_ + "/" + tool).c_str());
        }
        if (c.portalFails) {
            setEnv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent");
            fakeProgram("gdbus",
                        "[ \"$1\" = monitor ] && echo Monitoring && exec sleep 30\n"
                        "echo 'Error: no such name' >&2; exit 1");
        } else {
            setEnv("DBUS_SESSION_BUS_ADDRESS", nullptr);
        }
        if (c.zenity) {
            fakeProgram("zenity", "cat '" + root() + "picked'");
        }
        if (c.kdialog) {
            fakeProgram("kdialog", "cat '" + root() + "picked'");
        }
        std::vector<std::string> answers;
        KZUtils::selectPhotoFromDeviceAlbum(
            4012, [&](int, const std::string& file) { answers.push_back(file); }, false);
        ASSERT_TRUE(pumpUntil([&] { return !answers.empty(); }));
        EXPECT_EQ(answers, Args{picked});
        const auto runs = runsOf(c.expectedTool);
        ASSERT_FALSE(runs.empty());
        if (std::string(c.expectedTool) == "zenity") {
            EXPECT_EQ(runs.back()[0], "--file-selection");
        } else {
            EXPECT_EQ(runs.back()[2], "--getopenfilename");
        }
        clearRuns();
    }

    // A chooser that is cancelled (exit 1) answers nothing.
    fakeProgram("zenity", "exit 1");
    std::vector<std::string> answers;
    KZUtils::selectPhotoFromDeviceAlbum(
        4012, [&](int, const std::string& file) { answers.push_back(file); }, false);
    EXPECT_FALSE(pumpUntil([&] { return !answers.empty(); }, 1000));

    // Nothing to choose with: the hint about dropping a file (a message box, which cannot show without a
    // display and says so), and still no answer.
    ::unlink((bin_ + "/zenity").c_str());
    ::unlink((bin_ + "/kdialog").c_str());
    testsupport::LogCapture log;
    KZUtils::selectPhotoFromDeviceAlbum(
        4012, [&](int, const std::string& file) { answers.push_back(file); }, false);
    EXPECT_TRUE(pumpUntil([&] { return log.errorCount() > 0; }, 3000));
    EXPECT_TRUE(answers.empty());
}

// A drop answers the photo request that waits (once); every other drop, and one that is no regular file, goes to
// the bridge as a dropped file, for the game to open or refuse.
TEST_F(DesktopHostTest, DroppedFilesAnswerTheWaitingPhotoRequestElseGoToTheBridge) {
    const std::string dropped = root() + kNastyName + std::string("\nsecond line.png");
    testsupport::writeFile(dropped, "x");
    std::vector<std::pair<int, std::string>> answers;
    std::vector<std::string> drops;
    auto* listener = engine::Director::getInstance()->getEventDispatcher().addCustomEventListener(
        KZUtils::kFileDroppedEvent, [&](engine::EventCustom* event) { drops.push_back(event->getUserText()); });
    auto record = [&](int code, const std::string& file) { answers.push_back({code, file}); };

    host_->fileDropped(dropped);  // nothing asked for
    EXPECT_TRUE(drops.empty()) << "broadcast from inside the entry point";
    ASSERT_TRUE(pumpUntil([&] { return drops.size() == 1; }));
    EXPECT_EQ(drops[0], dropped);
    EXPECT_TRUE(answers.empty());

    // No camera box can show here: the request waits for a drop, which answers it as the camera's.
    KZUtils::selectPhotoFromDeviceCamera(4011, record, false);
    EXPECT_TRUE(host_->isPhotoRequestWaiting());
    host_->fileDropped(root() + "missing.png");
    host_->fileDropped(root());
    host_->fileDropped(dropped);
    host_->fileDropped(dropped);
    host_->fileDropped("");
    ASSERT_TRUE(pumpUntil([&] { return !answers.empty() && drops.size() == 4; }));
    pumpUntil([] { return false; }, 100);
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0], std::make_pair(4011, dropped));
    EXPECT_EQ(drops, (Args{dropped, root() + "missing.png", root(), dropped}));
    EXPECT_FALSE(host_->isPhotoRequestWaiting());

    // A chooser that was cancelled ends the request: a later drop is the bridge's.
    fakeProgram("zenity", "exit 1");
    KZUtils::selectPhotoFromDeviceAlbum(4012, record, false);
    EXPECT_TRUE(host_->isPhotoRequestWaiting());
    ASSERT_TRUE(pumpUntil([&] { return !host_->isPhotoRequestWaiting(); }));
    host_->fileDropped(dropped);
    ASSERT_TRUE(pumpUntil([&] { return drops.size() == 5; }));
    EXPECT_EQ(answers.size(), 1u);
    EXPECT_EQ(KZUtils::takeWaitingDrop(), "") << "kept though somebody listened";
    engine::Director::getInstance()->getEventDispatcher().removeEventListener(listener);

    // With nobody listening yet (the game still starting) the latest drop is kept until it is taken, once.
    host_->fileDropped(root() + "first.png");
    host_->fileDropped(dropped);
    pumpUntil([] { return false; }, 100);
    EXPECT_EQ(KZUtils::takeWaitingDrop(), dropped);
    EXPECT_EQ(KZUtils::takeWaitingDrop(), "");
}

TEST_F(DesktopHostTest, DeviceFacts) {
    testsupport::LogCapture log;
    EXPECT_FALSE(KZUtils::getAppVersion().empty());
    EXPECT_EQ(KZUtils::getOSName(), "Linux");
    EXPECT_EQ(KZUtils::getDeviceType(), "desktop");
    EXPECT_EQ(KZUtils::callaction_retstr(39, ""), "1");
    EXPECT_EQ(KZUtils::callaction_retstr(9999, "whatever|text"), "");

    // Uptime in seconds from the boot-time clock.
    timespec boot{};
    clock_gettime(CLOCK_BOOTTIME, &boot);
    EXPECT_NEAR(static_cast<double>(KZUtils::getSystemUptime()), static_cast<double>(boot.tv_sec), 2.0);
    EXPECT_GT(KZUtils::getSystemUptime(), 0);

    const std::string network = KZUtils::callaction_retstr(64, "");
    EXPECT_TRUE(network == "Y" || network == "N") << network;

    // A random id made once and kept in the settings store.
    const std::string id = KZUtils::getDeviceId();
    EXPECT_EQ(id.size(), 32u);
    EXPECT_EQ(id.find_first_not_of("0123456789abcdef"), std::string::npos);
    EXPECT_EQ(KZUtils::getDeviceId(), id);
    EXPECT_EQ(KZUtils::callaction_retstr(112, ""), id);
    EXPECT_EQ(engine::SettingsStore::getInstance()->getStringForKey("desktopDeviceId"), id);

    // A private temporary folder, the same for the life of the host.
    const std::string temp = KZUtils::getTempFolderPath();
    ASSERT_FALSE(temp.empty());
    EXPECT_EQ(temp.back(), '/');
    EXPECT_EQ(temp.rfind(root() + "tmp/pixelart-", 0), 0u) << temp;
    struct stat st {};
    ASSERT_EQ(::stat(temp.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_EQ(KZUtils::getTempFolderPath(), temp);

    // It goes with the host, with what was written into it (a share image) and nothing outside it.
    ASSERT_TRUE(engine::FileUtils::writeFileAtomically(temp + "share.png", "png"));
    ASSERT_TRUE(engine::FileUtils::writeFileAtomically(root() + "tmp/beside.txt", "kept"));
    KZUtils::setHost(nullptr);
    host_.reset();
    EXPECT_NE(::stat(temp.c_str(), &st), 0) << temp;
    EXPECT_EQ(::stat((root() + "tmp/beside.txt").c_str(), &st), 0);
    host_ = std::make_unique<host::DesktopHost>();
    KZUtils::setHost(host_.get());

    // Every call is logged with its code; vibration and the ad codes do nothing else.
    KZUtils::playVibrateEffect();
    KZUtils::hideAds();
    EXPECT_TRUE(log.contains("code 117"));
    EXPECT_TRUE(log.contains("code 80"));

    // A video cannot be played: the caller is answered at once (through the pending callback).
    int videoAnswers = 0;
    KZUtils::playVideo("v.mp4", "", engine::Rect(), engine::Rect(), [&](int code, const std::string&) {
        EXPECT_EQ(code, 0);
        ++videoAnswers;
    });
    EXPECT_EQ(videoAnswers, 0);
    EXPECT_TRUE(pumpUntil([&] { return videoAnswers == 1; }));
}

}  // namespace
