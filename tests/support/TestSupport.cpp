#include "support/TestSupport.h"

#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <sstream>

namespace testsupport {
namespace {

struct SharedLines {
    std::mutex mutex;
    std::vector<LogCapture::Line> lines;
};

std::shared_ptr<SharedLines>& active() {
    static std::shared_ptr<SharedLines> lines;
    return lines;
}

std::string withSlash(std::string p) {
    if (!p.empty() && p.back() != '/') {
        p.push_back('/');
    }
    return p;
}

}  // namespace

TempDir::TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "pixelart-test-XXXXXX").string();
    char* made = ::mkdtemp(pattern.data());
    path_ = withSlash(made ? made : pattern);
}

TempDir::~TempDir() {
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
    engine::setLogSink(std::move(previous_));
    active().reset();
}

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

bool LogCapture::contains(const std::string& text) const {
    for (const auto& line : lines()) {
        if (line.message.find(text) != std::string::npos) {
            return true;
        }
    }
    return false;
}

std::string testdataDir() {
    if (const char* env = std::getenv("PIXELART_TESTDATA"); env && *env) {
        return withSlash(env);
    }
    return withSlash(PIXELART_TESTDATA_DIR);
}

std::string resourcesDir() {
    if (const char* env = std::getenv("PIXELART_RESOURCES"); env && *env) {
        return withSlash(env);
    }
    return withSlash(PIXELART_RESOURCES_DIR);
}

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

void writeFile(const std::string& path, const std::string& data) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << data;
}

namespace {

void put16(std::string& out, uint16_t v) {
    out.push_back(static_cast<char>(v & 0xff));
    out.push_back(static_cast<char>(v >> 8));
}
void put32(std::string& out, uint32_t v) {
    put16(out, static_cast<uint16_t>(v & 0xffff));
    put16(out, static_cast<uint16_t>(v >> 16));
}

}  // namespace

std::string wavFile(double seconds, unsigned rate) {
    const auto samples = static_cast<uint32_t>(seconds * rate);
    std::string out = "RIFF";
    put32(out, 36 + samples * 2);
    out += "WAVEfmt ";
    put32(out, 16);
    put16(out, 1);  // PCM
    put16(out, 1);  // mono
    put32(out, rate);
    put32(out, rate * 2);
    put16(out, 2);
    put16(out, 16);
    out += "data";
    put32(out, samples * 2);
    for (uint32_t i = 0; i < samples; ++i) {
        put16(out, static_cast<uint16_t>(static_cast<int16_t>(1000 * std::sin(i * 0.1))));
    }
    return out;
}

}  // namespace testsupport
