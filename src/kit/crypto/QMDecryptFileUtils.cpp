/*
 * Scrambles and unscrambles buffers with a table-driven XOR, and puts a reading layer in place of
 * the engine's file utility. The layer waits in gPending until setDecryptEnabled moves it to the
 * engine; from then on gInstalled merely points at it. File reads then pass through readFile,
 * which lets the engine load the bytes and hands them to decryptData.
 */
#include "kit/crypto/QMDecryptFileUtils.h"

#include <memory>

#include "engine/base/Log.h"
#include "kit/crypto/ScrambleSettings.h"

namespace kit {

static_assert(build::kScrambleTableModulus >= 2 && build::kScrambleTableModulus <= 256);
// A modulus of at most 256 lets the key computed in apply fit a byte unchanged; at least 2 rules
// out division by zero.
static_assert(build::kScrambleKeyModulus >= 2 && build::kScrambleKeyModulus <= 256);

ScrambleTable::ScrambleTable(std::string_view passPhrase) {
    if (passPhrase.empty()) {
        return;
    }
    long long sum = build::kScrambleSeed;
    for (size_t k = 0; k < table_.size(); ++k) {
        // The sum runs on across entries: for the phrase "ab" the seed grows by 97, then 195, then
        // 292. The signed cast gives the same table where plain char is unsigned.
        sum += static_cast<signed char>(passPhrase[k % passPhrase.size()]);
        // A signed remainder, kept as its byte.
        table_[k] = static_cast<std::uint8_t>(static_cast<int>(sum % build::kScrambleTableModulus));
    }
}

ScrambleTable ScrambleTable::fromBuildSettings() {
    return ScrambleTable(build::kScramblePassPhrase);
}

void ScrambleTable::apply(char* data, size_t size) const {
    for (size_t i = 0; i < size; ++i) {
        // The mask keeps the index within the 256 entries. Keys depend on the position i, so the
        // buffer must begin at the start of the content.
        size_t index = (i * build::kScrambleIndexFactor + build::kScrambleIndexOffset) & 0xFF;
        auto key = static_cast<unsigned char>((i + table_[index]) % build::kScrambleKeyModulus);
        data[i] = static_cast<char>(static_cast<unsigned char>(data[i]) ^ key);
    }
}

bool ScrambleTable::hasTrailer(std::string_view data) {
    if (data.size() < kTrailer.size()) {
        return false;
    }
    const char* tail = data.data() + data.size() - kTrailer.size();
    for (size_t i = 0; i < kTrailer.size(); ++i) {
        // Without the cast, 0xAF would read as -81 where char is signed and would not equal 175.
        if (static_cast<unsigned char>(tail[i]) != kTrailer[i]) {
            return false;
        }
    }
    return true;
}

void ScrambleTable::scramble(std::string& data) const {
    apply(data.data(), data.size());
    data.append(reinterpret_cast<const char*>(kTrailer.data()), kTrailer.size());
}

bool ScrambleTable::unscramble(std::string& data) const {
    if (!hasTrailer(data)) {
        return false;
    }
    // The trailer was appended unscrambled, so it is cut off before the XOR: 10 bytes become 7.
    data.resize(data.size() - kTrailer.size());
    apply(data.data(), data.size());
    return true;
}

namespace {
// The layer while it is not the engine's file utility; once installed the engine owns it and `gInstalled` points
// at it.
std::unique_ptr<QMDecryptFileUtilsImpl> gPending;
QMDecryptFileUtilsImpl* gInstalled = nullptr;
}  // namespace

QMDecryptFileUtils* QMDecryptFileUtils::getInstance() {
    // Compares addresses without following gInstalled, whose object may be gone once the engine
    // uses another utility.
    if (gInstalled && engine::FileUtils::getInstance() == gInstalled) {
        return gInstalled;
    }
    gInstalled = nullptr;  // someone replaced it since
    if (!gPending) {
        gPending = std::make_unique<QMDecryptFileUtilsImpl>();
    }
    return gPending.get();
}

bool QMDecryptFileUtils::setDecryptEnabled(bool enabled, const std::string& passPhrase) {
    if (!enabled) {
        if (gInstalled && engine::FileUtils::getInstance() == gInstalled) {
            engine::FileUtils::setInstance(nullptr);
        }
        gInstalled = nullptr;
        // From here on this object may have been destroyed, so no member is touched.
        gPending.reset();
        return true;
    }
    if (passPhrase.empty()) {
        engine::logError("QMDecryptFileUtils", "setDecryptEnabled: the pass phrase is empty; reads stay plain");
        return false;
    }
    table_ = ScrambleTable(passPhrase);
    // An already installed layer skips this step and just carries on with the new table.
    if (this == gPending.get()) {
        gInstalled = gPending.get();
        engine::FileUtils::setInstance(std::move(gPending));
    }
    return true;
}

void QMDecryptFileUtils::decryptData(std::string& data) const {
    table_.unscramble(data);
}

bool QMDecryptFileUtilsImpl::readFile(const std::string& fullPath, std::string& out) {
    // The qualified call runs the engine's own read; an unqualified one would call this override
    // again.
    if (!FileUtils::readFile(fullPath, out)) {
        return false;
    }
    decryptData(out);
    return true;
}

}  // namespace kit
