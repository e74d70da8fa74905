#pragma once

#include <functional>

namespace engine {

/// Keeps the player's folder (FileUtils' writable path) across runs. On the desktop it is a folder on disk, and
/// every write is durable when it returns. In the browser the folder lives in the page's IndexedDB: it is mounted
/// and read in before the app starts, and written back after every change.
class PersistentStorage {
public:
    /// Calls `ready` once the player's folder can be used: at once on the desktop; in the browser after the stored
    /// folder has been read in (asynchronously; a storage that cannot be read leaves an empty folder, with an
    /// error line, and the app still starts).
    static void whenReady(std::function<void()> ready);
    /// Called after every change in the player's folder (a file written, renamed or removed, a settings write). In
    /// the browser it starts writing the folder back to IndexedDB before returning; changes made while a write-back
    /// runs are written by one more pass after it. Nothing to do on the desktop.
    static void changed();
};

}  // namespace engine
