#pragma once

#include <cstddef>
#include <memory>
#include <string>

#include "engine/network/HttpRequest.h"
#include "engine/network/HttpResponse.h"

namespace engine {

/// Sends HTTP requests one after another on its own worker thread and delivers each answer to the request's
/// callback on the main thread (through MainThread::post, so during the frame's queue drain), in the order the
/// requests were sent. Main thread only.
///
/// Destroying the client cancels: the transfer in progress is cut off, queued requests are dropped, and answers not
/// yet delivered are discarded, all without callbacks, so callbacks never reach objects that went with the client.
class HttpClient {
public:
    static HttpClient* getInstance();
    static void destroyInstance();
    /// Where the page came from ("http://127.0.0.1:8765") in the browser build, whose requests go back to that
    /// site; empty on the desktop.
    static std::string pageOrigin();

    HttpClient();
    ~HttpClient();
    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

    /// Queues the request and returns at once. A request with an address that is not http:// or https:// (or an
    /// UNKNOWN type, or a header line holding a line break or a NUL) is not sent: it is answered with code -1 and an
    /// error text, also on the main thread, and send returns false.
    bool send(const HttpRequest& request);

    /// Default seconds to connect (30) and for a whole exchange (60), used when a request sets none.
    void setTimeoutForConnect(float seconds);
    float getTimeoutForConnect() const;
    void setTimeoutForRead(float seconds);
    float getTimeoutForRead() const;
    /// Largest body accepted (default 32 MiB); a longer answer is cut off and reported as code -1.
    void setMaxResponseSize(size_t bytes);

    /// Requests queued or in transfer, not counting answers waiting for delivery.
    int pendingRequests() const;

private:
    struct Worker;
    std::shared_ptr<Worker> worker_;
};

}  // namespace engine
