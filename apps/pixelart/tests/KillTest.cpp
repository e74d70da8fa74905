// Crash safety of the real game process: the pixelart binary is started as a child on a shipped picture, colours
// by script, is ended with SIGKILL, and what it left in the player's folder is read back with the model and data
// layers.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "board/AutoSaver.h"
#include "data/GameSaveData.h"
#include "engine/platform/FileUtils.h"
#include "engine/platform/Image.h"
#include "engine/platform/SettingsStore.h"
#include "model/PixelMap.h"
#include "support/TestSupport.h"

namespace fs = std::filesystem;
using testsupport::TempDir;

namespace {

double monotonicNow() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

/// The pixelart binary as a child process, its stdout and stderr in files. A child still running when the object
/// goes is killed, so a failed test leaves no process behind.
class Child {
public:
    Child(const std::vector<std::string>& args, const std::string& out, const std::string& err) {
        std::vector<std::string> all = {PIXELART_EXE};
        all.insert(all.end(), args.begin(), args.end());
        std::vector<char*> argv;
        for (std::string& a : all) {
            argv.push_back(a.data());
        }
        argv.push_back(nullptr);
        pid_ = fork();
        if (pid_ == 0) {
            const int in = ::open("/dev/null", O_RDONLY);
            const int o = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            const int e = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (in < 0 || o < 0 || e < 0 || dup2(in, 0) < 0 || dup2(o, 1) < 0 || dup2(e, 2) < 0) {
                _exit(126);
            }
            execv(argv[0], argv.data());
            _exit(127);
        }
    }
    ~Child() {
        if (running()) {
            kill(pid_, SIGKILL);
            wait();
        }
    }
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    bool started() const { return pid_ > 0; }
    bool running() const { return pid_ > 0 && !reaped_; }
    /// True once it has ended by itself (its status is then known).
    bool ended() {
        if (running() && waitpid(pid_, &status_, WNOHANG) == pid_) {
            reaped_ = true;
        }
        return reaped_;
    }
    /// SIGKILL now; the monotonic time just before the signal went.
    double killNow() {
        const double at = monotonicNow();
        kill(pid_, SIGKILL);
        wait();
        return at;
    }
    bool diedOfKill() const { return reaped_ && WIFSIGNALED(status_) && WTERMSIG(status_) == SIGKILL; }
    int status() const { return status_; }

private:
    void wait() {
        while (waitpid(pid_, &status_, 0) < 0 && errno == EINTR) {
        }
        reaped_ = true;
    }

