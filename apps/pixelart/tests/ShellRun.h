#pragma once

// What the tests that run the pixelart executable share: starting it with arguments (and extra environment),
// and reading the screenshots it writes at half the design size.

#include <sys/wait.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "engine/base/Geometry.h"
#include "engine/director/Director.h"
#include "engine/platform/Image.h"
#include "support/TestSupport.h"

namespace shelltest {

inline const engine::Size kFrame(384, 831.5f);  // half the design size: quick to draw
inline constexpr const char* kFrameText = "384x832";

struct Pixel {
    int r, g, b;
};

/// The screenshot's pixel under a design point (origin bottom-left, y up).
inline Pixel pixelAt(const engine::Image& image, const engine::Vec2& designPoint) {
    // No-border at half scale: the design maps onto the frame without an offset worth a pixel.
    const auto metrics = engine::ViewMetrics::compute(
        engine::Size(static_cast<float>(image.getWidth()), static_cast<float>(image.getHeight())),
        engine::Size(768, 1663), engine::ResolutionPolicy::NO_BORDER);
    const engine::Vec2 view = metrics.designToView(designPoint);
    const int x = static_cast<int>(view.x), y = static_cast<int>(view.y);
    const uint8_t* p = image.getData() + (static_cast<size_t>(y) * image.getWidth() + x) * image.getBytesPerPixel();
    return {p[0], p[1], p[2]};
}

/// Decodes a screenshot of the kFrame size.
inline bool loadShot(const std::string& path, engine::Image& image) {
    return image.initWithImageFile(path) && image.getWidth() == 384 && image.getHeight() == 832;
}

inline std::string quote(const std::string& s) {
    std::string q = "'";
    for (char c : s) {
        q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    }
    return q + "'";
}

struct ShellRun {
    int code = -1;
    std::string out, err;
};

/// Runs the executable with the arguments and, before them, NAME=VALUE environment entries; its output is kept in
/// the scratch folder's out.txt and err.txt.
inline ShellRun runShell(const std::vector<std::string>& args, const testsupport::TempDir& scratch,
                         const std::vector<std::pair<std::string, std::string>>& env = {}) {
    std::string cmd;
    if (!env.empty()) {
        cmd = "env";
        for (const auto& [name, value] : env) {
            cmd += " " + quote(name + "=" + value);
        }
        cmd += " ";
    }
    cmd += quote(PIXELART_EXE);
    for (const std::string& a : args) {
        cmd += " " + quote(a);
    }
    cmd += " >" + quote(scratch.file("out.txt")) + " 2>" + quote(scratch.file("err.txt")) + " </dev/null";
    const int status = std::system(cmd.c_str());
    ShellRun r;
    r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    r.out = testsupport::readFile(scratch.file("out.txt"));
    r.err = testsupport::readFile(scratch.file("err.txt"));
    return r;
}

}  // namespace shelltest
