#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <random>

#include "engine/platform/SettingsStore.h"
#include "support/TestSupport.h"

using engine::SettingsStore;

namespace {

constexpr int kWrites = 100000;  // far more than the child gets through before it is killed

// Child: writes keys in order and reports each completed write through the pipe, until it is killed.
[[noreturn]] void writeUntilKilled(const std::string& path, int reportFd) {
    auto store = SettingsStore::openAt(path);
    if (!store) {
        _exit(2);
    }
    for (int i = 0; i < kWrites; ++i) {
        store->setIntegerForKey("k" + std::to_string(i), i * 7);
        if (write(reportFd, &i, sizeof i) != static_cast<ssize_t>(sizeof i)) {
            _exit(3);
        }
    }
    _exit(0);
}

TEST(SettingsStoreKillTest, KilledProcessLosesNoReportedWrite) {
    std::mt19937 random(std::random_device{}());
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        testsupport::TempDir dir;
        std::string path = dir.file("settings.sqlite");
        int fds[2];
        ASSERT_EQ(pipe(fds), 0);
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            close(fds[0]);
            writeUntilKilled(path, fds[1]);
        }
        close(fds[1]);

        // Let the child write for a random while, reading reports as they come, then kill it mid-stream.
        int reported = -1;
        int target = std::uniform_int_distribution<int>(20, 400)(random);
        int value = 0;
        while (reported < target && read(fds[0], &value, sizeof value) == static_cast<ssize_t>(sizeof value)) {
            reported = value;
        }
        usleep(std::uniform_int_distribution<int>(0, 3000)(random));
        kill(child, SIGKILL);
        // Reports written before the kill are still in the pipe.
        while (read(fds[0], &value, sizeof value) == static_cast<ssize_t>(sizeof value)) {
            reported = value;
        }
        close(fds[0]);
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the child must still have been writing when killed";
        ASSERT_GE(reported, target);

        auto store = SettingsStore::openAt(path);
        ASSERT_NE(store, nullptr);
        int lost = 0;
        for (int i = 0; i <= reported; ++i) {
            if (store->getIntegerForKey("k" + std::to_string(i), -1) != i * 7) {
                ++lost;
            }
        }
        EXPECT_EQ(lost, 0) << "of " << reported + 1 << " reported writes";
        // The write in progress at the kill may or may not have landed, but nothing past it did.
        EXPECT_FALSE(store->hasKey("k" + std::to_string(reported + 2)));
    }
}

}  // namespace
