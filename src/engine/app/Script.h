#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

/// One step of a headless input script. Coordinates are design points (origin bottom-left, y up); times are
/// seconds of virtual time.
struct ScriptCommand {
    enum class Kind {
        Wait,        // seconds (or frames when frames >= 0)
        Tap,         // x y: press and release on the next frame
        Press,       // x y [finger]
        Move,        // x y [finger]
        Release,     // x y [finger]
        Drag,        // x y x2 y2 seconds: press, moves every frame along the line, release
        Pinch,       // x y scale seconds: two fingers about (x, y) spreading by the factor
        KeyBack,     // the back key
        KeyMenu,     // the menu key
        Screenshot,  // file
        Background,  // the app goes to the background
        Foreground,  // and comes back
        Say,         // text: printed to stdout once the frame is done (a marker for whoever watches the run)
        Quit,
        Drop,  // file: the file dropped on the window (the rest of the line, spaces and all)
    };

    Kind kind = Kind::Wait;
    float x = 0, y = 0, x2 = 0, y2 = 0;
    float seconds = 0;
    int frames = -1;
    float scale = 1;
    int finger = 0;
    std::string file;  // the screenshot's file, or the text of say
    int line = 0;      // 1-based line in the script text, for messages
};

/// A parsed script. The text has one command a line; "#" starts a comment; blank lines are skipped:
///
///     wait 1.5            wait 30 frames
///     tap 384 800         press 100 200 [finger]    move 120 220 [finger]    release 120 220 [finger]
///     drag 100 100 300 300 0.5        pinch 384 800 1.5 0.4
///     key back            key menu
///     screenshot shots/gallery.png
///     background          foreground          quit
///     drop /home/me/Pictures/a photo.jpg
///     say the picture is saved
struct Script {
    /// The longest a wait, drag or pinch may take: one hour of virtual time.
    static constexpr float kMaxSeconds = 3600.0f;
    static constexpr int kMaxFrames = 216000;  // kMaxSeconds at 60 frames a second
    /// The largest script file read, bytes.
    static constexpr size_t kMaxBytes = 1 << 20;

    std::vector<ScriptCommand> commands;

    /// Parses the text. On the first bad line returns false and sets error to "line N: what is wrong".
    static bool parse(std::string_view text, Script& out, std::string& error);
    /// Reads and parses the file: a regular file of at most kMaxBytes (read no further than that, so a device or
    /// a growing file cannot make it read forever). False with the reason, naming the file.
    static bool load(const std::string& path, Script& out, std::string& error);
};

}  // namespace engine
