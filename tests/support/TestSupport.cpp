/*
 * Helpers shared by the tests: temporary folders, captured log lines, resource paths, file access,
 * generated photo and sound files, and comparison with golden images. Folder paths are given a
 * closing slash, so names can be appended directly. LogCapture swaps the engine's log sink for one
 * that collects lines and puts the former sink back when destroyed. Image comparison answers with
 * a text that is empty on success and otherwise says what differs and where the actual image was
 * written.
 */
#include "support/TestSupport.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <sstream>

#include "engine/platform/Image.h"

namespace testsupport {
namespace {

// Held through shared pointers by the sink and by active(), so a sink that is still running keeps
// the lines alive after the capture has gone. The mutex covers logging from several threads.
struct SharedLines {
    std::mutex mutex;
    std::vector<LogCapture::Line> lines;
};

// One slot for the process, returned by reference so that LogCapture can fill and clear it.
std::shared_ptr<SharedLines>& active() {
    static std::shared_ptr<SharedLines> lines;
    return lines;
}

std::string withSlash(std::string p) {
    // An empty path stays empty; a slash added to it would point to the root folder.
    if (!p.empty() && p.back() != '/') {
        p.push_back('/');
    }
    return p;
}

}  // namespace

TempDir::TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "pixelart-test-XXXXXX").string();
    // mkdtemp replaces the X's in the buffer itself and creates the folder, so the string must be
    // writable.
    char* made = ::mkdtemp(pattern.data());
    path_ = withSlash(made ? made : pattern);
}

TempDir::~TempDir() {
    // With an error code remove_all reports failures there instead of throwing out of the
    // destructor.
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
}

LogCapture::LogCapture() {
    auto lines = std::make_shared<SharedLines>();
    active() = lines;
    previous_ = engine::setLogSink([lines](engine::LogLevel level, const std::string& tag, const std::string& msg) {
        std::lock_guard<std::mutex> lock(lines->mutex);
        lines->lines.push_back({level, tag, msg});
    });
}

LogCapture::~LogCapture() {
    // The former sink returns first, so new messages no longer go to the lines released next.
    engine::setLogSink(std::move(previous_));
    active().reset();
}

// Returns a copy made under the lock, so callers can loop over it while logging goes on.
std::vector<LogCapture::Line> LogCapture::lines() const {
    auto lines = active();
    if (!lines) {
        return {};
    }
    std::lock_guard<std::mutex> lock(lines->mutex);
    return lines->lines;
}

size_t LogCapture::errorCount() const {
    size_t n = 0;
    for (const auto& line : lines()) {
        n += line.level == engine::LogLevel::Error ? 1 : 0;
    }
    return n;
}

// Searches the message text, not the tag.
bool LogCapture::contains(const std::string& text) const {
    for (const auto& line : lines()) {
        if (line.message.find(text) != std::string::npos) {
            return true;
        }
    }
    return false;
}

std::string testdataDir() {
    // A variable that is set but empty counts as unset, and the path compiled in is used.
    if (const char* env = std::getenv("PIXELART_TESTDATA"); env && *env) {
        return withSlash(env);
    }
    return withSlash(PIXELART_TESTDATA_DIR);
}

bool underCI() {
    const char* ci = std::getenv("CI");
    // Only the exact text "true" counts; "1" does not.
    return ci != nullptr && std::string(ci) == "true";
}

const char* const kGLInstallHint =
    "the GL tests need Mesa's EGL and GL ES drivers: apt-get install libegl-mesa0 libgles2 libgl1-mesa-dri "
    "(bash scripts/setup.sh installs them)";

std::string resourcesDir() {
    if (const char* env = std::getenv("PIXELART_RESOURCES"); env && *env) {
        return withSlash(env);
    }
    return withSlash(PIXELART_RESOURCES_DIR);
}

// An unreadable file gives an empty string, the same as an empty file.
std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Replaces the former content. The folder must exist, as ofstream does not create it.
void writeFile(const std::string& path, const std::string& data) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << data;
}

