/*
 * Reads input scripts and turns them into lists of commands. load() reads a bounded amount of a
 * file and passes it to parse(), which takes the text line by line, cuts comments, splits the rest
 * into words and fills one ScriptCommand according to the first word. Words are views into the
 * caller's text; only file names and said text are copied out. Parsing stops at the first bad line
 * and leaves the commands before it in the result, so check the return value before using them.
 */
#include "engine/app/Script.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace engine {
namespace {

// Carriage returns count as blanks, so scripts with Windows line ends parse the same. The words
// point into the line and must not outlive its text.
std::vector<std::string_view> splitWords(std::string_view line) {
    std::vector<std::string_view> words;
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == '\r')) {
            ++i;
        }
        size_t start = i;
        while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r') {
            ++i;
        }
        if (i > start) {
            words.push_back(line.substr(start, i - start));
        }
    }
    return words;
}

// strtof needs a terminated string, hence the copy. The whole word must be a number, so "1.5x"
// fails, and so do "inf", "nan" and values too large for a float.
bool toFloat(std::string_view word, float& out) {
    std::string copy(word);
    char* end = nullptr;
    out = std::strtof(copy.c_str(), &end);
    return end && *end == '\0' && !copy.empty() && std::isfinite(out);
}

// from_chars stops at the first character that does not fit, so the end check refuses "3x" and
// "1.5". Overflow is reported through ec.
bool toInt(std::string_view word, int& out) {
    auto [ptr, ec] = std::from_chars(word.data(), word.data() + word.size(), out);
    return ec == std::errc() && ptr == word.data() + word.size();
}

}  // namespace

