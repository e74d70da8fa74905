#pragma once

#include <string>
#include <string_view>

namespace network {

/// Writes an update package (a zip file). The package tool builds releases with it; tests build good and broken
/// packages with it. Entry names are written exactly as given.
class PackageWriter {
public:
    PackageWriter() = default;
    ~PackageWriter();
    PackageWriter(const PackageWriter&) = delete;
    PackageWriter& operator=(const PackageWriter&) = delete;

    bool open(const std::string& zipPath);
    /// Adds an entry with these bytes. With symlink set the entry is marked as a symbolic link to the bytes.
    bool addEntry(const std::string& name, std::string_view data, bool symlink = false);
    /// Adds an entry streamed from a file on disk.
    bool addFile(const std::string& name, const std::string& path);
    /// Adds a folder entry (the name gets a trailing "/").
    bool addFolder(std::string name);
    bool close();

private:
    bool begin(const std::string& name, bool symlink, bool folder);
    void* zip_ = nullptr;
};

}  // namespace network
