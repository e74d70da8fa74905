#pragma once

#include <cstdint>
#include <string>

namespace board {

class BoardState;

/// Saves an open board's colouring state in the background of play, so that a crash or a kill loses at most the
/// last kInterval seconds of colouring. The view calls tick(now) once per frame, after the frame's touches; the
/// saver sees changes through the board's revision and writes (atomically, through
/// BoardState::autosaveColorState) when
/// - there is something unsaved, and
/// - at least kInterval seconds have passed since its previous write (never more often than that), and
/// - no cell changed in this frame, unless waiting one more frame would leave the oldest unsaved change unsaved for
///   longer than kInterval (continuous colouring must not hold the save off for ever).
/// A failed write keeps the previous file, says so once with an error line, and is tried again every kInterval
/// seconds; a later success says so with a debug line.
class AutoSaver {
public:
    static constexpr double kInterval = 2.0;

    /// The board must outlive the saver.
    AutoSaver(BoardState& board, std::string name, std::string listKey);

    /// One frame at the time now (seconds, any origin, never decreasing). Returns true when it wrote the file.
    bool tick(double now);
    /// Something is changed that is not on disk yet.
    bool hasUnsavedChanges() const;
    /// The last write failed (and was reported).
    bool isFailing() const { return failing_; }

private:
    BoardState& board_;
    std::string name_;
    std::string listKey_;
    uint64_t seenRevision_;
    bool pending_ = false;
    double firstUnsaved_ = 0.0;
    bool hasWritten_ = false;
    double lastWrite_ = 0.0;
    bool hasTicked_ = false;
    double lastTick_ = 0.0;
    bool failing_ = false;
};

}  // namespace board
