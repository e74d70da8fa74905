#pragma once

#include <cstdint>
#include <string>

namespace network {

/// Bounds on what one update package may unpack to; a package past any of them fails as a whole.
struct UnpackLimits {
    std::uint64_t maxTotalBytes = 1ull << 30;  ///< all entries together, bytes as written
    std::uint64_t maxEntryBytes = 256ull << 20;
    std::uint32_t maxEntries = 100000;
};

/// Unpacks an update package (a zip file from the network, so nothing in it is trusted) into a folder, all or
/// nothing. Every entry name is checked before anything is written: an absolute name, a drive letter, a backslash,
/// a ".." or "." part, an empty part, a control character or a symbolic-link entry fails the package. Entries are
/// written into a fresh staging folder beside the destination and moved into the destination only once all of them
/// unpacked and passed their checksums; on any failure the staging folder is removed, so the destination holds the
/// complete package or is left as it was.
class PackageUnpacker {
public:
    explicit PackageUnpacker(UnpackLimits limits = {}) : limits_(limits) {}

    /// Unpacks the zip at zipPath into destFolder (made when missing; a trailing "/" is optional). Entries with the
    /// same top-level name as something in destFolder replace it. Returns false with a message in error.
    bool unpack(const std::string& zipPath, const std::string& destFolder, std::string& error) const;

    /// Whether a zip entry name may be written under a folder.
    static bool isSafeEntryName(const std::string& name);

    std::uint64_t writtenBytes() const { return written_; }
    std::uint32_t fileCount() const { return files_; }

private:
    bool extractAll(const std::string& zipPath, const std::string& staging, std::string& error) const;

    UnpackLimits limits_;
    mutable std::uint64_t written_ = 0;
    mutable std::uint32_t files_ = 0;
};

}  // namespace network
