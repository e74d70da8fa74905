// The page's fetchers for files left out of its start-up download, from the site the page came from. The blocking
// one is a synchronous request: on a worker thread (the texture cache's loader) that waits on the worker alone, and
// the page's main thread is only blocked when it reads such a file itself (a picture's files as it opens). A
// window's synchronous request cannot ask for bytes, so there the answer comes as text of one character per byte
// (the "x-user-defined" charset); a worker thread made to ask instead could wait for ever when the thread pool is
// used up, as the new thread's worker can only start once the main thread is free. The other one is an
// asynchronous request answered from the page's event loop, for the main thread's steps of background work in the
// module without threads.
#include <emscripten.h>

#include <map>
#include <string>
#include <utility>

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

// Starts an asynchronous request for the address; the page's main thread gets the answer from its event loop and
// hands it to engine_site_fetch_answered under the same id (the bytes wait in engineSiteAnswers until taken).
EM_JS(void, engine_site_fetch_async, (const char* address, int id), {
    var xhr = new XMLHttpRequest();
    xhr.open("GET", UTF8ToString(address), true);
    xhr.responseType = "arraybuffer";
    var answers = globalThis.engineSiteAnswers || (globalThis.engineSiteAnswers = {});
    xhr.onload = function() {
        var good = xhr.status >= 200 && xhr.status < 300;
        answers[id] = good ? new Uint8Array(xhr.response) : null;
        _engine_site_fetch_answered(id, good ? 0 : xhr.status, good ? answers[id].length : 0);
    };
    xhr.onerror = function() {
        answers[id] = null;
        _engine_site_fetch_answered(id, -1, 0);
    };
    xhr.send(null);
});

EM_JS(void, engine_site_fetch_async_take, (int id, char* into), {
    var bytes = globalThis.engineSiteAnswers[id];
    delete globalThis.engineSiteAnswers[id];
    if (bytes) {
        HEAPU8.set(bytes, into);
    }
});

namespace engine {

namespace {

struct Asked {
    std::string address;
    OnDemandFiles::Answer answer;
};

// Requests under way by id; main thread only (the answers come on the thread that asked).
std::map<int, Asked>& asked() {
    static std::map<int, Asked> requests;
    return requests;
}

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

OnDemandFiles::AsyncFetcher OnDemandFiles::siteAsyncFetcher(const std::string& base) {
    return [base](const std::string& relativePath, Answer answer) {
        static int lastId = 0;
        const int id = ++lastId;
        const std::string address = base + relativePath;
        asked()[id] = {address, std::move(answer)};
        engine_site_fetch_async(address.c_str(), id);
    };
}

OnDemandFiles::Fetcher OnDemandFiles::siteFetcher(const std::string& base) {
    return [base](const std::string& relativePath, std::string& bytes, std::string& error) {
        return fetchHere(base + relativePath, bytes, error);
    };
}

}  // namespace engine

// status: 0 when the bytes came (length of them), -1 when no answer came, else the HTTP status.
extern "C" EMSCRIPTEN_KEEPALIVE void engine_site_fetch_answered(int id, int status, int length) {
    const auto it = engine::asked().find(id);
    if (it == engine::asked().end()) {
        engine_site_fetch_async_take(id, nullptr);
        return;
    }
    engine::Asked request = std::move(it->second);
    engine::asked().erase(it);
    std::string bytes;
    if (status == 0 && length > 0) {
        bytes.assign(static_cast<size_t>(length), '\0');
        engine_site_fetch_async_take(id, bytes.data());
    } else {
        engine_site_fetch_async_take(id, nullptr);
    }
    if (status != 0) {
        request.answer(false, {},
                       status < 0 ? "no answer for " + request.address
                                  : "HTTP " + std::to_string(status) + " for " + request.address);
        return;
    }
    request.answer(true, std::move(bytes), {});
}
