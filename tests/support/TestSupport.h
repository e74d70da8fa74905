#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/base/Log.h"

namespace engine {
class Image;
}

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

/// The repository's test inputs folder (tests/data/, photos under photos/), with a trailing "/".
std::string testdataDir();
/// The project's resources folder, with a trailing "/".
std::string resourcesDir();
std::string readFile(const std::string& path);
/// Writes a w x h photo (PNG or JPEG by the path's extension) with soft gradients and a few hard edges, so the
/// palette reduction has work to do; returns the file's bytes.
std::string writePhoto(const std::string& path, int w, int h);

/// True when the run is a CI run (CI=true): there a piece of the machine that a test needs and cannot find is a
/// failure, since a skip would show a machine without it as green.
bool underCI();
/// What to install for the GL tests, for the message of a missing GL context.
extern const char* const kGLInstallHint;
void writeFile(const std::string& path, const std::string& data);

/// Compares the image with the PNG at `goldenPath` within a per-channel tolerance. With PIXELART_UPDATE_GOLDEN=1 in
/// the environment the golden is (re)written instead. On a mismatch the actual image is saved in the temp folder as
/// `name`.actual.png and the message names it; "" when they match.
std::string compareWithGolden(const engine::Image& image, const std::string& goldenPath, const std::string& name,
                              int tolerance);
/// A mono 16-bit PCM WAV file holding a quiet tone of the given length in seconds at `rate` samples a second.
std::string wavFile(double seconds, unsigned rate = 22050);

}  // namespace testsupport

/// Ends a test (or its fixture's SetUp) that cannot get a GL context: a skip on a developer's machine, a failure
/// under CI. WHY says what was missing; the message adds what to install.
#define TESTSUPPORT_NEED_GL(why)                                                          \
    do {                                                                                  \
        if (::testsupport::underCI()) {                                                   \
            GTEST_FAIL() << (why) << " under CI=true; " << ::testsupport::kGLInstallHint; \
        }                                                                                 \
        GTEST_SKIP() << (why) << "; " << ::testsupport::kGLInstallHint;                   \
    } while (0)
