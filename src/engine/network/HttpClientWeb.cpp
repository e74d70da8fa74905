// The browser's HttpClient: the requests go through the browser's fetch, one after another (like the desktop's
// worker thread, so answers come in the order the requests were sent), and the answers are handed to the main
// thread's queue like the desktop's. No thread is involved: the browser runs the transfer and calls back on the
// page's main thread.
#include <emscripten.h>
#include <emscripten/fetch.h>

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <memory>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/base/Log.h"
#include "engine/network/HttpClient.h"
#include "engine/network/detail/RequestCheck.h"
#include "engine/platform/MainThread.h"

// The page's origin as a string the caller frees (a worker's location has the same origin).
EM_JS(char*, engine_page_origin, (), { return allocateUTF8(location.origin); });

namespace engine {

namespace {

constexpr const char* kTag = "HttpClient";

void deliver(std::weak_ptr<void> alive, HttpClient* client, std::shared_ptr<HttpResponse> response) {
    MainThread::post([alive = std::move(alive), client, response = std::move(response)] {
        if (alive.expired()) {
            return;
        }
        if (const HttpCallback& callback = response->getHttpRequest().getResponseCallback()) {
            callback(client, response.get());
        }
    });
}

const char* methodOf(HttpRequest::Type type) {
    switch (type) {
        case HttpRequest::Type::POST:
            return "POST";
        case HttpRequest::Type::PUT:
            return "PUT";
        case HttpRequest::Type::DELETE:
            return "DELETE";
        default:
            return "GET";
    }
}

// Header names the browser sets itself and refuses from a page (with a console error each time): the connection's
// and the body's framing, cookies, the origin and the like.
bool isBrowsersHeader(std::string_view name) {
    static const char* const kNames[] = {"accept-charset",
                                         "accept-encoding",
                                         "access-control-request-headers",
                                         "access-control-request-method",
                                         "connection",
                                         "content-length",
                                         "cookie",
                                         "cookie2",
                                         "date",
                                         "dnt",
                                         "expect",
                                         "host",
                                         "keep-alive",
                                         "origin",
                                         "referer",
                                         "set-cookie",
                                         "te",
                                         "trailer",
                                         "transfer-encoding",
                                         "upgrade",
                                         "via"};
    std::string lower(name);
    for (char& c : lower) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    for (const char* known : kNames) {
        if (lower == known) {
            return true;
        }
    }
    return lower.rfind("proxy-", 0) == 0 || lower.rfind("sec-", 0) == 0;
}

std::vector<std::pair<std::string, std::string>> headersOf(emscripten_fetch_t* fetch) {
    std::vector<std::pair<std::string, std::string>> out;
    const size_t length = emscripten_fetch_get_response_headers_length(fetch);
    if (length == 0) {
        return out;
    }
    std::string text(length + 1, '\0');
    emscripten_fetch_get_response_headers(fetch, text.data(), text.size());
    std::string_view rest(text.c_str());
    while (!rest.empty()) {
        const size_t end = rest.find('\n');
        const std::string_view line = rest.substr(0, end);
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
        if (const size_t colon = line.find(':'); colon != std::string_view::npos && colon > 0) {
            out.emplace_back(detail::trimHeaderText(line.substr(0, colon)),
                             detail::trimHeaderText(line.substr(colon + 1)));
        }
    }
    return out;
}

}  // namespace

struct HttpClient::Worker {
    HttpClient* client = nullptr;
    std::deque<HttpRequest> queue;
    emscripten_fetch_t* current = nullptr;
    // What the transfer in progress holds until it ends: the request, its header array and its body.
    std::unique_ptr<HttpRequest> request;
    std::vector<std::string> headerStrings;
    std::vector<const char*> headerPointers;
    float connectTimeout = 30.0f;
    float readTimeout = 60.0f;
    size_t maxResponseSize = 32u * 1024 * 1024;
    std::weak_ptr<Worker> self;

