// The parts of HttpClient that the desktop's (HttpClient.cpp) and the browser's (HttpClientWeb.cpp) share.
#include <utility>

#include "engine/base/Log.h"
#include "engine/network/HttpClient.h"
#include "engine/network/detail/ClientCommon.h"
#include "engine/network/detail/RequestCheck.h"
#include "engine/platform/MainThread.h"

namespace engine {

namespace {

constexpr const char* kTag = "HttpClient";

std::unique_ptr<HttpClient> gInstance;

}  // namespace

// Creates the client on first use, and again after destroyInstance(). There is no lock, so calls
// must stay on one thread.
HttpClient* HttpClient::getInstance() {
    if (!gInstance) {
        gInstance = std::make_unique<HttpClient>();
    }
    return gInstance.get();
}

void HttpClient::destroyInstance() {
    gInstance.reset();
}

namespace detail {

// `alive` is a weak pointer, so a waiting answer does not prolong the life of what it watches.
// Once that has expired, the answer is dropped and the raw `client` pointer is not used.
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

// True means the request was refused and its answer is already posted, so the caller must not
// queue it as well. False means nothing was done and the request may go out.
bool answerRefusal(const HttpRequest& request, std::weak_ptr<void> alive, HttpClient* client) {
    const char* refusal = refusalFor(request);
    if (refusal == nullptr) {
        return false;
    }
    logError(kTag, "request to \"%s\" refused: %s", request.getUrl().c_str(), refusal);
    auto response = std::make_shared<HttpResponse>(request);
    response->setErrorBuffer(refusal);
    deliver(std::move(alive), client, std::move(response));
    return true;
}

}  // namespace detail

}  // namespace engine