// Writes a picture whose content follows from its size: red rises to the right, green with the
// rows, and blue switches between 30 and 220 in blocks of 97 x 61 pixels. Returns the encoded
// file's bytes.
std::string writePhoto(const std::string& path, int w, int h) {
    std::vector<uint8_t> pixels(static_cast<size_t>(w) * h * 3);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            uint8_t* p = &pixels[(static_cast<size_t>(y) * w + x) * 3];
            p[0] = static_cast<uint8_t>(x * 255 / w);
            p[1] = static_cast<uint8_t>(y * 255 / h);
            p[2] = static_cast<uint8_t>(((x / 97) + (y / 61)) % 2 ? 220 : 30);
        }
    }
    engine::Image image;
    EXPECT_TRUE(image.initWithRawData(w, h, engine::Image::PixelFormat::RGB888, std::move(pixels)));
    EXPECT_TRUE(image.saveToFile(path));
    return readFile(path);
}

// In update mode the image becomes the new golden and nothing is compared. Otherwise the check
// stops at the first pixel beyond the tolerance.
std::string compareWithGolden(const engine::Image& image, const std::string& goldenPath, const std::string& name,
                              int tolerance) {
    namespace fs = std::filesystem;
    const char* update = std::getenv("PIXELART_UPDATE_GOLDEN");
    if (update != nullptr && std::string(update) == "1") {
        fs::create_directories(fs::path(goldenPath).parent_path());
        return image.saveToFile(goldenPath) ? "" : "cannot write " + goldenPath;
    }
    engine::Image golden;
    if (!golden.initWithImageFile(goldenPath)) {
        return "golden " + goldenPath + " unreadable; make it with PIXELART_UPDATE_GOLDEN=1 and look at it";
    }
    const std::string actual = (fs::temp_directory_path() / (name + ".actual.png")).string();
    if (golden.getWidth() != image.getWidth() || golden.getHeight() != image.getHeight()) {
        image.saveToFile(actual);
        return name + ": size differs from the golden; actual in " + actual;
    }
    const int bpp = image.getBytesPerPixel(), gbpp = golden.getBytesPerPixel();
    for (int y = 0; y < image.getHeight(); ++y) {
        for (int x = 0; x < image.getWidth(); ++x) {
            const size_t i = static_cast<size_t>(y) * image.getWidth() + x;
            const uint8_t* a = image.getData() + i * bpp;
            const uint8_t* g = golden.getData() + i * gbpp;
            int d = 0;
            for (int c = 0; c < 4; ++c) {
                // A missing channel counts as 255, so an RGB image can match an RGBA one that is
                // fully opaque.
                const int av = c < bpp ? a[c] : 255, gv = c < gbpp ? g[c] : 255;
                // The largest single channel difference counts, not the sum: 3, 3 and 3 pass with
                // a tolerance of 3.
                d = std::max(d, std::abs(av - gv));
            }
            if (d > tolerance) {
                image.saveToFile(actual);
                return name + ": channel difference " + std::to_string(d) + " at (" + std::to_string(x) + "," +
                       std::to_string(y) + "); actual in " + actual;
            }
        }
    }
    return "";
}

namespace {
// Low byte first, as WAV files need, whatever the machine's own order: 0x1234 becomes 34 12.
void put16(std::string& out, uint16_t v) {
    out.push_back(static_cast<char>(v & 0xff));
    out.push_back(static_cast<char>(v >> 8));
}
void put32(std::string& out, uint32_t v) {
    put16(out, static_cast<uint16_t>(v & 0xffff));
    put16(out, static_cast<uint16_t>(v >> 16));
}
}  // namespace

// Half a second at a rate of 8000 gives 4000 samples, so 8000 data bytes after a 44-byte header.
std::string wavFile(double seconds, unsigned rate) {
    const auto samples = static_cast<uint32_t>(seconds * rate);
    std::string out = "RIFF";
    // Counts what follows this field: the 36 remaining header bytes and two bytes per sample.
    put32(out, 36 + samples * 2);
    out += "WAVEfmt ";
    put32(out, 16);
    put16(out, 1);  // PCM
    put16(out, 1);  // mono
    put32(out, rate);
    // Bytes per second, followed by bytes per sample frame and bits per sample.
    put32(out, rate * 2);
    put16(out, 2);
    put16(out, 16);
    out += "data";
    put32(out, samples * 2);
    for (uint32_t i = 0; i < samples; ++i) {
        // Going through int16_t keeps negative samples in two's complement: -1000 becomes 0xFC18,
        // written as 18 FC.
        put16(out, static_cast<uint16_t>(static_cast<int16_t>(1000 * std::sin(i * 0.1))));
    }
    return out;
}

}  // namespace testsupport
