/*
 * Fixture that runs the desktop host against shell scripts posing as desktop programs. SetUp
 * points the environment, writable path and settings store into a temporary folder and only then
 * creates the host; TearDown drains pending main-thread work before destroying it and restores the
 * environment. A script made by fakeProgram leaves one file per run in the runs folder, and runsOf
 * polls that folder and turns the files back into argument lists. Answers that come back through
 * the main thread arrive only while pumpUntil turns the scheduler.
 */
#include "DesktopHostTestSupport.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <thread>

#include "engine/director/Director.h"
#include "engine/director/Scheduler.h"
#include "engine/platform/FileUtils.h"
#include "engine/platform/MainThread.h"
#include "engine/platform/SettingsStore.h"
#include "framework/utils/KZUtils.h"

namespace hosttest {

void FakeDesktop::SetUp() {
    bin_ = dir_.path() + "bin";
    engine::FileUtils::createDirectory(bin_);
    engine::FileUtils::createDirectory(dir_.path() + "runs");
    engine::FileUtils::createDirectory(home());
    engine::FileUtils::createDirectory(dir_.path() + "tmp");
    // The fakes may use these few real tools; nothing else of the system is on $PATH.
    for (const char* tool : {"sleep", "cat"}) {
        const std::string real = std::string("/bin/") + tool;
        ASSERT_EQ(::symlink(real.c_str(), (bin_ + "/" + tool).c_str()), 0) << real;
    }
    // With bin_ as the whole search path, a program exists for the host only while its script is
    // there: unlinking the script is how a test makes the tool missing.
    setEnv("PATH", bin_.c_str());
    setEnv("HOME", home().c_str());
    setEnv("XDG_CONFIG_HOME", (dir_.path() + "config").c_str());
    setEnv("TMPDIR", (dir_.path() + "tmp").c_str());
    setEnv("DBUS_SESSION_BUS_ADDRESS", nullptr);
    setEnv("XDG_RUNTIME_DIR", nullptr);
    // Without a display no real dialog can open during a test; the variables stay only for a run
    // that announces its virtual display.
    if (std::getenv("PIXELART_UNDER_XVFB") == nullptr) {
        setEnv("DISPLAY", nullptr);
        setEnv("WAYLAND_DISPLAY", nullptr);
    }
    engine::FileUtils::getInstance()->setWritablePath(dir_.path() + "writable/");
    ASSERT_TRUE(engine::SettingsStore::openInstanceAt(dir_.path() + "settings.sqlite"));
    host_ = std::make_unique<host::DesktopHost>();
    framework::KZUtils::setHost(host_.get());
    framework::KZUtils::resetBridge();
}

void FakeDesktop::TearDown() {
    host::DesktopHost::uninstall();
    framework::KZUtils::resetBridge();
    framework::KZUtils::setHost(nullptr);
    // Answers of choosers still on their way must not outlive the test's state.
    pumpUntil([] { return engine::MainThread::pending() == 0; }, 2000);
    host_.reset();
    engine::SettingsStore::destroyInstance();
    for (auto& [name, saved] : savedEnv_) {
        if (saved.first) {
            ::setenv(name.c_str(), saved.second.c_str(), 1);
        } else {
            ::unsetenv(name.c_str());
        }
    }
}

// Only the first call for a name saves the old value, so changing a variable several times in a
// test still restores what was there before it. A null value unsets the variable, and the saved
// flag keeps "was unset" apart from "was empty".
void FakeDesktop::setEnv(const char* name, const char* value) {
    if (savedEnv_.find(name) == savedEnv_.end()) {
        const char* old = std::getenv(name);
        savedEnv_[name] = {old != nullptr, old != nullptr ? old : ""};
    }
    if (value != nullptr) {
        ::setenv(name, value, 1);
    } else {
        ::unsetenv(name);
    }
}

void FakeDesktop::fakeProgram(const std::string& name, const std::string& body) {
    const std::string path = bin_ + "/" + name;
    // Only shell built-ins and /bin/mv: $PATH holds nothing but the fakes. The record is written under a hidden name
    // and renamed, so a reader never sees a run whose arguments are still being written.
    const std::string runs = dir_.path() + "runs/";
    // Each argument ends in a NUL byte, so spaces, quotes and newlines survive: `a` and `b c`
    // become "a\0b c\0". A run without arguments still prints one NUL and reads back as one empty
    // argument. The process id keeps simultaneous runs apart, and the body starts only after the
    // record is in place.
    testsupport::writeFile(path, "#!/bin/sh\nprintf '%s\\000' \"$@\" > '" + runs + "." + name + ".'$$ && /bin/mv '" +
                                     runs + "." + name + ".'$$ '" + runs + name + ".'$$\n" + body + "\n");
    ::chmod(path.c_str(), 0755);
}

void FakeDesktop::clearRuns() {
    if (DIR* d = ::opendir((dir_.path() + "runs").c_str())) {
        while (dirent* e = ::readdir(d)) {
            // Skips the folder's own entries and records still being written, whose rename would
            // otherwise fail.
            if (e->d_name[0] != '.') {
                ::unlink((dir_.path() + "runs/" + e->d_name).c_str());
            }
        }
        ::closedir(d);
    }
}

// Returns as soon as atLeast runs are recorded, else whatever is there at the timeout. To show
// that nothing more was started, ask for one run too many with a short timeout and check the
// count.
std::vector<std::vector<std::string>> FakeDesktop::runsOf(const std::string& name, size_t atLeast, int timeoutMs) {
    std::vector<std::vector<std::string>> runs;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (true) {
        runs.clear();
        if (DIR* d = ::opendir((dir_.path() + "runs").c_str())) {
            while (dirent* e = ::readdir(d)) {
                const std::string file = e->d_name;
                if (file.rfind(name + ".", 0) != 0) {
                    continue;
                }
                const std::string bytes = testsupport::readFile(dir_.path() + "runs/" + file);
                std::vector<std::string> args;
                size_t start = 0;
                for (size_t i = 0; i < bytes.size(); ++i) {
                    if (bytes[i] == '\0') {
                        args.push_back(bytes.substr(start, i - start));
                        start = i + 1;
                    }
                }
                runs.push_back(args);
            }
            ::closedir(d);
        }
        if (runs.size() >= atLeast || std::chrono::steady_clock::now() > deadline) {
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // Directory order is arbitrary, so runs are sorted by their arguments; the position says
    // nothing about which started first.
    std::sort(runs.begin(), runs.end());
    return runs;
}

bool FakeDesktop::pumpUntil(const std::function<bool()>& done, int timeoutMs) {
    engine::Scheduler& scheduler = engine::Director::getInstance()->getScheduler();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        // Each 5 ms pass advances the scheduler by a sixtieth of a second, so its timers run ahead
        // of the wall clock that the timeout uses.
        scheduler.update(1.0f / 60);
        scheduler.finishFrame();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

}  // namespace hosttest