    pid_t pid_ = -1;
    bool reaped_ = false;
    int status_ = 0;
};

/// A seed from PIXELART_KILL_SEED when set (to replay a failed run), a fresh one otherwise; printed either way.
unsigned killSeed() {
    unsigned seed = std::random_device{}();
    if (const char* text = std::getenv("PIXELART_KILL_SEED"); text != nullptr && *text != '\0') {
        seed = static_cast<unsigned>(std::strtoul(text, nullptr, 10));
    }
    std::printf("kill test seed %u (PIXELART_KILL_SEED=%u replays it)\n", seed, seed);
    return seed;
}

/// Whether the player's works list in the settings file of a data folder names the picture, as the game reads it.
bool worksListNames(const std::string& dataDir, const std::string& picture) {
    if (!engine::SettingsStore::openInstanceAt(dataDir + "settings.sqlite")) {
        ADD_FAILURE() << "cannot open the settings of " << dataDir;
        return false;
    }
    data::GameSaveData::destroy();
    const bool listed = data::GameSaveData::getInstance()->isNameInList(data::GameSaveData::kWorksName, picture);
    data::GameSaveData::destroy();
    engine::SettingsStore::destroyInstance();
    return listed;
}

/// "" when the images have the same size and no channel differs by more than the tolerance; what differs otherwise.
std::string imageDifference(const engine::Image& a, const engine::Image& b, int tolerance) {
    if (a.getWidth() != b.getWidth() || a.getHeight() != b.getHeight() ||
        a.getBytesPerPixel() != b.getBytesPerPixel()) {
        return "the sizes differ";
    }
    const size_t bytes = static_cast<size_t>(a.getWidth()) * a.getHeight() * a.getBytesPerPixel();
    size_t differing = 0;
    for (size_t i = 0; i < bytes; ++i) {
        differing += std::abs(a.getData()[i] - b.getData()[i]) > tolerance ? 1 : 0;
    }
    return differing == 0 ? std::string() : std::to_string(differing) + " channel values differ";
}

std::unique_ptr<model::PixelMap> shippedState(const std::string& picture) {
    return model::PixelMap::deserializeFromFile(testsupport::resourcesDir() + "game/pictureData/" + picture + ".qm2");
}

// --- the board harness, killed while colouring ----------------------------------------------------------------

// The largest shipped size (64 x 64), so taps and drags at the zoom of a tap land on cells nearly everywhere.
constexpr const char* kBoardPicture = "Places/pic_13";
constexpr int kRounds = 8;
// The script colours for this long, longer than the latest kill even when slow frames stretch it.
constexpr double kScriptSeconds = 18.0;
// The kill comes this many seconds after the child's first frame.
constexpr double kEarliestKill = 3.6;
constexpr double kLatestKill = 9.0;

/// A session of taps, pen changes, brush fills and held drags at 60 and at 10 moves a second, with pauses of up
/// to 2.6 s between them, on the real clock; it then waits far longer than any kill.
std::string colouringScript(std::mt19937& random) {
    auto uniform = [&](double a, double b) { return std::uniform_real_distribution<double>(a, b)(random); };
    auto point = [&] {
        return std::to_string(static_cast<int>(uniform(40, 728))) + " " +
               std::to_string(static_cast<int>(uniform(300, 1580)));
    };
    std::ostringstream s;
    // The first tap zooms in; a few taps follow at once, so that even the earliest kill has cells to check.
    s << "wait 0.3\ntap 384 900\nwait 0.7\n";
    for (int i = 0; i < 4; ++i) {
        s << "tap " << point() << "\nwait 0.1\n";
    }
    double t = 1.5;
    while (t < kScriptSeconds) {
        const double pick = uniform(0, 1);
        if (pick < 0.35) {
            s << "tap " << point() << "\nwait 0.1\n";
            t += 0.12;
        } else if (pick < 0.65) {
            const int moves = static_cast<int>(uniform(8, 40));
            const int framesApart = uniform(0, 1) < 0.7 ? 1 : 6;
            const double angle = uniform(0, 6.283);
            const double step = uniform(6, 30) * framesApart;
            double x = uniform(100, 668), y = uniform(400, 1480);
            s << "press " << static_cast<int>(x) << " " << static_cast<int>(y) << "\nwait 0.3\n";
            for (int i = 0; i < moves; ++i) {
                x = std::clamp(x + step * std::cos(angle), 10.0, 758.0);
                y = std::clamp(y + step * std::sin(angle), 260.0, 1650.0);
                s << "move " << static_cast<int>(x) << " " << static_cast<int>(y) << "\nwait " << framesApart
                  << " frames\n";
            }
            s << "release " << static_cast<int>(x) << " " << static_cast<int>(y) << "\n";
            t += 0.3 + moves * framesApart / 60.0;
        } else if (pick < 0.75) {
            s << "tap " << static_cast<int>(uniform(60, 700)) << " 115\nwait 0.2\n";  // a pen of the strip
            t += 0.22;
        } else if (pick < 0.8) {
            // The menu key stands for the brush button: the next tap fills a region; a pen ends the brush.
            s << "key menu\nwait 0.1\ntap " << point() << "\nwait 0.6\ntap " << static_cast<int>(uniform(60, 700))
              << " 115\nwait 0.2\n";
            t += 0.95;
        } else {
            const double pause = uniform(0.3, 2.6);
            s << "wait " << pause << "\n";
            t += pause;
        }
    }
    s << "wait 3600\n";
    return s.str();
}

/// The harness's cell log: frame start times, per frame the cells whose painted number changed in it, and the
/// starts of the frames after a write of the colouring state.
struct CellLog {
    struct Cell {
        int x, y, status;
    };
    std::vector<double> frames;
    std::vector<std::vector<Cell>> cells;  // per frame
    std::vector<double> saves;

