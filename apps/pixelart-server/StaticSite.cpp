/*
 * Maps request paths to files under one folder and names their content type. open stores the
 * folder's real path in root_, and until it succeeds resolve answers "" to everything. resolve
 * first checks the path as text, then asks the file system where the file really lies and compares
 * that with root_.
 */
#include "StaticSite.h"

#include <sys/stat.h>

#include <cctype>
#include <climits>
#include <cstdlib>

namespace {

std::string realPath(const std::string& path) {
    char buffer[PATH_MAX];
    // Links and relative parts are resolved by the system. A path that does not exist gives an
    // empty string, which both callers treat as a refusal.
    return ::realpath(path.c_str(), buffer) ? std::string(buffer) : std::string();
}

bool isRegularFile(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool isDirectory(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Every part between slashes must be a plain name: nothing empty, nothing starting with a dot, no backslash and no
// control character (a NUL would cut the name short for the file system).
bool plainParts(const std::string& relative) {
    size_t start = 0;
    // The "<=" gives a trailing slash one more round: for "a/" start reaches 2, the size, and the
    // empty last part is refused. For "a" start also becomes 2, past the size of 1, and the loop
    // ends.
    while (start <= relative.size()) {
        size_t end = relative.find('/', start);
        if (end == std::string::npos) {
            end = relative.size();
        }
        const std::string part = relative.substr(start, end - start);
        if (part.empty() || part[0] == '.' || part.size() > 255) {
            return false;
        }
        for (char c : part) {
            // Without the cast, UTF-8 bytes from 0x80 up would be negative where char is signed
            // and be refused as control characters.
            if (c == '\\' || static_cast<unsigned char>(c) < 0x20 || c == 0x7f) {
                return false;
            }
        }
        start = end + 1;
    }
    return true;
}

}  // namespace

bool StaticSite::open(const std::string& folder) {
    const std::string real = realPath(folder);
    if (real.empty() || !isDirectory(real)) {
        // A failed open also drops a folder opened earlier, so isOpen turns false.
        root_.clear();
        return false;
    }
    // The closing slash makes the prefix test in resolve stop at a folder boundary: "/srv/site/"
    // does not match "/srv/site-old/a". The root "/" already has it.
    root_ = real.back() == '/' ? real : real + "/";
    return true;
}

std::string StaticSite::resolve(const std::string& requestPath) const {
    if (root_.empty() || requestPath.empty() || requestPath[0] != '/' || requestPath.size() > 2048) {
        return "";
    }
    std::string relative = requestPath.substr(1);
    // "/" becomes "index.html" and "/docs/" becomes "docs/index.html". "/docs" is left as it is,
    // and if it is a folder the regular file test refuses it.
    if (relative.empty() || relative.back() == '/') {
        relative += "index.html";
    }
    if (!plainParts(relative)) {
        return "";
    }
    // The parts are plain, but a link inside the folder may still point anywhere: what counts is where the file
    // really is.
    const std::string real = realPath(root_ + relative);
    // The size test comes first and also catches the empty string of a missing file.
    if (real.size() <= root_.size() || real.compare(0, root_.size(), root_) != 0 || !isRegularFile(real)) {
        return "";
    }
    return real;
}

const char* StaticSite::contentType(const std::string& fileName) {
    static const struct {
        const char* extension;
        const char* type;
    } kTypes[] = {
        {"html", "text/html; charset=utf-8"},
        {"htm", "text/html; charset=utf-8"},
        {"js", "text/javascript; charset=utf-8"},
        {"mjs", "text/javascript; charset=utf-8"},
        // Browsers compile WebAssembly while it downloads only when it comes with its own type.
        {"wasm", "application/wasm"},
        {"data", "application/octet-stream"},
        {"json", "application/json"},
        {"css", "text/css; charset=utf-8"},
        {"txt", "text/plain; charset=utf-8"},
        {"xml", "application/xml"},
        {"png", "image/png"},
        {"jpg", "image/jpeg"},
        {"jpeg", "image/jpeg"},
        {"webp", "image/webp"},
        {"gif", "image/gif"},
        {"svg", "image/svg+xml"},
        {"ico", "image/x-icon"},
        {"ttf", "font/ttf"},
        {"otf", "font/otf"},
        {"woff2", "font/woff2"},
        {"mp3", "audio/mpeg"},
        {"ogg", "audio/ogg"},
        {"wav", "audio/wav"},
        {"zip", "application/zip"},
    };
    const size_t slash = fileName.find_last_of('/');
    const size_t dot = fileName.find_last_of('.');
    // A dot before the last slash belongs to a folder name: "v1.2/readme" has no extension.
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) {
        return "application/octet-stream";
    }
    std::string extension = fileName.substr(dot + 1);
    for (char& c : extension) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    for (const auto& entry : kTypes) {
        if (extension == entry.extension) {
            return entry.type;
        }
    }
    return "application/octet-stream";
}
