#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <functional>
#include <random>

#include "DataTestSupport.h"
#include "framework/utils/KZUtils.h"

using data::GameSaveData;

namespace {

constexpr int kOperations = 28;

// One public operation of the saved state per index, in a fixed order.
void runOperation(int i) {
    GameSaveData* saves = GameSaveData::getInstance();
    std::string name = "Cat/pic_" + std::to_string(i % 5);
    // The catalogue's clock moves on by a day with every operation, so its release and day keys change too.
    engine::TimeSource::install(
        std::make_shared<engine::FixedTimeSource>(data::PicDataManager::intToTime(20240301) + 43200 + i * 86400LL));
    switch (i % 7) {
        case 0:
            saves->putNameFirstInList(GameSaveData::kWorksName, name);
            break;
        case 1:
            saves->addWorkDone(name);
            break;
        case 2:
            saves->setWorkPlayTimeAndCount(name, 1.5f, 1);
            break;
        case 3:
            saves->putNameFirstInList(GameSaveData::kImportsName, "Import/" + name);
            break;
        case 4:
            saves->removeWorksForKey("Cat/pic_" + std::to_string((i + 1) % 5));
            break;
        case 5:
            data::ConfigLanguageSetting::instance()->setCurLanguage(i % 13);
            break;
        default:
            if (!data::PicDataManager::getInstance()->checkIsChangeDay()) {
                data::PicDataManager::getInstance()->getReleasePicCountDown();
            }
            break;
    }
}

// Everything the operations touch, as one comparable text.
std::string snapshot() {
    auto* store = engine::SettingsStore::getInstance();
    std::string out;
    for (const char* key : {"worksName", "importsName", "worksDoneName"}) {
        out += std::string(key) + "=" + store->getStringForKey(key, "<unset>") + "\n";
    }
    out += "worksDoneCount=" + std::to_string(store->getIntegerForKey("worksDoneCount", -1)) + "\n";
    out += "LanguageType=" + std::to_string(store->getIntegerForKey("LanguageType", -1)) + "\n";
    out += "curDateInt=" + std::to_string(store->getIntegerForKey("curDateInt", -1)) + "\n";
    out += "nextReleaseTime=" + std::to_string(store->getDoubleForKey("nextReleaseTime", -1)) + "\n";
    out += "nextReleasePic=" + store->getStringForKey("nextReleasePic", "<unset>") + "\n";
    for (int p = 0; p < 5; ++p) {
        out += store->getStringForKey("Cat_tc_pic_" + std::to_string(p), "<unset>") + "\n";
    }
    return out;
}

class SaveDurabilityTest : public datatest::DataTest {
protected:
    // The state after the first count operations, run in this process on a store of its own.
    std::string expectedAfter(int count) {
        testsupport::TempDir dir;
        EXPECT_TRUE(engine::SettingsStore::openInstanceAt(dir.file("reference.sqlite")));
        resetSingletons();
        for (int i = 0; i < count; ++i) {
            runOperation(i);
        }
        std::string state = snapshot();
        engine::SettingsStore::destroyInstance();
        resetSingletons();
        return state;
    }

    // Runs the operations in a child that reports each finished one. With waitForGo the child stops after each
    // report until the parent writes a byte. Returns the child's pid; fds[0] reads the reports.
    pid_t startChild(const std::string& path, bool waitForGo, int reports[2], int go[2]) {
        engine::SettingsStore::destroyInstance();  // never carry an open database across fork
        EXPECT_EQ(pipe(reports), 0);
        EXPECT_EQ(pipe(go), 0);
        pid_t child = fork();
        if (child == 0) {
            close(reports[0]);
            close(go[1]);
            if (!engine::SettingsStore::openInstanceAt(path)) {
                _exit(2);
            }
            resetSingletons();
            for (int i = 0; i < kOperations; ++i) {
                runOperation(i);
                if (write(reports[1], &i, sizeof i) != static_cast<ssize_t>(sizeof i)) {
                    _exit(3);
                }
                char byte = 0;
                if (waitForGo && read(go[0], &byte, 1) != 1) {
                    _exit(4);
                }
            }
            pause();  // wait for the kill
            _exit(0);
        }
        close(reports[1]);
        close(go[0]);
        return child;
    }