    /// Reads the complete lines of the file (a kill may cut the last one).
    static CellLog read(const std::string& path) {
        CellLog log;
        const std::string text = testsupport::readFile(path);
        size_t pos = 0;
        for (size_t nl; (nl = text.find('\n', pos)) != std::string::npos; pos = nl + 1) {
            std::istringstream line(text.substr(pos, nl - pos));
            std::string kind;
            double t = 0;
            line >> kind >> t;
            if (kind == "frame") {
                log.frames.push_back(t);
                log.cells.emplace_back();
            } else if (kind == "saved") {
                log.saves.push_back(t);
            } else if (Cell c{}; kind == "cell" && !log.frames.empty() && (line >> c.x >> c.y >> c.status)) {
                log.cells.back().push_back(c);
            } else {
                ADD_FAILURE() << "a line the cell log should not have: " << text.substr(pos, nl - pos);
            }
        }
        return log;
    }
};

/// The first frame's time in the log, or 0 while there is none.
double firstFrameIn(const std::string& logPath) {
    const std::string text = testsupport::readFile(logPath);
    double t = 0;
    return text.find('\n') != std::string::npos && std::sscanf(text.c_str(), "frame %lf", &t) == 1 ? t : 0;
}

/// The time of the first frame after the first save at or after t in which a cell changed, or 0 while there is
/// none: the cell that waits longest for the next write.
double firstChangeAfterASaveFrom(const CellLog& log, double t) {
    const auto save = std::lower_bound(log.saves.begin(), log.saves.end(), t);
    if (save == log.saves.end()) {
        return 0;
    }
    for (size_t k = 0; k < log.frames.size(); ++k) {
        if (log.frames[k] >= *save && !log.cells[k].empty()) {
            return log.frames[k];
        }
    }
    return 0;
}

struct KillRound {
    std::string dir;
    unsigned seed = 0;
    // At about this many seconds after the first frame: at that moment, or (aimed) just over 2 s after the first
    // cell coloured after a write from 2.3 s before it, where a saver that is late by a little loses that cell.
    double killAfter = 0;
    bool aimed = false;
    std::unique_ptr<Child> child;
    double firstFrame = 0;
    double aimDelay = 0;
    double killAt = 0;
    double killedAt = 0;
};

/// What a killed round left must be the board as it was at the end of one frame, no earlier than the last frame
/// that began more than the autosave's 2 s before the kill: every cell coloured before then is there with its
/// painted number, and nothing that was not coloured is. Returns whether any cell had to be kept (false also when
/// the check could not run).
bool checkKilledRound(const KillRound& round, const model::PixelMap& shipped) {
    SCOPED_TRACE(round.dir + " seed " + std::to_string(round.seed));
    const CellLog log = CellLog::read(round.dir + "cells.log");
    if (log.frames.empty()) {
        ADD_FAILURE() << "no frame in the cell log";
        return false;
    }
    const double kill = round.killedAt;
    // The saver acts on frames: its write may come a frame after the 2 s are up and is on disk by the start of the
    // next one, so a slow frame near the kill (a loaded machine, a sanitizer build) widens the window by its length.
    double longestFrame = 0;
    for (size_t k = 1; k < log.frames.size(); ++k) {
        if (log.frames[k] > kill - 3.0) {
            longestFrame = std::max(longestFrame, log.frames[k] - log.frames[k - 1]);
        }
    }
    longestFrame = std::max(longestFrame, kill - log.frames.back());
    // Never more often than every 2 s; the saves are seen at the start of the next frame, which may come a frame
    // later for one write than for the other.
    for (size_t k = 1; k < log.saves.size(); ++k) {
        double frameAround = 0;
        for (size_t f = 1; f < log.frames.size(); ++f) {
            if (log.frames[f] >= log.saves[k - 1] - 0.5 && log.frames[f] <= log.saves[k] + 0.5) {
                frameAround = std::max(frameAround, log.frames[f] - log.frames[f - 1]);
            }
        }
        EXPECT_GE(log.saves[k] - log.saves[k - 1], board::AutoSaver::kInterval - frameAround - 0.005)
            << "two writes " << kill - log.saves[k - 1] << " and " << kill - log.saves[k] << " s before the kill";
    }
    const double mustHaveBefore = kill - board::AutoSaver::kInterval - 2 * longestFrame - 0.005;
    int lastRequired = -1;  // the last frame whose cells must all be kept
    while (lastRequired + 1 < static_cast<int>(log.frames.size()) && log.frames[lastRequired + 1] < mustHaveBefore) {
        ++lastRequired;
    }

    const std::string statePath = round.dir + "data/pictureData/" + kBoardPicture + ".qm2";
    std::unique_ptr<model::PixelMap> saved;
    if (fs::exists(statePath)) {
        saved = model::PixelMap::deserializeFromFile(statePath);
        if (!saved) {
            ADD_FAILURE() << "the saved colouring state does not read back";
            return false;
        }
    }
    const int width = shipped.getImageWidth();
    std::vector<int> inFile(static_cast<size_t>(width * shipped.getImageHeight()), 0);
    std::vector<int> replayed(inFile.size(), 0);
    std::vector<double> colouredAt(inFile.size(), -1);
    int differing = 0;
    if (saved) {
        for (const auto& [pos, info] : shipped.getPixelStatusMap()) {
            inFile[static_cast<size_t>(pos.y * width + pos.x)] = saved->getTintelStatus(pos);
            differing += saved->getTintelStatus(pos) != 0 ? 1 : 0;
        }
    }
    int matchedFrame = differing == 0 ? -1 : -2;  // -1: the untouched board
    int required = 0;
    bool kept = lastRequired < 0 && differing == 0;
    for (int k = 0; k < static_cast<int>(log.frames.size()) && !kept; ++k) {
        for (const CellLog::Cell& c : log.cells[static_cast<size_t>(k)]) {
            const size_t i = static_cast<size_t>(c.y * width + c.x);
            differing += (replayed[i] != inFile[i] ? -1 : 0) + (c.status != inFile[i] ? 1 : 0);
            replayed[i] = c.status;
            colouredAt[i] = log.frames[static_cast<size_t>(k)];
            required += k <= lastRequired ? 1 : 0;
        }
        if (differing == 0) {
            matchedFrame = k;
            kept = k >= lastRequired;
        }
    }
    std::printf(
        "%s: killed %.2f s after the first frame%s, %d cell changes to keep, %zu writes, longest frame "
        "%.0f ms\n",
        round.dir.c_str(), kill - round.firstFrame, round.aimed ? " (aimed)" : "", required, log.saves.size(),
        longestFrame * 1000);
    // The board at the last frame that must be kept.
    std::fill(replayed.begin(), replayed.end(), 0);
    for (int k = 0; k <= lastRequired; ++k) {
        for (const CellLog::Cell& c : log.cells[static_cast<size_t>(k)]) {
            replayed[static_cast<size_t>(c.y * width + c.x)] = c.status;
        }
    }
    if (!kept) {
        std::ostringstream why;
        why << "killed " << kill - round.firstFrame << " s after the first frame; cells changed more than "
            << kill - mustHaveBefore << " s before the kill must be kept. The file is the board of "
            << (matchedFrame == -2 ? std::string("no moment at all")
                : matchedFrame == -1
                    ? std::string("before any colouring")
                    : "the frame " + std::to_string(kill - log.frames[matchedFrame]) + " s before the kill")
            << ". Cells that differ from the board at the last frame that must be kept:";
        int shown = 0;
        for (size_t i = 0; i < inFile.size() && shown < 12; ++i) {
            if (replayed[i] != inFile[i]) {
                why << "\n  cell " << i % width << "," << i / width << ": " << replayed[i] << " on the board"
                    << (colouredAt[i] >= 0 ? " (last changed " + std::to_string(kill - colouredAt[i]) + " s before)"
                                           : std::string())
                    << ", " << inFile[i] << " in the file";
                ++shown;
            }
        }
        ADD_FAILURE() << why.str();
    }
    // A picture is listed among the works once a saved state holds a cell in its right colour.
    std::vector<int> rights(inFile.size(), 0);
    for (const auto& [pos, info] : shipped.getPixelStatusMap()) {
        rights[static_cast<size_t>(pos.y * width + pos.x)] = info.number;
    }
    bool rightBefore = false;
    for (size_t i = 0; i < replayed.size(); ++i) {
        rightBefore = rightBefore || (replayed[i] != 0 && replayed[i] == rights[i]);
    }
    if (rightBefore) {
        EXPECT_TRUE(worksListNames(round.dir + "data/", kBoardPicture)) << "the works list does not name it";
    }
    return required > 0;
}

}  // namespace

