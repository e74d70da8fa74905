/*
 * Writes the data to a temporary file beside the target, syncs it, then renames it over the
 * target, so a reader finds the old content or the new, not a mix. The sync must come before the
 * rename, or a power loss could leave the target name on incomplete data. Failures go through one
 * helper, which also removes the temporary file once it exists.
 */
#include "board/detail/QuietWrite.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace board::detail {
namespace {

// The reason is built before unlink, which may overwrite errno.
bool fail(const std::string& what, const std::string& temp, std::string* why) {
    if (why) {
        *why = what + ": " + std::strerror(errno);
    }
    if (!temp.empty()) {
        ::unlink(temp.c_str());
    }
    return false;
}

}  // namespace

bool writeFileAtomicallyQuiet(const std::string& path, std::string_view data, std::string* why) {
    // One writer per file at a time (the main thread), so a fixed temporary name is enough.
    const std::string temp = path + ".autosave";
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        return fail("cannot create " + temp, "", why);
    }
    for (size_t done = 0; done < data.size();) {
        const ssize_t n = ::write(fd, data.data() + done, data.size() - done);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            ::close(fd);
            return fail("cannot write " + temp, temp, why);
        }
        // write may take fewer bytes than asked: if it takes 4 of 10, the next round sends the
        // remaining 6.
        done += static_cast<size_t>(n);
    }
    if (::fsync(fd) != 0) {
        ::close(fd);
        return fail("cannot sync " + temp, temp, why);
    }
    if (::close(fd) != 0) {
        return fail("cannot close " + temp, temp, why);
    }
    if (::rename(temp.c_str(), path.c_str()) != 0) {
        return fail("cannot replace " + path, temp, why);
    }
    const size_t slash = path.rfind('/');
    // Keeping the slash makes "/a" give the folder "/" rather than an empty name.
    const std::string folder = slash == std::string::npos ? "." : path.substr(0, slash + 1);
    const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // The new file is already in place, so a folder that cannot be opened or synced does not count
    // as a failure.
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return true;
}

}  // namespace board::detail
