#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/platform/FileUtils.h"

namespace kit {

/// Scrambled resource files: the content XOR-ed with a key stream made from a pass phrase, followed by the three-byte
/// trailer 0xAF 'Q' 'M'. The pass phrase, seed, moduli and index rule are build settings (src/kit/CMakeLists.txt)
/// shared with tools/scramble. This hides files from casual eyes only: the settings ship inside every binary, so
/// anyone can unscramble the files. It is no protection and must never hold anything secret.
class ScrambleTable {
public:
    static constexpr std::array<unsigned char, 3> kTrailer = {0xAF, 'Q', 'M'};

    /// Builds the 256-entry table from the pass phrase (repeated as often as needed); an empty phrase gives an
    /// all-zero table (callers refuse it before).
    explicit ScrambleTable(std::string_view passPhrase);
    /// The pass phrase of this build's settings.
    static ScrambleTable fromBuildSettings();

    /// XORs the bytes with the key stream (its own inverse: scrambling and unscrambling are the same step).
    void apply(char* data, size_t size) const;
    /// True when the buffer ends in the trailer.
    static bool hasTrailer(std::string_view data);
    /// Scrambles in place and appends the trailer.
    void scramble(std::string& data) const;
    /// Unscrambles a buffer that ends in the trailer and drops the trailer; other buffers stay as they are.
    /// Returns whether it was scrambled.
    bool unscramble(std::string& data) const;

private:
    std::array<std::uint8_t, 256> table_{};
};

/// The decrypting layer over the engine's file utility. Once enabled, every whole-file read through
/// engine::FileUtils recognises trailer-marked files and unscrambles them before the caller sees the bytes.
/// Enable it at start, before anything keeps a pointer to the engine's file utility. Main thread for enabling;
/// reads may then run on any thread (they touch only the caller's buffer and read the table).
class QMDecryptFileUtils {
public:
    /// The layer (made on first call). It is not yet the engine's file utility: see setDecryptEnabled.
    static QMDecryptFileUtils* getInstance();

    virtual ~QMDecryptFileUtils() = default;
    /// This object as the engine's file utility.
    virtual engine::FileUtils* getFileUtilsInstance() = 0;

    /// With enabled true: builds the table from the pass phrase (false and nothing changes when it is empty) and
    /// installs this object as the engine's file utility (the search paths and writable folder carry over). With
    /// enabled false: puts a plain file utility back (this object goes; getInstance makes a new one).
    bool setDecryptEnabled(bool enabled, const std::string& passPhrase);
    /// Unscrambles the buffer in place when it carries the trailer and shortens it by the trailer.
    void decryptData(std::string& data) const;

protected:
    QMDecryptFileUtils() = default;
    ScrambleTable table_{""};
};

/// The engine file utility with the decrypting whole-file read.
class QMDecryptFileUtilsImpl : public engine::FileUtils, public QMDecryptFileUtils {
public:
    engine::FileUtils* getFileUtilsInstance() override { return this; }
    /// The whole file found for the name, unscrambled when it carries the trailer; "" when it is missing.
    std::string getDataFromFile(const std::string& fileName) { return getStringFromFile(fileName); }

protected:
    bool readFile(const std::string& fullPath, std::string& out) override;
};

}  // namespace kit
