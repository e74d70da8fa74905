// Colouring-state reader: never crashes, keeps the coloured count right, writes back stably, and upgrades old
// versions against a shipped file. The input is "old text" NUL "shipped text"; the shipped text is what the
// shipped file reads as.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "engine/base/Log.h"
#include "engine/platform/FileUtils.h"
#include "model/PixelMap.h"

namespace {

std::string g_shipped;

// Hands out the fuzzed shipped text for every file read, so the upgrade runs without writing files per input.
class FuzzFileUtils : public engine::FileUtils {
protected:
    bool readFile(const std::string&, std::string& out) override {
        out = g_shipped;
        return true;
    }
};

void check(const model::PixelMap& map) {
    int32_t colored = 0;
    for (const auto& [pos, info] : map.getPixelStatusMap()) {
        colored += info.status == info.number ? 1 : 0;
        if (map.getPixelInfo(pos) != info) {
            std::abort();
        }
    }
    if (colored != map.getColoredPixelCount()) {
        std::abort();
    }
    if (map.getPixelCount() == 0) {
        return;  // written as the header alone, which the reader refuses as too short
    }
    const std::string text = model::PixelMap::serialize(map);
    const auto again = model::PixelMap::deserialize(text, "pictureData/Import/pic_1.qm2");
    if (!again || model::PixelMap::serialize(*again) != text ||
        again->getColoredPixelCount() != map.getColoredPixelCount()) {
        std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    engine::setLogSink([](engine::LogLevel, const std::string&, const std::string&) {});
    // The shipped file must exist for the name to resolve; its content comes from the input.
    char dir[] = "/tmp/qm2-fuzz-XXXXXX";
    if (::mkdtemp(dir) == nullptr) {
        std::abort();
    }
    const std::string root = std::string(dir) + "/";
    engine::FileUtils::createDirectory(root + "game/pictureData/Fashion");
    engine::FileUtils::writeFileAtomically(root + "game/pictureData/Fashion/pic_01.qm2", "ver7\n1\n1");
    engine::FileUtils::setInstance(std::make_unique<FuzzFileUtils>());
    engine::FileUtils::getInstance()->setResourceRoot(root);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const size_t nul = input.find('\0');
    // Exact-size copies, so ASan catches any read past either text.
    const std::string old(input.substr(0, nul));
    g_shipped = nul == std::string_view::npos ? std::string() : std::string(input.substr(nul + 1));

    const std::string_view oldText(old.data(), old.size());
    if (auto map = model::PixelMap::deserialize(oldText, "pictureData/Import/pic_1.qm2")) {
        check(*map);
    }
    if (auto map = model::PixelMap::deserialize(oldText, "/writable/pictureData/Fashion/pic_01.qm2")) {
        check(*map);
        map->setOneColorComplete(1);
        map->setTintelStatus({0, 0}, 2);
        map->clearAllColorStatus();
        check(*map);
    }
    return 0;
}
