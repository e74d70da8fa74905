#pragma once

#include <string>
#include <vector>

#include "engine/base/Log.h"

namespace testsupport {

/// A fresh folder under the system temp folder, removed with everything in it when the object goes.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    /// The folder with a trailing "/".
    const std::string& path() const { return path_; }
    std::string file(const std::string& name) const { return path_ + name; }

private:
    std::string path_;
};

/// Collects log lines while alive (and stops them reaching stderr).
class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    struct Line {
        engine::LogLevel level;
        std::string tag;
        std::string message;
    };
    std::vector<Line> lines() const;
    size_t errorCount() const;
    /// True when some line's message contains the text.
    bool contains(const std::string& text) const;

private:
    engine::LogSink previous_;
};

/// The shared test inputs folder (photos and such), with a trailing "/".
std::string testdataDir();
/// The project's resources folder, with a trailing "/".
std::string resourcesDir();
std::string readFile(const std::string& path);
void writeFile(const std::string& path, const std::string& data);
/// A mono 16-bit PCM WAV file holding a quiet tone of the given length in seconds at `rate` samples a second.
std::string wavFile(double seconds, unsigned rate = 22050);

}  // namespace testsupport
