/*
 * Decides frame by frame whether the board's colouring is written now, by comparing its revision
 * with the last saved one and with the one seen a frame earlier. Every due attempt is timed, even
 * if it fails, and only the first of a run of failures is logged.
 */
#include "board/AutoSaver.h"

#include <algorithm>
#include <utility>

#include "board/BoardState.h"
#include "engine/base/Log.h"

namespace board {
namespace {

constexpr const char* kLogTag = "KZUtils";
// A frame longer than this (a stall, the app in the background) does not count as the pace of the next one.
constexpr double kLongestFrame = 0.25;

}  // namespace

// Starting from the current revision keeps the first tick from taking the loaded state for a
// change.
AutoSaver::AutoSaver(BoardState& board, std::string name, std::string listKey)
    : board_(board), name_(std::move(name)), listKey_(std::move(listKey)), seenRevision_(board.getRevision()) {}

bool AutoSaver::hasUnsavedChanges() const {
    return board_.getRevision() != board_.getSavedRevision();
}

bool AutoSaver::tick(double now) {
    const double frame = hasTicked_ ? std::clamp(now - lastTick_, 0.0, kLongestFrame) : 0.0;
    hasTicked_ = true;
    lastTick_ = now;
    const uint64_t revision = board_.getRevision();
    const bool changedThisFrame = revision != seenRevision_;
    seenRevision_ = revision;
    if (!hasUnsavedChanges()) {
        pending_ = false;
        return false;
    }
    if (!pending_) {
        pending_ = true;
        firstUnsaved_ = now;
    }
    if (hasWritten_ && now - lastWrite_ < kInterval) {
        return false;
    }
    // With the oldest change at 10.0 and frames of 0.02, a tick at 11.99 writes even while cells
    // change, because 12.01 is past 12.0.
    const bool dueBeforeNextFrame = now + frame > firstUnsaved_ + kInterval;
    if (changedThisFrame && !dueBeforeNextFrame) {
        return false;
    }
    // Stamped before the attempt, so a failing disk is not tried every frame.
    hasWritten_ = true;
    lastWrite_ = now;
    std::string why;
    if (!board_.autosaveColorState(name_, listKey_, &why)) {
        if (!failing_) {
            failing_ = true;
            engine::logError(kLogTag, "%s: %s", __func__,
                             ("cannot save the colouring of " + name_ + " (" + why +
                              "); the previous file is kept and the save is tried again every 2 s")
                                 .c_str());
        }
        return false;
    }
    if (failing_) {
        failing_ = false;
        engine::logDebug(kLogTag, "%s: %s", __func__, ("the colouring of " + name_ + " is saved again").c_str());
    }
    pending_ = false;
    return true;
}

}  // namespace board
