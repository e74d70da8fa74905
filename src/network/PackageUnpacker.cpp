/*
 * Unpacks a zip in two stages: extractAll writes the entries into a new staging folder inside the
 * destination, and unpack then renames the top-level ones into place. Names, link types, sizes and
 * checksums are checked in the first stage, so a package refused there leaves the existing content
 * as it was. written_ and files_ run across all entries of one package, and unpack must reset them
 * before extractAll measures against the total limit. The first failure ends the work, with its
 * reason in error.
 */
#include "network/PackageUnpacker.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <unzip.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <vector>

#include "engine/platform/FileUtils.h"

namespace network {

namespace {

constexpr size_t kChunk = 8192;
constexpr size_t kMaxNameBytes = 512;

// An empty path stays empty instead of turning into the root folder "/".
std::string withSlash(std::string path) {
    if (!path.empty() && path.back() != '/') {
        path += '/';
    }
    return path;
}

bool makeFolder(const std::string& path) {
    if (::mkdir(path.c_str(), 0755) == 0) {
        return true;
    }
    // errno is tested before lstat runs, since that call may overwrite it. A plain file of the
    // same name makes this fail.
    struct stat st {};
    // lstat: an existing link is not a folder we write through.
    return errno == EEXIST && ::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Creates every folder along the relative path under root (the last part too when it ends in "/").
bool makeFolders(const std::string& root, const std::string& relative) {
    // Each "/" closes one folder name: "a/b/c.txt" creates "a" and then "a/b", and leaves "c.txt"
    // to the caller. root must already end in "/", because the parts are simply appended.
    for (size_t slash = relative.find('/'); slash != std::string::npos; slash = relative.find('/', slash + 1)) {
        if (!makeFolder(root + relative.substr(0, slash))) {
            return false;
        }
    }
    return true;
}

// Collects the names before returning, so that the caller can rename entries without changing the
// folder while it is being read.
std::vector<std::string> folderEntries(const std::string& folder) {
    std::vector<std::string> names;
    if (DIR* dir = ::opendir(folder.c_str())) {
        while (dirent* entry = ::readdir(dir)) {
            std::string name = entry->d_name;
            if (name != "." && name != "..") {
                names.push_back(name);
            }
        }
        ::closedir(dir);
    }
    return names;
}

bool isSymlinkEntry(const unz_file_info64& info) {
    // Unix attributes sit in the high half when the "made by" system is Unix (3) or macOS (19).
    unsigned system = (info.version >> 8) & 0xFF;
    if (system != 3 && system != 19) {
        return false;
    }
    // The upper 16 bits hold the Unix mode. For 0xA1FF0000 they are 0xA1FF, whose file type part
    // 0xA000 is S_IFLNK.
    return ((info.external_fa >> 16) & S_IFMT) == S_IFLNK;
}

}  // namespace

bool PackageUnpacker::isSafeEntryName(const std::string& name) {
    if (name.empty() || name.size() > kMaxNameBytes || name[0] == '/') {
        return false;
    }
    // The cast keeps bytes above 0x7F, as in UTF-8 names, from counting as negative and so as
    // control characters where char is signed.
    for (char c : name) {
        // A backslash may be a separator to some tools and ":" makes a drive letter; neither belongs in a package.
        if (c == '\\' || c == ':' || static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
            return false;
        }
    }
    size_t start = 0;
    // "a//b" fails on its empty part and "a/../b" on "..". One trailing "/" is accepted: for
    // "a/b/" start equals the length after "b" and the loop ends, which lets folder entries
    // through.
    while (start < name.size()) {
        size_t end = name.find('/', start);
        if (end == std::string::npos) {
            end = name.size();
        }
        std::string part = name.substr(start, end - start);
        if (part.empty() || part == "." || part == "..") {
            return false;
        }
        start = end + 1;
    }
    return true;
}

// Needs staging to exist and to end in "/". On failure the files written so far stay there, and
// unpack removes them.
bool PackageUnpacker::extractAll(const std::string& zipPath, const std::string& staging, std::string& error) const {
    unzFile zip = unzOpen64(zipPath.c_str());
    if (!zip) {
        error = "not a zip file";
        return false;
    }
    // Closes the archive on every way out of the function, including the early returns inside the
    // loop.
    struct Closer {
        unzFile zip;
        ~Closer() { unzClose(zip); }
    } closer{zip};

    unz_global_info64 global{};
    if (unzGetGlobalInfo64(zip, &global) != UNZ_OK) {
        error = "cannot read the zip directory";
        return false;
    }
    if (global.number_entry > limits_.maxEntries) {
        error = "too many entries (" + std::to_string(global.number_entry) + ")";
        return false;
    }
    if (global.number_entry == 0) {
        error = "the package is empty";
        return false;
    }
    std::vector<char> buffer(kChunk);
    for (ZPOS64_T index = 0; index < global.number_entry; ++index) {
        // Opening the archive already selects the first entry, so moving on starts with the
        // second.
        if (index > 0) {
            int moved = unzGoToNextFile(zip);
            if (moved != UNZ_OK) {
                error = "cannot move to entry " + std::to_string(index);
                return false;
            }
        }
        unz_file_info64 info{};
        // The extra byte leaves room for the terminator of a name of exactly 512 bytes. Longer
        // names arrive cut, which is why the stored length is checked before the text is used.
        char nameBytes[kMaxNameBytes + 1] = {0};
        if (unzGetCurrentFileInfo64(zip, &info, nameBytes, sizeof nameBytes, nullptr, 0, nullptr, 0) != UNZ_OK) {
            error = "cannot read entry " + std::to_string(index);
            return false;
        }
        if (info.size_filename > kMaxNameBytes) {
            error = "entry " + std::to_string(index) + " has a name longer than 512 bytes";
            return false;
        }
        // A NUL inside the stored name would cut it short here, so compare the lengths.
        std::string name(nameBytes, std::strlen(nameBytes));
        if (name.size() != info.size_filename || !isSafeEntryName(name)) {
            error = "entry \"" + name + "\" would leave the package's folder";
            return false;
        }
        if (isSymlinkEntry(info)) {
            error = "entry \"" + name + "\" is a symbolic link";
            return false;
        }
        // Folder entries have no data to write and are not counted in files_.
        if (name.back() == '/') {
            if (!makeFolders(staging, name)) {
                error = "cannot create folder " + name;
                return false;
            }
            continue;
        }
        if (!makeFolders(staging, name)) {
            error = "cannot create the folders of " + name;
            return false;
        }
        if (unzOpenCurrentFile(zip) != UNZ_OK) {
            error = "cannot open entry \"" + name + "\"";
            return false;
        }
        std::string path = staging + name;
        // O_EXCL | O_NOFOLLOW: a repeated name or anything already there fails instead of being written through.
        int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
        if (fd < 0) {
            unzCloseCurrentFile(zip);
            error = "cannot create " + name + ": " + std::strerror(errno);
            return false;
        }
        std::uint64_t entryBytes = 0;
        bool ok = true;
        for (;;) {
            int got = unzReadCurrentFile(zip, buffer.data(), static_cast<unsigned>(buffer.size()));
            if (got < 0) {
                error = "entry \"" + name + "\" is damaged";
                ok = false;
                break;
            }
            if (got == 0) {
                break;
            }
            // Counts the bytes that really come out, not the sizes the archive declares, and tests
            // them before writing. With an entry limit of 10000, the first 8192 bytes are written;
            // a second full chunk makes 16384 and stops the entry.
            entryBytes += static_cast<std::uint64_t>(got);
            written_ += static_cast<std::uint64_t>(got);
            if (entryBytes > limits_.maxEntryBytes || written_ > limits_.maxTotalBytes) {
                error = "entry \"" + name + "\" expands past the package size limit";
                ok = false;
                break;
            }
            // A short write counts as a failure too, so a full disk cannot leave a cut file that
            // passes as complete.
            if (::write(fd, buffer.data(), static_cast<size_t>(got)) != got) {
                error = "cannot write " + name + ": " + std::strerror(errno);
                ok = false;
                break;
            }
        }
        // close stands first in the expression so that the descriptor is released even when ok is
        // already false.
        ok = (::close(fd) == 0) && ok;
        // Closing checks the entry's CRC once it was read to its end.
        int closed = unzCloseCurrentFile(zip);
        // After an early stop the entry was not read to its end, so the closing result is ignored
        // and the first error text is kept.
        if (ok && closed != UNZ_OK) {
            error = "entry \"" + name + "\" fails its checksum";
            ok = false;
        }
        if (!ok) {
            // A failed close sets no text of its own, so it gets one here.
            if (error.empty()) {
                error = "cannot write " + name;
            }
            return false;
        }
        ++files_;
    }
    return true;
}

bool PackageUnpacker::unpack(const std::string& zipPath, const std::string& destFolder, std::string& error) const {
    written_ = 0;
    files_ = 0;
    std::string dest = withSlash(destFolder);
    if (!engine::FileUtils::createDirectory(dest)) {
        error = "cannot create " + dest;
        return false;
    }
    static std::atomic<unsigned> counter{0};
    // The process id separates running processes and the atomic counter separates calls within
    // one. Staging lies inside dest so that the later renames stay within one file system, which
    // rename requires.
    std::string staging = dest + ".unpack-" + std::to_string(::getpid()) + "-" + std::to_string(counter++) + "/";
    // An earlier process with the same id may have left a folder of this name, and the mkdir below
    // accepts only a new one.
    engine::FileUtils::removeDirectory(staging);
    if (::mkdir(staging.c_str(), 0755) != 0) {
        error = "cannot create " + staging;
        return false;
    }
    if (!extractAll(zipPath, staging, error)) {
        engine::FileUtils::removeDirectory(staging);
        return false;
    }
    // Everything is there: move the top-level entries into place.
    for (const std::string& name : folderEntries(staging)) {
        std::string target = dest + name;
        struct stat st {};
        // rename cannot replace a folder that has content, so the old entry goes first. A
        // top-level folder is therefore replaced, not merged: files in an old "img" that the
        // package lacks are gone afterwards. lstat makes an existing link be removed itself,
        // without following it.
        if (::lstat(target.c_str(), &st) == 0) {
            if (S_ISDIR(st.st_mode)) {
                engine::FileUtils::removeDirectory(target);
            } else {
                ::unlink(target.c_str());
            }
        }
        // A failure here ends the loop without rolling back: entries already moved stay in place,
        // and the rest are deleted with the staging folder.
        if (::rename((staging + name).c_str(), target.c_str()) != 0) {
            error = "cannot move " + name + " into place: " + std::strerror(errno);
            engine::FileUtils::removeDirectory(staging);
            return false;
        }
    }
    engine::FileUtils::removeDirectory(staging);
    return true;
}

}  // namespace network
