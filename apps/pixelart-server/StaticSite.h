#pragma once

#include <string>

/// A folder served as static files beside the API, so that a browser page and the requests it makes share one
/// origin. Only regular files that really lie inside the folder are served: a path with "." or ".." parts, an
/// empty part (an absolute path after the leading "/"), a hidden name, a backslash or a NUL is refused, and so is
/// a link that leads out of the folder.
class StaticSite {
public:
    /// False when the folder does not exist (the server then refuses to start).
    bool open(const std::string& folder);
    bool isOpen() const { return !root_.empty(); }

    /// The file a decoded request path ("/", "/pixelart.wasm", "/a/b.png") names, or "" when there is none or it
    /// is refused. A path ending in "/" names the index.html of that folder.
    std::string resolve(const std::string& requestPath) const;

    /// The Content-Type for a file name, by its extension (lower or upper case); application/octet-stream when the
    /// extension is not known.
    static const char* contentType(const std::string& fileName);

private:
    std::string root_;  // the real path of the folder, with a trailing "/"
};
