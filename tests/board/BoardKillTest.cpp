/*
 * Checks what is left on disk when a colouring process dies by SIGKILL. The test forks several
 * children, each colouring the same picture in its own folder and reporting cells and finished
 * saves through a pipe. The parent kills them one by one, then reads each pipe to its end and
 * compares the saved file with the reports. Cells coloured early enough must be there, and cells
 * never coloured must not. The settings store is closed before the first fork and opened again at
 * the end.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <random>
#include <thread>

#include "BoardTestSupport.h"
#include "board/AutoSaver.h"
#include "engine/base/Clock.h"

using board::BoardChanges;
using board::BoardState;

namespace {

// A shipped picture of the largest shipped size (64 x 64).
constexpr const char* kPicture = "Places/pic_13";
// The children run side by side, so six rounds take about as long as the latest kill, not the sum
// of all.
constexpr int kRounds = 6;

// What the child reports: a cell it coloured, or a save it finished (start and end). Times are seconds of the
// monotonic clock, which parent and child share.
struct Record {
    int32_t kind;  // 0 coloured, 1 saved
    // Holds -1 in a save record, where no single cell is meant.
    int32_t cell;
    double start;
    double end;
};

double monotonicNow() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// A record is far below the pipe's atomic write size, so a kill cannot leave half of one. The
// parent reads only after the kill, so everything has to fit in the pipe: about 200 frames of 3
// cells are 600 records of 24 bytes, some 14 KB, against the usual 64 KB on Linux. A full pipe
// would block the child.
void report(int fd, const Record& record) {
    if (write(fd, &record, sizeof record) != static_cast<ssize_t>(sizeof record)) {
        // Ends the child without running the exit handlers or flushing the buffers it copied from
        // the test process.
        _exit(3);
    }
}

// The child: opens the picture on a board in its own writable folder and settings file, then colours its cells in
// a shuffled order on a real clock at about 60 frames a second, with the autosave ticking every frame: first
// cells on every frame (so saves must happen on colouring frames), then bursts with quiet frames between them.
[[noreturn]] void runChild(const std::string& folder, int fd, unsigned seed) {
    engine::FileUtils::getInstance()->setWritablePath(folder + "writable/");
    if (!engine::SettingsStore::openInstanceAt(folder + "settings.sqlite")) {
        _exit(2);
    }
    // The instance copied by fork belongs to the parent's run, so it is dropped once the child's
    // own settings are open.
    data::GameSaveData::destroy();
    const std::string shipped = testsupport::resourcesDir() + "game/pictureData/" + kPicture;
    auto state = BoardState::create(model::PixelImage::deserializeFromFile(shipped + ".qm1"),
                                    model::PixelMap::deserializeFromFile(shipped + ".qm2"));
    if (!state) {
        _exit(4);
    }
    board::AutoSaver saver(*state, kPicture, data::GameSaveData::kWorksName);
    std::vector<board::CellIndex> order;
    for (board::CellIndex cell = 0; cell < state->getWidth() * state->getHeight(); ++cell) {
        if (state->getNumber(cell) > 0) {
            order.push_back(cell);
        }
    }
    std::shuffle(order.begin(), order.end(), std::mt19937(seed));
    engine::RealClock clock;
    BoardChanges changes;
    size_t next = 0;
    for (int frame = 0;; ++frame) {
        // The first 150 frames colour three cells each, about 2.5 s. After that two frames in
        // seven do: 154 and 155 colour, 156 to 160 are quiet. Kills between 2.2 and 3.3 s can
        // therefore hit either phase.
        const int cells = frame < 150 ? 3 : (frame % 7 < 2 ? 3 : 0);
        for (int i = 0; i < cells && next < order.size(); ++i, ++next) {
            const board::CellIndex cell = order[next];
            const model::CellPos pos = state->getCellPos(cell);
            changes.clear();
            state->updateTutorialLayerByPenIndex(state->getNumber(cell), changes);
            state->beginTouch();
            state->coloringBlockByWorldPos(boardtest::centre(pos.x, pos.y), false, changes);
            // Reported before this frame's tick can save the cell. The other order could leave a
            // saved cell without a report, and the parent would count it as never coloured.
            report(fd, {0, cell, monotonicNow(), 0});
        }
        const double start = monotonicNow();
        if (saver.tick(clock.now())) {
            report(fd, {1, -1, start, monotonicNow()});
        }
        std::this_thread::sleep_for(std::chrono::microseconds(16667));
    }
}

class BoardKillTest : public boardtest::BoardTest {};

TEST_F(BoardKillTest, AKilledBoardKeepsEveryCellColouredTwoSecondsBeforeAndNothingElse) {
    engine::SettingsStore::destroyInstance();  // never carry an open database across fork
    std::mt19937 random(20261231);
    struct Child {
        pid_t pid;
        int fd;
        std::string folder;
        // The planned moment. The checks use killedAt, measured just before the signal, because
        // the kill may come later than planned.
        double killAt;
        double killedAt = 0;
    };
    std::vector<Child> children;
    const double started = monotonicNow();
    for (int round = 0; round < kRounds; ++round) {
        const std::string folder = dir_.file("round" + std::to_string(round) + "/");
        engine::FileUtils::createDirectory(folder + "writable");
        int fds[2];
        ASSERT_EQ(pipe(fds), 0);
        const unsigned seed = random();
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            close(fds[0]);
            runChild(folder, fds[1], seed);
        }
        // Closed before the next fork, so no other process holds this write end. Otherwise the
        // reading loop below would wait for ever after the child's death.
        close(fds[1]);
        const double killAt = std::uniform_real_distribution<double>(2.2, 3.3)(random);
        children.push_back({pid, fds[0], folder, started + killAt});
    }
    // The parent waits for one child at a time, so the earliest kill goes first; waiting for 3.1 s
    // before one due at 2.4 s would make the second 0.7 s late.
    std::sort(children.begin(), children.end(), [](const Child& a, const Child& b) { return a.killAt < b.killAt; });
    for (Child& child : children) {
        std::this_thread::sleep_for(std::chrono::duration<double>(std::max(0.0, child.killAt - monotonicNow())));
        child.killedAt = monotonicNow();
        kill(child.pid, SIGKILL);
        int status = 0;
        waitpid(child.pid, &status, 0);
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "the child ended by itself: " << status;
    }

    const std::string shipped = testsupport::resourcesDir() + "game/pictureData/" + kPicture;
    auto original = model::PixelMap::deserializeFromFile(shipped + ".qm2");
    ASSERT_TRUE(original);
    ASSERT_EQ(original->getColoredPixelCount(), 0);
    const int width = original->getImageWidth();
    for (Child& child : children) {
        SCOPED_TRACE(child.folder);
        // A time of -1 marks a cell without a report.
        std::vector<double> colouredAt(static_cast<size_t>(width * original->getImageHeight()), -1.0);
        double longestSave = 0;
        int saves = 0;
        Record record{};
        while (read(child.fd, &record, sizeof record) == static_cast<ssize_t>(sizeof record)) {
            if (record.kind == 0) {
                colouredAt[static_cast<size_t>(record.cell)] = record.start;
            } else {
                longestSave = std::max(longestSave, record.end - record.start);
                ++saves;
            }
        }
        close(child.fd);
        EXPECT_GE(saves, 1);
        auto reopened =
            model::PixelMap::deserializeFromFile(child.folder + "writable/pictureData/" + kPicture + ".qm2");
        ASSERT_TRUE(reopened) << "no readable colouring state after the kill";
        // A save that began in time may still have been writing at the kill: it is allowed the longest write seen.
        const double mustHave = child.killedAt - board::AutoSaver::kInterval - longestSave - 0.02;
        int kept = 0;
        int required = 0;
        for (const auto& [pos, info] : original->getPixelStatusMap()) {
            // Row by row, as the child's cell numbers are expected to run: in a picture 64 wide,
            // cell 3,2 is 131.
            const double at = colouredAt[static_cast<size_t>(pos.y * width + pos.x)];
            const int status = reopened->getTintelStatus(pos);
            if (at >= 0 && at < mustHave) {
                ++required;
                EXPECT_EQ(status, info.number) << "cell " << pos.x << "," << pos.y << " coloured "
                                               << child.killedAt - at << " s before the kill is lost";
            }
            // Cells coloured between mustHave and the kill meet neither check: they may be saved
            // or lost.
            if (at < 0) {
                EXPECT_EQ(status, 0) << "cell " << pos.x << "," << pos.y << " was never coloured";
            }
            kept += status == info.number ? 1 : 0;
        }
        // Fails when the file holds a cell with a number other than its own, or a count that does
        // not match its cells.
        EXPECT_EQ(reopened->getColoredPixelCount(), kept);
        EXPECT_GE(required, 10) << "the kill came too early to check anything";
        auto store = engine::SettingsStore::openAt(child.folder + "settings.sqlite");
        ASSERT_TRUE(store);
        // Equality also shows that repeated saves list the name once.
        EXPECT_EQ(store->getStringForKey("worksName"), kPicture);
    }
    // Reopened for the fixture's tear-down.
    ASSERT_TRUE(engine::SettingsStore::openInstanceAt(dir_.file("settings.sqlite")));
}

}  // namespace