    void startNext();
    void finished(emscripten_fetch_t* fetch);
};

void HttpClient::Worker::startNext() {
    if (current != nullptr || queue.empty()) {
        return;
    }
    request = std::make_unique<HttpRequest>(std::move(queue.front()));
    queue.pop_front();

    emscripten_fetch_attr_t attr;
    emscripten_fetch_attr_init(&attr);
    std::strcpy(attr.requestMethod, methodOf(request->getRequestType()));
    attr.attributes = EMSCRIPTEN_FETCH_LOAD_TO_MEMORY;
    // The browser has no separate connect timeout: the whole exchange gets the request's (or the default) limit.
    const float total = request->getTimeout() > 0 ? request->getTimeout() : readTimeout;
    attr.timeoutMSecs = static_cast<unsigned long>(total * 1000.0f + 0.5f);
    headerStrings.clear();
    for (const std::string& line : request->getHeaders()) {
        const size_t colon = line.find(':');
        if (colon == std::string::npos || colon == 0) {
            continue;
        }
        const std::string name = detail::trimHeaderText(std::string_view(line).substr(0, colon));
        if (isBrowsersHeader(name)) {
            continue;
        }
        headerStrings.push_back(name);
        headerStrings.push_back(detail::trimHeaderText(std::string_view(line).substr(colon + 1)));
    }
    headerPointers.clear();
    for (const std::string& s : headerStrings) {
        headerPointers.push_back(s.c_str());
    }
    headerPointers.push_back(nullptr);
    attr.requestHeaders = headerPointers.data();
    if (!request->getRequestData().empty()) {
        attr.requestData = request->getRequestData().data();
        attr.requestDataSize = request->getRequestData().size();
    }
    // The worker outlives its transfers (the destructor closes the one in progress), so a plain pointer will do.
    attr.userData = this;
    attr.onsuccess = [](emscripten_fetch_t* fetch) { static_cast<Worker*>(fetch->userData)->finished(fetch); };
    attr.onerror = attr.onsuccess;
    current = emscripten_fetch(&attr, request->getUrl().c_str());
    if (current == nullptr) {
        auto response = std::make_shared<HttpResponse>(std::move(*request));
        response->setErrorBuffer("the browser refused the request");
        deliver(std::weak_ptr<void>(self), client, std::move(response));
        startNext();
    }
}

void HttpClient::Worker::finished(emscripten_fetch_t* fetch) {
    auto response = std::make_shared<HttpResponse>(std::move(*request));
    request.reset();
    const auto bytes = static_cast<size_t>(fetch->numBytes);
    if (fetch->status == 0) {
        // No answer at all: the network, the browser's cross-origin rules or the time limit stopped it.
        response->setErrorBuffer(fetch->statusText[0] != '\0' ? fetch->statusText : "no answer");
    } else if (bytes > maxResponseSize) {
        // The browser hands the body over whole, so the limit is applied once it has arrived (the desktop cuts
        // the transfer off): the answer is refused all the same.
        response->setErrorBuffer("the answer is larger than the client accepts");
    } else {
        response->setResponseCode(fetch->status);
        response->setResponseHeaders(headersOf(fetch));
        response->setResponseData(std::string(fetch->data, bytes));
    }
    emscripten_fetch_close(fetch);
    current = nullptr;
    deliver(std::weak_ptr<void>(self), client, std::move(response));
    startNext();
}

namespace {
std::unique_ptr<HttpClient> gInstance;
}  // namespace

std::string HttpClient::pageOrigin() {
    char* origin = engine_page_origin();
    std::string out = origin != nullptr ? origin : "";
    std::free(origin);
    return out;
}

HttpClient* HttpClient::getInstance() {
    if (!gInstance) {
        gInstance = std::make_unique<HttpClient>();
    }
    return gInstance.get();
}

void HttpClient::destroyInstance() {
    gInstance.reset();
}

HttpClient::HttpClient() : worker_(std::make_shared<Worker>()) {
    worker_->client = this;
    worker_->self = worker_;
}

HttpClient::~HttpClient() {
    worker_->queue.clear();
    if (worker_->current != nullptr) {
        // Closing a transfer in progress aborts it without calling back.
        emscripten_fetch_close(worker_->current);
        worker_->current = nullptr;
    }
}

bool HttpClient::send(const HttpRequest& request) {
    if (const char* refusal = detail::refusalFor(request)) {
        logError(kTag, "request to \"%s\" refused: %s", request.getUrl().c_str(), refusal);
        auto response = std::make_shared<HttpResponse>(request);
        response->setErrorBuffer(refusal);
        deliver(std::weak_ptr<Worker>(worker_), this, std::move(response));
        return false;
    }
    worker_->queue.push_back(request);
    worker_->startNext();
    return true;
}

void HttpClient::setTimeoutForConnect(float seconds) {
    worker_->connectTimeout = seconds;
}
float HttpClient::getTimeoutForConnect() const {
    return worker_->connectTimeout;
}
void HttpClient::setTimeoutForRead(float seconds) {
    worker_->readTimeout = seconds;
}
float HttpClient::getTimeoutForRead() const {
    return worker_->readTimeout;
}
void HttpClient::setMaxResponseSize(size_t bytes) {
    worker_->maxResponseSize = bytes;
}

int HttpClient::pendingRequests() const {
    return static_cast<int>(worker_->queue.size()) + (worker_->current != nullptr ? 1 : 0);
}

}  // namespace engine
