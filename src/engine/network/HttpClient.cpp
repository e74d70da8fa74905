/*
 * Runs HTTP transfers with libcurl on one worker thread and hands the answers back to the main
 * thread. send() checks a request and queues it; Worker::run takes the oldest, perform() sets up
 * the curl handle and turns the outcome into a response, and deliver() posts that to the main
 * thread, where the callback runs. The queue, the count and the stop flag are shared under the
 * Worker's mutex, while the settings and the cancel flag are atomics. The destructor has to stop
 * and join the thread before it frees the multi handle.
 */
#include "engine/network/HttpClient.h"

#include <curl/curl.h>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

#include "engine/base/Log.h"
#include "engine/network/detail/RequestCheck.h"
#include "engine/platform/MainThread.h"

namespace engine {

namespace {

constexpr const char* kTag = "HttpClient";

// Rounds to the nearest millisecond, since the cast alone would cut off the fraction: 0.0126 s
// becomes 12.6 + 0.5 = 13.1, so 13.
long toMilliseconds(float seconds) {
    return static_cast<long>(seconds * 1000.0f + 0.5f);
}

// What one transfer collects while it runs on the worker thread.
struct Transfer {
    std::string body;
    std::vector<std::pair<std::string, std::string>> headers;
    size_t maxBody = 0;
    bool tooLarge = false;
};

// Curl's write callback; a return value other than n ends the transfer. The limit is tested before
// appending, so the body never grows past maxBody: with a limit of 10 and 6 bytes held, a chunk of
// 4 fits and a chunk of 5 is refused whole.
size_t onBody(char* data, size_t size, size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    size_t n = size * count;
    if (t->body.size() + n > t->maxBody) {
        t->tooLarge = true;
        return 0;  // makes curl stop with a write error
    }
    t->body.append(data, n);
    return n;
}

// Curl passes one header line per call, status lines and the closing blank line included. Lines
// without a colon, or with nothing before it, are skipped, and repeated names stay as separate
// entries in the order they arrived.
size_t onHeader(char* data, size_t size, size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    size_t n = size * count;
    std::string_view line(data, n);
    if (line.rfind("HTTP/", 0) == 0) {
        t->headers.clear();  // a new answer begins (after a redirect or an interim 100)
    } else if (size_t colon = line.find(':'); colon != std::string_view::npos && colon > 0) {
        t->headers.emplace_back(detail::trimHeaderText(line.substr(0, colon)),
                                detail::trimHeaderText(line.substr(colon + 1)));
    }
    return n;
}

// Hands the answer to the main thread. The client is destroyed on the main thread only, so a live `alive` there
// means a live client; a dead one means the answer is dropped.
void deliver(std::weak_ptr<void> alive, HttpClient* client, std::shared_ptr<HttpResponse> response) {
    MainThread::post([alive = std::move(alive), client, response = std::move(response)] {
        // Tested here rather than before posting, because the client can be destroyed while the
        // answer waits in the queue. The raw `client` pointer may be used only after this test.
        if (alive.expired()) {
            return;
        }
        if (const HttpCallback& callback = response->getHttpRequest().getResponseCallback()) {
            callback(client, response.get());
        }
    });
}

}  // namespace

// State shared by the two threads. `mutex` guards queue, unfinished and stopping; the atomics are
// read during a transfer without the lock. The worker thread drives `multi`, and the main thread
// may only call curl_multi_wakeup on it while that thread runs.
struct HttpClient::Worker {
    std::mutex mutex;
    std::condition_variable wake;
    std::deque<HttpRequest> queue;
    int unfinished = 0;  // queued plus the one in transfer
    bool stopping = false;
    std::atomic<bool> cancel{false};
    CURLM* multi = nullptr;  // drives the transfer so that cancelling can wake it at once
    std::atomic<float> connectTimeout{30.0f};
    std::atomic<float> readTimeout{60.0f};
    std::atomic<size_t> maxResponseSize{32u * 1024 * 1024};
    std::thread thread;

