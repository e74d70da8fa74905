#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

/// One file of FileUtils::writeFilesTogether: where it goes and its whole content.
struct FileToWrite {
    std::string path;
    std::string_view data;
};

/// How FileUtils::writeFilesTogether writes.
struct WriteOptions {
    /// Sync every file and the folders before reporting success. Tools whose output can be made again may skip it;
    /// the renames still never leave a damaged file under a final name.
    bool sync = true;
    /// Log a failure as an error line. Off for callers that retry and report a lasting failure once themselves
    /// (the board's autosave); the reason still comes back through `error`.
    bool logFailure = true;
};

/// File access for the whole engine and game: search paths, the writable folder and whole-file I/O.
/// Names are resolved like this: an absolute name is used as it is; a relative name is tried under each
/// search path in order (a path added at the front wins), then under the resource root, then as given.
class FileUtils {
public:
    /// The process-wide instance (created on first use).
    static FileUtils* getInstance();
    /// Installs a replacement instance (for example a decrypting reader); keeps the current paths. Null restores a
    /// plain instance.
    static void setInstance(std::unique_ptr<FileUtils> instance);

    FileUtils();
    virtual ~FileUtils();

    // --- search paths ---------------------------------------------------------------------------------------
    /// Sets the search paths (each gets a trailing "/"); relative entries are taken under the resource root.
    void setSearchPaths(const std::vector<std::string>& paths);
    /// Adds one search path at the end, or at the front when front is true. A path already present is not added
    /// twice; with front true it moves to the front.
    void addSearchPath(const std::string& path, bool front = false);
    /// A copy: worker threads (preloading) resolve names while the main thread may add a path (a content update).
    std::vector<std::string> getSearchPaths() const;
    /// The folder the shipped resources live in, with a trailing "/"; empty until the app sets it (the app host
    /// finds it, see engine/app/AppRunner.h).
    std::string getResourceRoot() const;
    void setResourceRoot(const std::string& root);

    /// Full path of an existing file or folder for the name, or "" when it is found nowhere.
    std::string fullPathForFilename(const std::string& name) const;
    static bool isAbsolutePath(std::string_view path) { return !path.empty() && path[0] == '/'; }

    // --- writable folder -------------------------------------------------------------------------------------
    /// The player's folder with a trailing "/": set explicitly, else $XDG_DATA_HOME/NAME/ (when that is an
    /// absolute path), else ~/.local/share/NAME/, NAME being the application's name. Created on first request.
    std::string getWritablePath();
    /// The folder name the default writable folder takes ("app" until the app names itself).
    void setApplicationName(const std::string& name) { applicationName_ = name; }
    const std::string& getApplicationName() const { return applicationName_; }
    /// Overrides the writable folder for this run (tests use a temporary folder).
    void setWritablePath(const std::string& path);

    // --- whole-file reading ----------------------------------------------------------------------------------
    /// Largest file a whole-file read accepts, in bytes.
    static constexpr unsigned long long kMaxReadBytes = 1ull << 30;
    /// Reads the whole file found for the name. Returns false when it is missing, unreadable or larger than
    /// kMaxReadBytes (with an error line).
    bool getContents(const std::string& name, std::string& out);
    /// The file's bytes, or an empty string when it is missing.
    std::string getStringFromFile(const std::string& name);

    // --- writing and file-system operations (paths as given, not resolved) ---------------------------------
    using FileToWrite = engine::FileToWrite;
    using WriteOptions = engine::WriteOptions;
    /// Replaces several files so that either all new ones or all old ones (or none, for files that did not exist)
    /// are in place: each file is written under a fresh hidden temporary name beside it (created exclusively, never
    /// through a symbolic link), then all are renamed into place; a failed rename puts the old files back. Stale
    /// temporaries that a killed earlier write of the same names left behind are removed first. Returns false on
    /// failure with the reason in error (when given) and an error line; nothing is reported as an assertion.
    static bool writeFilesTogether(const std::vector<FileToWrite>& files, std::string* error = nullptr,
                                   const WriteOptions& options = {});
    /// writeFilesTogether for one file: an interrupted write never leaves a damaged or empty file, and a failure
    /// (false, with the reason in error when given) leaves any old file untouched.
    static bool writeFileAtomically(const std::string& path, std::string_view data, std::string* error = nullptr);
    bool isFileExist(const std::string& name) const;
    bool isDirectoryExist(const std::string& name) const;
    /// Creates the folder and every missing folder above it.
    static bool createDirectory(const std::string& path);
    /// Removes the folder and everything in it.
    static bool removeDirectory(const std::string& path);
    static bool renameFile(const std::string& from, const std::string& to);
    static bool removeFile(const std::string& path);
    /// Size in bytes, or -1 when the file does not exist.
    long long getFileSize(const std::string& name) const;

protected:
    /// Reads a resolved file completely. Subclasses override this to transform the bytes (e.g. decrypt).
    virtual bool readFile(const std::string& fullPath, std::string& out);

private:
    std::string resolveSearchEntry(const std::string& path) const;

    // The search paths and the resource root are read from any thread and changed on the main thread.
    mutable std::mutex pathsMutex_;
    std::vector<std::string> searchPaths_;
    std::string resourceRoot_;
    std::string writablePath_;
    std::string applicationName_ = "app";
};

}  // namespace engine
