/*
 * Builds a zip archive with minizip through one handle, which is null whenever no archive is open.
 * Each add call opens an entry through begin(), writes its bytes if it has some, and closes it
 * again before the next one starts. close() writes the central directory, without which readers
 * can't open the archive, so its result decides whether the file is usable.
 */
#include "network/PackageWriter.h"

#include <sys/stat.h>
#include <zip.h>

#include <cstdio>
#include <vector>

namespace network {

PackageWriter::~PackageWriter() {
    close();
}

bool PackageWriter::open(const std::string& zipPath) {
    close();
    zip_ = zipOpen64(zipPath.c_str(), APPEND_STATUS_CREATE);
    return zip_ != nullptr;
}

bool PackageWriter::begin(const std::string& name, bool symlink, bool folder) {
    if (!zip_) {
        return false;
    }
    zip_fileinfo info{};
    unsigned mode = symlink ? (S_IFLNK | 0777) : folder ? (S_IFDIR | 0755) : (S_IFREG | 0644);
    // The zip format keeps the Unix mode in the upper 16 bits: a regular file's 0100644 (0x81A4)
    // is stored as 0x81A40000.
    info.external_fa = static_cast<uLong>(mode) << 16;
    // Host 3 (Unix) in the upper byte tells readers that the attributes above hold a Unix mode,
    // which is what marks a symbolic link.
    constexpr uLong kMadeByUnix = (3u << 8) | 20u;
    return zipOpenNewFileInZip4_64(zip_, name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, folder ? 0 : Z_DEFLATED,
                                   folder ? 0 : Z_DEFAULT_COMPRESSION, 0, -MAX_WBITS, DEF_MEM_LEVEL, Z_DEFAULT_STRATEGY,
                                   nullptr, 0, kMadeByUnix, 0, 1) == ZIP_OK;
}

bool PackageWriter::addEntry(const std::string& name, std::string_view data, bool symlink) {
    if (!begin(name, symlink, false)) {
        return false;
    }
    bool ok = zipWriteInFileInZip(zip_, data.data(), static_cast<unsigned>(data.size())) == ZIP_OK;
    // The close stands left of && so that it runs even after a failed write and no entry stays
    // open.
    return zipCloseFileInZip(zip_) == ZIP_OK && ok;
}

bool PackageWriter::addFile(const std::string& name, const std::string& path) {
    FILE* in = std::fopen(path.c_str(), "rb");
    if (!in) {
        return false;
    }
    if (!begin(name, false, false)) {
        std::fclose(in);
        return false;
    }
    std::vector<char> buffer(64 * 1024);
    bool ok = true;
    size_t got = 0;
    while (ok && (got = std::fread(buffer.data(), 1, buffer.size(), in)) > 0) {
        ok = zipWriteInFileInZip(zip_, buffer.data(), static_cast<unsigned>(got)) == ZIP_OK;
    }
    // fread returns 0 at the end of the file and on a read error alike; only ferror tells a
    // complete copy from a cut one.
    ok = ok && !std::ferror(in);
    std::fclose(in);
    return zipCloseFileInZip(zip_) == ZIP_OK && ok;
}

bool PackageWriter::addFolder(std::string name) {
    if (name.empty() || name.back() != '/') {
        name += '/';
    }
    return begin(name, false, true) && zipCloseFileInZip(zip_) == ZIP_OK;
}

bool PackageWriter::close() {
    if (!zip_) {
        return true;
    }
    bool ok = zipClose(zip_, nullptr) == ZIP_OK;
    zip_ = nullptr;
    return ok;
}

}  // namespace network