    void run(HttpClient* client, const std::weak_ptr<Worker>& self);
    std::shared_ptr<HttpResponse> perform(CURL* easy, HttpRequest request);
    CURLcode transfer(CURL* easy);
};

// Runs one transfer to its end, or until the client is being destroyed (then CURLE_ABORTED_BY_CALLBACK).
CURLcode HttpClient::Worker::transfer(CURL* easy) {
    if (curl_multi_add_handle(multi, easy) != CURLM_OK) {
        return CURLE_FAILED_INIT;
    }
    CURLcode result = CURLE_OK;
    int running = 1;
    while (running) {
        if (cancel) {
            result = CURLE_ABORTED_BY_CALLBACK;
            break;
        }
        if (curl_multi_perform(multi, &running) != CURLM_OK) {
            result = CURLE_FAILED_INIT;
            break;
        }
        if (running) {
            // Sleeps until a socket is ready, curl_multi_wakeup is called or a second has passed;
            // the loop then looks at `cancel` again.
            curl_multi_poll(multi, nullptr, 0, 1000, nullptr);
        }
    }
    // The transfer's own result comes only through the message queue; curl_multi_perform reports
    // just whether the driving worked. After a cancel `running` is still set, so the abort code
    // stands.
    if (!running) {
        int left = 0;
        while (CURLMsg* message = curl_multi_info_read(multi, &left)) {
            if (message->msg == CURLMSG_DONE) {
                result = message->data.result;
            }
        }
    }
    // The easy handle is reused for the next request, so it has to leave the multi handle on the
    // failure paths too.
    curl_multi_remove_handle(multi, easy);
    return result;
}

std::shared_ptr<HttpResponse> HttpClient::Worker::perform(CURL* easy, HttpRequest request) {
    // The request moves into the response first, and `req` refers to it there. Its body must stay
    // in place until the transfer ends, because curl keeps only the pointer given as
    // CURLOPT_POSTFIELDS.
    auto response = std::make_shared<HttpResponse>(std::move(request));
    const HttpRequest& req = response->getHttpRequest();

    Transfer received;
    received.maxBody = maxResponseSize.load();
    char errorText[CURL_ERROR_SIZE] = {0};

    // Clears the previous request's options; otherwise a custom "PUT" would carry over into a
    // following GET.
    curl_easy_reset(easy);
    curl_easy_setopt(easy, CURLOPT_URL, req.getUrl().c_str());
    // Keeps curl from using signals for its timeouts, which does not work reliably off the main
    // thread.
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(easy, CURLOPT_MAXREDIRS, 5L);
    curl_easy_setopt(easy, CURLOPT_ACCEPT_ENCODING, "");
    // A limit of zero or less in the request means the client's default. A request that sets only
    // a 5 s connect timeout gets 5000 ms to connect and, with the initial default, 60000 ms in
    // all.
    float connect = req.getConnectTimeout() > 0.0f ? req.getConnectTimeout() : connectTimeout.load();
    float total = req.getTimeout() > 0.0f ? req.getTimeout() : readTimeout.load();
    curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, toMilliseconds(connect));
    curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, toMilliseconds(total));
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, onBody);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, &received);
    curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, onHeader);
    curl_easy_setopt(easy, CURLOPT_HEADERDATA, &received);
    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, errorText);

    curl_slist* headers = nullptr;
    for (const std::string& line : req.getHeaders()) {
        headers = curl_slist_append(headers, line.c_str());
    }
    // No "100 continue" round trip before bodies: the servers we talk to answer at once.
    headers = curl_slist_append(headers, "Expect:");
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headers);

    const std::string& body = req.getRequestData();
    auto setBody = [&]() {
        // The explicit size lets a body contain NUL bytes; without it curl would measure the data
        // with strlen.
        curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
        curl_easy_setopt(easy, CURLOPT_POSTFIELDS, body.data());
    };
    switch (req.getRequestType()) {
        case HttpRequest::Type::GET:
            curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
            break;
        case HttpRequest::Type::POST:
            curl_easy_setopt(easy, CURLOPT_POST, 1L);
            setBody();
            break;
        case HttpRequest::Type::PUT:
            // CURLOPT_POSTFIELDS makes curl send a POST, so the custom verb replaces the method
            // name while the body is still sent the same way.
            curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, "PUT");
            setBody();
            break;
        case HttpRequest::Type::DELETE:
            curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, "DELETE");
            if (!body.empty()) {
                setBody();
            }
            break;
        case HttpRequest::Type::UNKNOWN:
            break;  // refused in send()
    }

    CURLcode rc = transfer(easy);
    // Curl does not copy the header list, so it can be freed only once the transfer is over.
    curl_slist_free_all(headers);

    // CURLE_OK means the exchange completed, not that the server agreed: a 404 arrives here with
    // its code and body.
    if (rc == CURLE_OK) {
        long code = 0;
        curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &code);
        response->setResponseCode(code > 0 ? code : -1);
        response->setResponseData(std::move(received.body));
        response->setResponseHeaders(std::move(received.headers));
        return response;
    }
    // A partial answer is no answer: the caller gets -1 and why.
    std::string error;
    // Stopping in onBody shows up as a plain write error, so the flag is what lets the text name
    // the limit.
    if (received.tooLarge) {
        error = "response larger than " + std::to_string(received.maxBody) + " bytes";
    } else {
        error = errorText[0] ? errorText : curl_easy_strerror(rc);
    }
    logDebug(kTag, "request to %s failed: %s", req.getUrl().c_str(), error.c_str());
    response->setResponseCode(-1);
    response->setErrorBuffer(std::move(error));
    return response;
}