// The board harness colours by script on the real clock in several children at once; each is killed at a random
// moment, and its saved colouring state must hold what was coloured more than 2 s before and nothing else.
TEST(Kill, AKilledBoardHarnessKeepsWhatWasColouredTwoSecondsBeforeAndNothingElse) {
    auto shipped = shippedState(kBoardPicture);
    ASSERT_TRUE(shipped);
    ASSERT_EQ(shipped->getColoredPixelCount(), 0);
    TempDir dir;
    std::mt19937 random(killSeed());
    std::vector<KillRound> rounds(kRounds);
    for (int r = 0; r < kRounds; ++r) {
        KillRound& round = rounds[static_cast<size_t>(r)];
        round.dir = dir.file("round" + std::to_string(r) + "/");
        round.seed = random();
        round.killAfter = std::uniform_real_distribution<double>(kEarliestKill, kLatestKill)(random);
        round.aimed = r % 2 == 1;
        round.aimDelay = std::uniform_real_distribution<double>(0.1, 0.3)(random);
        fs::create_directories(round.dir);
        std::mt19937 scriptRandom(round.seed);
        testsupport::writeFile(round.dir + "script.txt", colouringScript(scriptRandom));
        round.child = std::make_unique<Child>(
            std::vector<std::string>{"--headless", "--real-time", "--size", "384x832", "--board", kBoardPicture,
                                     "--cell-log", round.dir + "cells.log", "--script", round.dir + "script.txt",
                                     "--data", round.dir + "data", "--shots", round.dir + "shots"},
            round.dir + "out.txt", round.dir + "err.txt");
        ASSERT_TRUE(round.child->started());
    }
    // A sanitizer build starts slowly: the kill is timed from the child's first frame, not from its start.
    const double startedAt = monotonicNow();
    for (size_t left = rounds.size(); left > 0;) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        for (KillRound& round : rounds) {
            if (round.killedAt > 0 || !round.child->running()) {
                continue;
            }
            if (round.child->ended()) {
                ADD_FAILURE() << round.dir << " ended by itself (status " << round.child->status()
                              << "): " << testsupport::readFile(round.dir + "err.txt");
                --left;
                continue;
            }
            if (round.firstFrame == 0) {
                round.firstFrame = firstFrameIn(round.dir + "cells.log");
                ASSERT_TRUE(round.firstFrame > 0 || monotonicNow() - startedAt < 120) << "no first frame in 120 s";
            }
            if (round.firstFrame == 0) {
                continue;
            }
            const double now = monotonicNow();
            const double moment = round.firstFrame + round.killAfter;
            if (round.killAt == 0 && !round.aimed) {
                round.killAt = moment;
            } else if (round.killAt == 0 && now >= moment - 2.3) {
                if (const double cell =
                        firstChangeAfterASaveFrom(CellLog::read(round.dir + "cells.log"), moment - 2.3)) {
                    round.killAt = cell + board::AutoSaver::kInterval + round.aimDelay;
                } else if (now >= moment + 2.5) {
                    round.killAt = now;  // nothing coloured for a while: a plain moment
                }
            }
            if (round.killAt > 0 && now >= round.killAt) {
                round.killedAt = round.child->killNow();
                --left;
            }
        }
    }
    // A stall of the machine near a kill (a loaded sanitizer run) widens that round's window until nothing in it
    // is old enough to check; the other rounds still are.
    int checked = 0;
    for (const KillRound& round : rounds) {
        if (round.child->diedOfKill()) {
            checked += checkKilledRound(round, *shipped) ? 1 : 0;
        }
    }
    std::printf("%d of %d rounds had cells old enough to check\n", checked, kRounds);
    EXPECT_GE(checked, 1) << "every kill came before any colouring old enough to check";
}