    std::string stateOfKilled(pid_t child, const std::string& path) {
        kill(child, SIGKILL);
        int status = 0;
        waitpid(child, &status, 0);
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
        EXPECT_TRUE(engine::SettingsStore::openInstanceAt(path));
        resetSingletons();
        return snapshot();
    }
};

TEST_F(SaveDurabilityTest, KillBetweenOperationsKeepsEveryFinishedOne) {
    std::vector<std::string> expected;
    for (int count = 0; count <= kOperations; ++count) {
        expected.push_back(expectedAfter(count));
    }
    for (int done = 1; done <= kOperations; done += 3) {
        SCOPED_TRACE("killed after " + std::to_string(done) + " operations");
        std::string path = dir_.file("kill" + std::to_string(done) + ".sqlite");
        int reports[2];
        int go[2];
        pid_t child = startChild(path, true, reports, go);
        ASSERT_GT(child, 0);
        for (int i = 0; i < done; ++i) {
            int index = -1;
            ASSERT_EQ(read(reports[0], &index, sizeof index), static_cast<ssize_t>(sizeof index));
            ASSERT_EQ(index, i);
            if (i + 1 < done) {
                ASSERT_EQ(write(go[1], "g", 1), 1);
            }
        }
        std::string state = stateOfKilled(child, path);
        close(reports[0]);
        close(go[1]);
        EXPECT_EQ(state, expected[static_cast<size_t>(done)]);
    }
}

TEST_F(SaveDurabilityTest, KillDuringOperationsLeavesAConsistentStore) {
    std::vector<std::string> expected;
    for (int count = 0; count <= kOperations; ++count) {
        expected.push_back(expectedAfter(count));
    }
    std::mt19937 random(12345);
    for (int round = 0; round < 4; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        std::string path = dir_.file("run" + std::to_string(round) + ".sqlite");
        int reports[2];
        int go[2];
        pid_t child = startChild(path, false, reports, go);
        ASSERT_GT(child, 0);
        int target = std::uniform_int_distribution<int>(0, kOperations - 2)(random);
        int reported = -1;
        int index = 0;
        while (reported < target && read(reports[0], &index, sizeof index) == static_cast<ssize_t>(sizeof index)) {
            reported = index;
        }
        usleep(std::uniform_int_distribution<int>(0, 2000)(random));
        std::string state = stateOfKilled(child, path);
        while (read(reports[0], &index, sizeof index) == static_cast<ssize_t>(sizeof index)) {
            reported = index;
        }
        close(reports[0]);
        close(go[1]);
        // Every reported operation is kept; each value touched by the one running at the kill is either its
        // old or its new value (an operation that writes several keys may be cut between them).
        size_t done = static_cast<size_t>(reported + 1);
        const std::string& before = expected[done];
        const std::string& after = expected[std::min(done + 1, expected.size() - 1)];
        auto lines = [](const std::string& text) { return framework::KZUtils::split(text, '\n'); };
        auto got = lines(state);
        auto old = lines(before);
        auto next = lines(after);
        ASSERT_EQ(got.size(), old.size());
        for (size_t i = 0; i < got.size(); ++i) {
            EXPECT_TRUE(got[i] == old[i] || got[i] == next[i]) << "after " << done << " reported operations: " << got[i]
                                                               << " is neither " << old[i] << " nor " << next[i];
        }
    }
}

// While alive, no file of the process may grow more than `room` bytes past the largest of the files: the settings
// store's journal can take that much more, as on a nearly full disk. Works for root too (a file-size limit binds
// everyone).
class FullDisk {
public:
    FullDisk(const std::vector<std::string>& files, rlim_t room) {
        getrlimit(RLIMIT_FSIZE, &previous_);
        previousSignal_ = std::signal(SIGXFSZ, SIG_IGN);  // a write past the limit fails with EFBIG instead
        rlim_t largest = 0;
        for (const auto& file : files) {
            struct stat st {};
            if (stat(file.c_str(), &st) == 0) {
                largest = std::max(largest, static_cast<rlim_t>(st.st_size));
            }
        }
        rlimit limit = previous_;
        limit.rlim_cur = largest + room;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FullDisk() {
        setrlimit(RLIMIT_FSIZE, &previous_);
        std::signal(SIGXFSZ, previousSignal_);
    }
    FullDisk(const FullDisk&) = delete;
    FullDisk& operator=(const FullDisk&) = delete;

private:
    rlimit previous_{};
    void (*previousSignal_)(int) = nullptr;
};

// A write that fails is an error the caller handles: the store says which key and why, the saved progress says what
// it did not record, nothing is reported as a broken invariant, and keys that must agree stay in step.
TEST_F(SaveDurabilityTest, AFullDiskFailsWritesAsErrorsAndKeepsTheListAndItsCountInStep) {
    GameSaveData* saves = GameSaveData::getInstance();
    ASSERT_TRUE(saves->addWorkDone("Cat/pic_1"));
    const std::string path = dir_.file("settings.sqlite");
    {
        testsupport::LogCapture log;
        // Room for a commit of three journal pages: the count fits, the list with a long name does not.
        FullDisk full({path, path + "-wal"}, 3 * (4096 + 24));
        EXPECT_FALSE(saves->addWorkDone("Cat/pic_2" + std::string(20000, 'x')));
        EXPECT_FALSE(settings()->setStringForKey("big", std::string(100000, 'y')));
        EXPECT_TRUE(log.contains("cannot save \"worksDoneName\""));
        EXPECT_TRUE(log.contains("was not added to worksDoneName"));
        EXPECT_FALSE(log.contains(".cpp")) << "no assertion report (file, function, line)";
    }
    EXPECT_EQ(settings()->getIntegerForKey("worksDoneCount"), 1) << "the count did not run ahead of the list";
    EXPECT_FALSE(saves->isNameInList(GameSaveData::kWorksDoneName, "Cat/pic_2" + std::string(20000, 'x')));
    EXPECT_FALSE(settings()->hasKey("big"));
    // With room again the store works on.
    EXPECT_TRUE(saves->addWorkDone("Cat/pic_3"));
    EXPECT_EQ(settings()->getIntegerForKey("worksDoneCount"), 2);
}

// The day change is reported once even when the new day cannot be saved, not again at every later ask (the main
// scene asks every second and rebuilds its banner strip on each yes).
TEST_F(SaveDurabilityTest, ANewDayThatCannotBeSavedIsReportedOnce) {
    auto at = [](int day) {
        engine::TimeSource::install(
            std::make_shared<engine::FixedTimeSource>(data::PicDataManager::intToTime(day) + 3600));
    };
    at(20240330);
    data::PicDataManager* manager = data::PicDataManager::getInstance();
    EXPECT_FALSE(manager->checkIsChangeDay());  // stores the first day
    at(20240331);
    const std::string path = dir_.file("settings.sqlite");
    testsupport::LogCapture log;
    FullDisk full({path, path + "-wal"}, 0);
    EXPECT_TRUE(manager->checkIsChangeDay());
    EXPECT_TRUE(log.contains("the new day 20240331 was not saved"));
    EXPECT_FALSE(manager->checkIsChangeDay());
    EXPECT_FALSE(manager->checkIsChangeDay());
}

}  // namespace