void HttpClient::Worker::run(HttpClient* client, const std::weak_ptr<Worker>& self) {
    CURL* easy = curl_easy_init();
    for (;;) {
        HttpRequest request;
        {
            std::unique_lock<std::mutex> lock(mutex);
            // The predicate covers spurious wake-ups and a notify that came before the wait began.
            // The lock is released before the transfer starts, so send() does not wait for the
            // network.
            wake.wait(lock, [this] { return stopping || !queue.empty(); });
            if (stopping) {
                break;
            }
            request = std::move(queue.front());
            queue.pop_front();
        }
        std::shared_ptr<HttpResponse> response;
        if (easy && multi) {
            response = perform(easy, std::move(request));
        } else {
            response = std::make_shared<HttpResponse>(std::move(request));
            response->setErrorBuffer("the HTTP library could not be started");
        }
        {
            std::lock_guard<std::mutex> lock(mutex);
            // Counted down before delivery, so a callback no longer finds its own request in
            // pendingRequests().
            --unfinished;
            if (stopping) {
                break;
            }
        }
        deliver(self, client, std::move(response));
    }
    if (easy) {
        curl_easy_cleanup(easy);
    }
}

namespace {
std::unique_ptr<HttpClient> gInstance;
std::once_flag gCurlInit;
}  // namespace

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
    std::call_once(gCurlInit, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    // Set before the thread starts, because run() reads it without a lock.
    worker_->multi = curl_multi_init();
    // Waiting answers carry this weak pointer. A shared one would keep the Worker alive, and the
    // expiry test in deliver() would pass after the client was gone.
    std::weak_ptr<Worker> self = worker_;
    worker_->thread = std::thread([this, self] { worker_->run(this, self); });
}

// Blocks until the worker thread has ended. `stopping` is set under the mutex so the thread cannot
// miss it between testing its predicate and going to sleep. `cancel` is set before the wake-up, so
// a transfer roused from its poll sees it.
HttpClient::~HttpClient() {
    {
        std::lock_guard<std::mutex> lock(worker_->mutex);
        worker_->stopping = true;
        worker_->queue.clear();
    }
    worker_->cancel = true;
    worker_->wake.notify_all();
    if (worker_->multi) {
        curl_multi_wakeup(worker_->multi);
    }
    worker_->thread.join();
    if (worker_->multi) {
        curl_multi_cleanup(worker_->multi);
    }
}

// The queue holds its own copy, so the caller may change or drop the request afterwards. A refused
// request is never counted as pending.
bool HttpClient::send(const HttpRequest& request) {
    const char* refusal = detail::refusalFor(request);
    if (refusal) {
        logError(kTag, "request to \"%s\" refused: %s", request.getUrl().c_str(), refusal);
        auto response = std::make_shared<HttpResponse>(request);
        response->setErrorBuffer(refusal);
        deliver(std::weak_ptr<Worker>(worker_), this, std::move(response));
        return false;
    }
    {
        std::lock_guard<std::mutex> lock(worker_->mutex);
        worker_->queue.push_back(request);
        ++worker_->unfinished;
    }
    worker_->wake.notify_one();
    return true;
}

// Defaults are read when a transfer starts, so a change also reaches requests already queued, but
// not the one in progress.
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

// With three requests sent and the first still in transfer this gives 3, though the queue holds
// only two.
int HttpClient::pendingRequests() const {
    std::lock_guard<std::mutex> lock(worker_->mutex);
    return worker_->unfinished;
}

std::string HttpClient::pageOrigin() {
    return {};
}

}  // namespace engine
