#pragma once

#include <string>

namespace scenes {

/// What starting a picture again and deleting it do to the player's lists, keys and files; the detail dialog's
/// owner calls these from its callbacks. Main thread.
class PictureActions {
public:
    /// The picture leaves the works and imports lists (its play time, first-completion and advertising keys reset
    /// with it), so that its files are read from the untouched copy again: the next opening starts afresh. Its
    /// done flag and the started and done lists stay. Returns false, doing nothing, for a name that is not a safe
    /// relative path.
    static bool restartPicture(const std::string& name);
    /// restartPicture, the done flag cleared, and the player's own copies removed: the thumbnail and the colouring
    /// state in the writable folder, and for an imported picture (which no list reaches any more) its picture file
    /// and its untouched copy as well. The shipped files are never touched. Returns false, doing nothing, for a
    /// name that is not a safe relative path, and false when a file could not be removed (the lists are updated
    /// all the same: unlisted copies are never read).
    static bool deletePicture(const std::string& name);
};

}  // namespace scenes
