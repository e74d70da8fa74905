#include <emscripten.h>
#include <emscripten/threading.h>

#include <cstdlib>
#include <string>
#include <utility>

#include "engine/base/Log.h"
#include "engine/platform/FileUtils.h"
#include "engine/platform/MainThread.h"
#include "engine/platform/PersistentStorage.h"

namespace engine {

namespace {

/// Where the IndexedDB-backed file system is mounted; the player's folder (XDG_DATA_HOME/NAME) lies inside it.
constexpr const char* kMountPoint = "/persistent";

std::function<void()>& pendingReady() {
    static std::function<void()> ready;
    return ready;
}

}  // namespace

}  // namespace engine

extern "C" EMSCRIPTEN_KEEPALIVE void engine_persistent_storage_loaded(int ok) {
    if (ok == 0) {
        engine::logError("storage", "the stored player's folder cannot be read: starting with an empty one");
    }
    std::function<void()> ready = std::move(engine::pendingReady());
    engine::pendingReady() = nullptr;
    if (ready) {
        ready();
    }
}

// The page's way into the player's folder (the browser test checks with them that a file written through FileUtils
// survives a reload). Names are relative to the writable folder; "." and ".." parts are refused.
namespace {

bool isPlainName(const std::string& name) {
    return !name.empty() && name.front() != '/' && name.find("..") == std::string::npos;
}

}  // namespace

extern "C" EMSCRIPTEN_KEEPALIVE int engine_player_file_write(const char* name, const char* text) {
    if (name == nullptr || text == nullptr || !isPlainName(name)) {
        return 0;
    }
    engine::FileUtils* files = engine::FileUtils::getInstance();
    return engine::FileUtils::writeFileAtomically(files->getWritablePath() + name, text) ? 1 : 0;
}

extern "C" EMSCRIPTEN_KEEPALIVE const char* engine_player_file_read(const char* name) {
    static std::string text;
    text.clear();
    if (name != nullptr && isPlainName(name)) {
        engine::FileUtils* files = engine::FileUtils::getInstance();
        text = files->getStringFromFile(files->getWritablePath() + name);
    }
    return text.c_str();
}

// Mounts IndexedDB at the mount point and reads it in, then calls engine_persistent_storage_loaded. The write-back
// state is kept on Module so the page (and the browser test) can wait for it: Module.persistentStorage.flushed()
// resolves (true when every write-back worked) once every change so far is in IndexedDB.
EM_JS(void, engine_persistent_storage_mount, (const char* mountPoint), {
    var mount = UTF8ToString(mountPoint);
    var state = {syncing : false, again : false, waiters : [], failed : false};
    Module.persistentStorage = state;
    state.flush = function() {
        if (state.syncing) {
            state.again = true;
            return;
        }
        state.syncing = true;
        FS.syncfs(
            false, function(err) {
                state.syncing = false;
                if (err) {
                    state.failed = true;
                    console.error("storage: cannot write the player's folder back to IndexedDB: " + err);
                }
                if (state.again) {
                    state.again = false;
                    state.flush();
                    return;
                }
                var waiters = state.waiters;
                state.waiters = [];
                waiters.forEach(function(w) { w(!state.failed); });
            });
    };
    state.flushed = function() {
        if (!state.syncing) {
            return Promise.resolve(!state.failed);
        }
        return new Promise(function(resolve) { state.waiters.push(resolve); });
    };
    try {
        FS.mkdir(mount);
        FS.mount(IDBFS, {}, mount);
    } catch (e) {
        _engine_persistent_storage_loaded(0);
        return;
    }
    FS.syncfs(
        true, function(err) { _engine_persistent_storage_loaded(err ? 0 : 1); });
    // Asks the browser to keep the folder when storage runs short (its answer depends on how the player uses the
    // site; without it the folder is kept as long as the browser can).
    if (navigator.storage && navigator.storage.persist) {
        navigator.storage.persist().then(
            function(kept) {
                console.log("storage: the browser " + (kept ? "keeps" : "may clear") +
                            " the player's folder when it runs short of space");
            },
            function(){});
    }
    // A page that is hidden or closed may not come back: whatever is pending goes now.
    addEventListener(
        "pagehide", function() { state.flush(); });
});

EM_JS(void, engine_persistent_storage_flush, (), {
    if (Module.persistentStorage) {
        Module.persistentStorage.flush();
    }
});

namespace engine {

void PersistentStorage::whenReady(std::function<void()> ready) {
    // FileUtils puts the player's folder under XDG_DATA_HOME: inside the mount, so it is what persists.
    setenv("XDG_DATA_HOME", kMountPoint, 1);
    pendingReady() = std::move(ready);
    engine_persistent_storage_mount(kMountPoint);
}

void PersistentStorage::changed() {
    // The file system and its IndexedDB mount live on the page's main thread; a worker thread's change (a settings
    // write, an import's files) asks it to write back without waiting for it, through the run-on-main-thread queue
    // (which the module built without threads has as well).
    if (emscripten_is_main_runtime_thread()) {
        engine_persistent_storage_flush();
    } else {
        MainThread::post(engine_persistent_storage_flush);
    }
}

}  // namespace engine