// --- the game, killed while colouring and in the background ------------------------------------------------------

// The game opens the picture, the tutorial is closed, and cells are coloured by taps and a held drag; then the game
// is killed as soon as the script says it is ready: sent to the background (which saves the open picture and its
// thumbnail), or still colouring 2.5 s after the last cell (the autosave's time). A restart on the same folder
// reopens the picture as it was: the same colouring state, the thumbnail drawn from the reopened board the same as
// the one left, and the picture in the works list.
TEST(Kill, AKilledGameReopensThePictureAsItWasLeft) {
    constexpr const char* kPicture = "Animals/pic_01";
    const std::string colouring =
        "wait 4.5\n"      // the splash, then the picture slides in under the tutorial
        "tap 104 1271\n"  // its close button
        "wait 0.8\n"
        "tap 384 900\n"  // zoom in
        "wait 0.8\n"
        "tap 200 1000\nwait 0.1\ntap 300 1000\nwait 0.1\ntap 400 1000\nwait 0.1\n"
        "press 150 800\nwait 0.3\n"
        "move 250 800\nwait 1 frames\nmove 350 800\nwait 1 frames\nmove 450 800\nwait 1 frames\n"
        "move 550 800\nwait 1 frames\nmove 650 800\nwait 1 frames\nrelease 650 800\n";
    const struct {
        const char* name;
        const char* ending;
        bool thumbnail;  // left by the run that was killed
    } cases[] = {
        {"in the background", "wait 0.8\nbackground\nsay ready\n", true},
        {"colouring", "wait 2.5\nsay ready\n", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string data = dir.file("data/");
        // On the real clock, so that the run is still there, waiting, when the kill comes.
        testsupport::writeFile(dir.file("colour.txt"), colouring + c.ending + "wait 3600\n");
        {
            Child game({"--headless", "--real-time", "--size", "384x832", "--picture", kPicture, "--script",
                        dir.file("colour.txt"), "--data", data, "--shots", dir.file("shots")},
                       dir.file("out1.txt"), dir.file("err1.txt"));
            ASSERT_TRUE(game.started());
            const double started = monotonicNow();
            while (testsupport::readFile(dir.file("out1.txt")).find("ready\n") == std::string::npos) {
                ASSERT_FALSE(game.ended())
                    << "the game ended by itself: " << testsupport::readFile(dir.file("err1.txt"));
                ASSERT_LT(monotonicNow() - started, 120) << "the script never got to its end";
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
            game.killNow();
            ASSERT_TRUE(game.diedOfKill()) << game.status();
        }
        const std::string statePath = data + "pictureData/" + kPicture + ".qm2";
        const std::string thumbnailPath = data + "picture/" + kPicture + ".png";
        auto left = model::PixelMap::deserializeFromFile(statePath);
        ASSERT_TRUE(left) << "no colouring state after the kill";
        EXPECT_GE(left->getColoredPixelCount(), 5);
        engine::Image leftThumbnail;
        ASSERT_EQ(leftThumbnail.initWithImageFile(thumbnailPath), c.thumbnail);
        EXPECT_TRUE(worksListNames(data, kPicture));
        // The reopened game must draw its own.
        fs::remove(thumbnailPath);

        testsupport::writeFile(dir.file("reopen.txt"), "wait 4.5\nkey back\nwait 1\nquit\n");
        Child again({"--headless", "--size", "384x832", "--picture", kPicture, "--script", dir.file("reopen.txt"),
                     "--data", data, "--shots", dir.file("shots")},
                    dir.file("out2.txt"), dir.file("err2.txt"));
        ASSERT_TRUE(again.started());
        const double started = monotonicNow();
        while (!again.ended()) {
            ASSERT_LT(monotonicNow() - started, 120) << "the restarted game did not end";
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        ASSERT_TRUE(WIFEXITED(again.status()) && WEXITSTATUS(again.status()) == 0)
            << testsupport::readFile(dir.file("err2.txt"));
        auto reopened = model::PixelMap::deserializeFromFile(statePath);
        ASSERT_TRUE(reopened);
        EXPECT_EQ(reopened->getColoredPixelCount(), left->getColoredPixelCount());
        for (const auto& [pos, info] : left->getPixelStatusMap()) {
            EXPECT_EQ(reopened->getTintelStatus(pos), info.status) << "cell " << pos.x << "," << pos.y;
        }
        engine::Image thumbnail;
        ASSERT_TRUE(thumbnail.initWithImageFile(thumbnailPath)) << "the reopened picture drew no thumbnail";
        if (c.thumbnail) {
            EXPECT_EQ(imageDifference(thumbnail, leftThumbnail, 2), "");
        }
        EXPECT_TRUE(worksListNames(data, kPicture));
    }
}