bool Script::parse(std::string_view text, Script& out, std::string& error) {
    out.commands.clear();
    int lineNo = 0;
    size_t pos = 0;
    // pos may equal the size: that is the empty line after a final newline, or an empty text. The
    // last line sets pos one past the size, which ends the loop.
    while (pos <= text.size()) {
        size_t nl = text.find('\n', pos);
        std::string_view line = text.substr(pos, nl == std::string_view::npos ? std::string_view::npos : nl - pos);
        pos = nl == std::string_view::npos ? text.size() + 1 : nl + 1;
        ++lineNo;
        // The cut comes before any command is looked at, so neither a file name nor said text can
        // contain "#".
        if (size_t hash = line.find('#'); hash != std::string_view::npos) {
            line = line.substr(0, hash);
        }
        auto w = splitWords(line);
        if (w.empty()) {
            continue;
        }
        ScriptCommand c;
        c.line = lineNo;
        // Returns false so that a branch can set the message and leave parse() in one statement.
        auto bad = [&](const char* what) {
            error = "line " + std::to_string(lineNo) + ": " + what;
            return false;
        };
        // Reads n numbers starting at word 1 into the given fields.
        auto numbers = [&](std::initializer_list<float*> fields) {
            // Guards the indexing below. Extra words pass here, so each caller checks the upper
            // limit itself.
            if (w.size() < fields.size() + 1) {
                return false;
            }
            size_t i = 1;
            for (float* f : fields) {
                if (!toFloat(w[i++], *f)) {
                    return false;
                }
            }
            return true;
        };
        // index is the position just after the required words. "tap 10 20" has 3 words and keeps
        // finger 0; "tap 10 20 4" has 4 and reads word 3; anything longer is refused.
        auto optionalFinger = [&](size_t index) {
            if (w.size() == index) {
                return true;
            }
            return w.size() == index + 1 && toInt(w[index], c.finger) && c.finger >= 0 && c.finger < 10;
        };
        const std::string_view verb = w[0];
        if (verb == "wait") {
            c.kind = ScriptCommand::Kind::Wait;
            // Only this form sets frames. In the seconds form it stays -1, which is how the runner
            // tells the two apart.
            if (w.size() == 3 && (w[2] == "frames" || w[2] == "frame")) {
                if (!toInt(w[1], c.frames) || c.frames < 0 || c.frames > kMaxFrames) {
                    return bad("wait needs a frame count of 0 to 216000 (one hour)");
                }
            } else if (w.size() != 2 || !toFloat(w[1], c.seconds) || c.seconds < 0 || c.seconds > kMaxSeconds) {
                return bad("wait needs seconds from 0 to 3600 (or N frames)");
            }
        } else if (verb == "tap" || verb == "press" || verb == "move" || verb == "release") {
            c.kind = verb == "tap"     ? ScriptCommand::Kind::Tap
                     : verb == "press" ? ScriptCommand::Kind::Press
                     : verb == "move"  ? ScriptCommand::Kind::Move
                                       : ScriptCommand::Kind::Release;
            if (!numbers({&c.x, &c.y}) || !optionalFinger(3)) {
                return bad("expected: x y [finger 0-9]");
            }
        } else if (verb == "drag") {
            c.kind = ScriptCommand::Kind::Drag;
            if (w.size() != 6 || !numbers({&c.x, &c.y, &c.x2, &c.y2, &c.seconds}) || c.seconds < 0 ||
                c.seconds > kMaxSeconds) {
                return bad("expected: drag x y x2 y2 seconds (0 to 3600)");
            }
        } else if (verb == "pinch") {
            c.kind = ScriptCommand::Kind::Pinch;
            // The scale multiplies the fingers' distance from the centre, so 0 would put both on
            // one point and a negative value would swap their sides.
            if (w.size() != 5 || !numbers({&c.x, &c.y, &c.scale, &c.seconds}) || c.scale <= 0 || c.seconds < 0 ||
                c.seconds > kMaxSeconds) {
                return bad("expected: pinch x y scale seconds (scale above 0, 0 to 3600 seconds)");
            }
        } else if (verb == "key") {
            if (w.size() == 2 && w[1] == "back") {
                c.kind = ScriptCommand::Kind::KeyBack;
            } else if (w.size() == 2 && w[1] == "menu") {
                c.kind = ScriptCommand::Kind::KeyMenu;
            } else {
                return bad("expected: key back | key menu");
            }
        } else if (verb == "screenshot") {
            c.kind = ScriptCommand::Kind::Screenshot;
            // The name is a single word, so unlike that of drop it cannot hold spaces.
            if (w.size() != 2) {
                return bad("expected: screenshot FILE");
            }
            c.file = std::string(w[1]);
        } else if (verb == "background" || verb == "foreground" || verb == "quit") {
            c.kind = verb == "background"   ? ScriptCommand::Kind::Background
                     : verb == "foreground" ? ScriptCommand::Kind::Foreground
                                            : ScriptCommand::Kind::Quit;
            if (w.size() != 1) {
                return bad("this command takes no arguments");
            }
        } else if (verb == "drop") {
            // A file dropped on the window. Names may hold spaces: the file is the rest of the line.
            c.kind = ScriptCommand::Kind::Drop;
            if (w.size() < 2) {
                return bad("expected: drop FILE");
            }
            // The words are views into line, so pointer differences give offsets in it. For "drop
            // /a b.jpg" start is 5 and end is 13, which keeps the inner space and leaves out
            // blanks at either end.
            const size_t start = static_cast<size_t>(w[1].data() - line.data());
            const size_t end = static_cast<size_t>(w.back().data() + w.back().size() - line.data());
            c.file = std::string(line.substr(start, end - start));
        } else if (verb == "say") {
            c.kind = ScriptCommand::Kind::Say;
            if (w.size() < 2) {
                return bad("expected: say TEXT");
            }
            // Words are joined with one space each, so longer runs of blanks in the text shrink to
            // one.
            for (size_t i = 1; i < w.size(); ++i) {
                c.file += (i > 1 ? " " : "") + std::string(w[i]);
            }
        } else {
            return bad("unknown command");
        }
        out.commands.push_back(std::move(c));
    }
    return true;
}

bool Script::load(const std::string& path, Script& out, std::string& error) {
    std::error_code ec;
    // Opening a folder as a file can succeed on some systems and fail only at the read, so it is
    // ruled out first. With the error code a missing path does not throw but goes on to the open
    // below, which reports it.
    if (std::filesystem::is_directory(path, ec)) {
        error = "the script " + path + " is a folder, not a file";
        return false;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "cannot read the script " + path;
        return false;
    }
    // One byte past the limit tells a script that is too long from one that is exactly kMaxBytes.
    std::string text(kMaxBytes + 1, '\0');
    in.read(text.data(), static_cast<std::streamsize>(text.size()));
    // A file shorter than the buffer sets the end and fail flags, which is the normal case here,
    // so only bad() counts as an error.
    if (in.bad()) {
        error = "cannot read the script " + path;
        return false;
    }
    text.resize(static_cast<size_t>(in.gcount()));
    if (text.size() > kMaxBytes) {
        error = "the script " + path + " is larger than 1 MiB";
        return false;
    }
    if (!parse(text, out, error)) {
        error = path + ": " + error;
        return false;
    }
    return true;
}

}  // namespace engine
