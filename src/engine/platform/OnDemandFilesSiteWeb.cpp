// The page's fetcher for files left out of its start-up download: a synchronous request to the site the page came
// from. On a worker thread (the texture cache's loader) that waits on the worker alone. The page's main thread is
// only blocked when it reads such a file itself (a picture's files as it opens). A window's synchronous request
// cannot ask for bytes, so there the answer comes as text of one character per byte (the "x-user-defined" charset);
// a worker thread made to ask instead could wait for ever when the thread pool is used up, as the new thread's
// worker can only start once the main thread is free.
#include <emscripten.h>

#include "engine/platform/OnDemandFiles.h"

// Fetches the address and keeps the bytes for engine_site_fetch_take; returns their count, or -1000 - the HTTP
// status (-1000: no answer). Each thread has its own JavaScript globals, so the kept bytes are the caller's.
EM_JS(int, engine_site_fetch, (const char* address), {
    var xhr = new XMLHttpRequest();
    xhr.open("GET", UTF8ToString(address), false);
    var inWindow = typeof document != "undefined";
    if (inWindow) {
        xhr.overrideMimeType("text/plain; charset=x-user-defined");
    } else {
        xhr.responseType = "arraybuffer";
    }
    try {
        xhr.send(null);
    } catch (e) {
        return -1000;
    }
    if (xhr.status < 200 || xhr.status >= 300) {
        return -1000 - xhr.status;
    }
    if (inWindow) {
        var text = xhr.responseText;
        var bytes = new Uint8Array(text.length);
        for (var i = 0; i < text.length; i++) {
            bytes[i] = text.charCodeAt(i) & 0xff;
        }
        globalThis.engineSiteFetched = bytes;
    } else {
        globalThis.engineSiteFetched = new Uint8Array(xhr.response);
    }
    return globalThis.engineSiteFetched.length;
});

EM_JS(void, engine_site_fetch_take, (char* into), {
    HEAPU8.set(globalThis.engineSiteFetched, into);
    globalThis.engineSiteFetched = null;
});

namespace engine {

namespace {

bool fetchHere(const std::string& address, std::string& bytes, std::string& error) {
    const int count = engine_site_fetch(address.c_str());
    if (count < 0) {
        const int status = -1000 - count;
        error = status == 0 ? "no answer for " + address : "HTTP " + std::to_string(status) + " for " + address;
        return false;
    }
    bytes.assign(static_cast<size_t>(count), '\0');
    if (count > 0) {
        engine_site_fetch_take(bytes.data());
    }
    return true;
}

}  // namespace

OnDemandFiles::Fetcher OnDemandFiles::siteFetcher(const std::string& base) {
    return [base](const std::string& relativePath, std::string& bytes, std::string& error) {
        return fetchHere(base + relativePath, bytes, error);
    };
}

}  // namespace engine
