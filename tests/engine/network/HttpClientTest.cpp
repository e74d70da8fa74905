/*
 * Runs the HTTP client against a real server on the loopback address and checks the codes, bodies,
 * headers and error texts that its callbacks deliver. The server listens on a thread of its own,
 * while the test thread sends requests and then drains the main-thread queue until enough answers
 * have come. The callbacks append to a vector in the test body without a lock, which relies on
 * their running on the draining thread. Teardown destroys the client before it releases the
 * hanging handler and stops the server, and it drains the queue last.
 */
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "engine/network/HttpClient.h"
#include "engine/platform/MainThread.h"

using engine::HttpClient;
using engine::HttpRequest;
using engine::HttpResponse;
using engine::MainThread;
using Clock = std::chrono::steady_clock;

namespace {

// What a callback saw, copied out of the response (which lives only during the call).
struct Answer {
    long code = 0;
    std::string body;
    std::string tag;
    std::string error;
    // Looked up as "x-reply" although the server sends "X-Reply", so a match also shows that
    // header names are compared without regard to case.
    std::string replyHeader;
    std::string contentType;
    HttpClient* client = nullptr;
};

// A real HTTP server on 127.0.0.1 (an ephemeral port) for the duration of one test.
class HttpClientTest : public ::testing::Test {
protected:
    void SetUp() override {
        server_.Get("/echo", [](const httplib::Request& req, httplib::Response& res) {
            // The value of X-Echo comes back in both a header and the body, so one request shows
            // headers travelling both ways: "abc" gives "reply-abc" and "hello abc".
            res.set_header("X-Reply", "reply-" + req.get_header_value("X-Echo"));
            res.set_content("hello " + req.get_header_value("X-Echo"), "text/plain");
        });
        server_.Post("/form", [](const httplib::Request& req, httplib::Response& res) {
            // The bar keeps the two parts apart even when the body is empty: a text/plain post
            // without data gives "text/plain|".
            res.set_content(req.get_header_value("Content-Type") + "|" + req.body, "text/plain");
        });
        auto method = [](const httplib::Request& req, httplib::Response& res) {
            res.set_content(req.method + ":" + req.body, "text/plain");
        };
        server_.Put("/method", method);
        server_.Delete("/method", method);
        server_.Get("/status/(\\d+)", [](const httplib::Request& req, httplib::Response& res) {
            // The digits captured from the path become the status, so /status/503 answers with
            // 503.
            res.status = std::stoi(req.matches[1]);
            res.set_content("status body", "text/plain");
        });
        server_.Get("/seq/(\\d+)", [](const httplib::Request& req, httplib::Response& res) {
            res.set_content(req.matches[1], "text/plain");
        });
        server_.Get("/big", [](const httplib::Request&, httplib::Response& res) {
            res.set_content(std::string(100000, 'b'), "application/octet-stream");
        });
        server_.Get("/hang", [this](const httplib::Request&, httplib::Response& res) {
            // Answers only when the test releases it (or after a long while), like a stuck server.
            std::unique_lock<std::mutex> lock(hangMutex_);
            // The predicate covers a release that came before the wait began as well as spurious
            // wake-ups.
            hangWake_.wait_for(lock, std::chrono::seconds(20), [this] { return released_; });
            res.set_content("late", "text/plain");
        });
        // The target answers with X-Echo, so "hello moved" proves that the client sends its own
        // headers again after the redirect.
        server_.Get("/to-echo", [](const httplib::Request&, httplib::Response& res) { res.set_redirect("/echo"); });
        server_.Get("/to-file",
                    [](const httplib::Request&, httplib::Response& res) { res.set_redirect("file:///etc/hostname"); });
        server_.set_tcp_nodelay(true);  // else reused connections wait for delayed acknowledgements
        // Binding before the thread starts means url() can use port_ at once, without waiting for
        // the server.
        port_ = server_.bind_to_any_port("127.0.0.1");
        ASSERT_GT(port_, 0);
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        // The socket already listens after binding; early connections wait in its backlog.
    }

    void TearDown() override {
        // The answers vector of the test body is already gone here, but the callbacks still refer
        // to it. Destroying the client first drops undelivered answers, as
        // DestroyingTheClientCancelsWithoutCallbacks checks, so the drain below does not run them.
        HttpClient::destroyInstance();
        {
            std::lock_guard<std::mutex> lock(hangMutex_);
            // Set under the lock, so a handler that has just seen false cannot miss the
            // notification before it starts to sleep.
            released_ = true;
        }
        hangWake_.notify_all();
        server_.stop();
        // Returns only when listen_after_bind does, which is why the hanging handler is released
        // and the server stopped first.
        thread_.join();
        MainThread::drain();  // nothing of this test may linger in the queue
    }

    std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }

    // Sends and records the answer into `answers` when the callback runs.
    void send(HttpRequest request, std::vector<Answer>& answers) {
        // The callback keeps a reference, so the vector must outlive the delivery or the client.
        // The request is this method's own copy; the caller's stays without a callback.
        request.setResponseCallback([&answers](HttpClient* client, HttpResponse* response) {
            EXPECT_TRUE(MainThread::isMainThread());
            answers.push_back({response->getResponseCode(), response->getResponseData(), response->getTag(),
                               response->getErrorBuffer(), response->getResponseHeader("x-reply"),
                               response->getResponseHeader("Content-Type"), client});
        });
        HttpClient::getInstance()->send(request);
    }

    static HttpRequest request(HttpRequest::Type type, const std::string& address, const std::string& tag = "") {
        HttpRequest r;
        r.setRequestType(type);
        r.setUrl(address);
        r.setTag(tag);
        return r;
    }

    // Drains the main-thread queue until `count` answers have come (or 15 s pass).
    static bool waitFor(const std::vector<Answer>& answers, size_t count) {
        // Callbacks check that they run on the main thread, so the thread that drains takes that
        // role first.
        MainThread::setCurrentAsMain();
        auto deadline = Clock::now() + std::chrono::seconds(15);
        // The deadline turns a lost answer into a failed assertion in the caller instead of an
        // endless loop.
        while (answers.size() < count && Clock::now() < deadline) {
            MainThread::drain();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return answers.size() >= count;
    }

    httplib::Server server_;
    std::thread thread_;
    int port_ = 0;
    // Guards released_, which a server thread reads and the test thread writes.
    std::mutex hangMutex_;
    std::condition_variable hangWake_;
    bool released_ = false;
};

TEST_F(HttpClientTest, AnswersByMethodAndStatus) {
    struct Case {
        const char* name;
        HttpRequest::Type type;
        const char* path;
        std::string body;
        std::vector<std::string> headers;
        long code;
        // Empty means that the body is not compared, as for the 404, whose text the test leaves
        // open.
        std::string expectedBody;
    };
    const Case cases[] = {
        {"get with header echo", HttpRequest::Type::GET, "/echo", "", {"X-Echo: abc"}, 200, "hello abc"},
        {"header without blank", HttpRequest::Type::GET, "/echo", "", {"X-Echo:tight"}, 200, "hello tight"},
        {"post form",
         HttpRequest::Type::POST,
         "/form",
         "a=1&b=two",
         {"Content-Type:application/x-www-form-urlencoded", "Connection:close"},
         200,
         "application/x-www-form-urlencoded|a=1&b=two"},
        {"post empty body", HttpRequest::Type::POST, "/form", "", {"Content-Type: text/plain"}, 200, "text/plain|"},
        {"put", HttpRequest::Type::PUT, "/method", "data", {}, 200, "PUT:data"},
        {"delete", HttpRequest::Type::DELETE, "/method", "", {}, 200, "DELETE:"},
        {"redirect followed", HttpRequest::Type::GET, "/to-echo", "", {"X-Echo: moved"}, 200, "hello moved"},
        {"not found", HttpRequest::Type::GET, "/nowhere", "", {}, 404, ""},
        {"server error", HttpRequest::Type::GET, "/status/500", "", {}, 500, "status body"},
        {"unavailable", HttpRequest::Type::GET, "/status/503", "", {}, 503, "status body"},
    };
    std::vector<Answer> answers;
    for (const Case& c : cases) {
        HttpRequest r = request(c.type, url(c.path), c.name);
        r.setRequestData(c.body);
        r.setHeaders(c.headers);
        send(r, answers);
    }
    // All requests are sent before the first wait. Stopping here when answers are short also keeps
    // the loop below from indexing past the end.
    ASSERT_TRUE(waitFor(answers, std::size(cases)));
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.name);
        EXPECT_EQ(answers[i].tag, c.name) << "answers come in the order sent";
        EXPECT_EQ(answers[i].code, c.code);
        // A 404 or 500 is still an answer, so the error text stays empty. Only a transfer without
        // a usable answer gives -1 and a text, as the next test shows.
        EXPECT_EQ(answers[i].error, "");
        EXPECT_EQ(answers[i].client, HttpClient::getInstance());
        if (!c.expectedBody.empty()) {
            EXPECT_EQ(answers[i].body, c.expectedBody);
        }
    }
    EXPECT_EQ(answers[0].replyHeader, "reply-abc");
    EXPECT_EQ(answers[0].contentType, "text/plain");
}

TEST_F(HttpClientTest, FailuresWithoutAnAnswerGiveMinusOneAndAnErrorText) {
    // A port that was just free: nothing listens there.
    int probe = socket(AF_INET, SOCK_STREAM, 0);
    // The zeroed port lets the kernel pick a free one, and getsockname reads back which. The
    // socket never listens and is closed, so a connection to that port is refused.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ASSERT_EQ(bind(probe, reinterpret_cast<sockaddr*>(&address), length), 0);
    ASSERT_EQ(getsockname(probe, reinterpret_cast<sockaddr*>(&address), &length), 0);
    int closedPort = ntohs(address.sin_port);
    close(probe);

    HttpRequest hung = request(HttpRequest::Type::GET, url("/hang"), "hung");
    // Far below the 20 s for which the handler may wait, so it is the client's timeout that ends
    // this request.
    hung.setTimeout(0.3f);
    HttpRequest tooBig = request(HttpRequest::Type::GET, url("/big"), "too big");
    // The header under test comes second, after a well-formed one, so checking only the first
    // header would not be enough.
    auto withHeader = [this](const char* tag, std::string header) {
        HttpRequest r = request(HttpRequest::Type::GET, url("/echo"), tag);
        r.setHeaders({"Accept: */*", std::move(header)});
        return r;
    };
    struct Case {
        const char* name;
        HttpRequest request;
        // The expected result of send(). Even a request turned down at once, with false, gets its
        // callback with -1, so the wait below counts every case.
        bool accepted;
    };
    // Cases marked true fail during the transfer, those marked false before it. The NUL case gives
    // its length, 11, because a plain C string would end after the "a".
    const Case cases[] = {
        {"hung", hung, true},
        {"refused", request(HttpRequest::Type::GET, "http://127.0.0.1:" + std::to_string(closedPort) + "/x", "refused"),
         true},
        {"too big", tooBig, true},
        {"not a web address", request(HttpRequest::Type::GET, "file:///etc/passwd", "not a web address"), false},
        {"no scheme", request(HttpRequest::Type::GET, "127.0.0.1/x", "no scheme"), false},
        {"scheme only", request(HttpRequest::Type::GET, "http://", "scheme only"), false},
        {"unknown type", request(HttpRequest::Type::UNKNOWN, url("/echo"), "unknown type"), false},
        {"redirect to a file", request(HttpRequest::Type::GET, url("/to-file"), "redirect to a file"), true},
        {"header with CR LF", withHeader("header with CR LF", "X-Echo: a\r\nX-Injected: 1"), false},
        {"header with LF", withHeader("header with LF", "X-Echo: a\nX-Injected: 1"), false},
        {"header with CR", withHeader("header with CR", "X-Echo: a\rb"), false},
        {"header with NUL", withHeader("header with NUL", std::string("X-Echo: a\0b", 11)), false},
    };
    // The 100000 bytes of /big go far beyond this limit.
    HttpClient::getInstance()->setMaxResponseSize(1000);
    std::vector<Answer> answers;
    for (const Case& c : cases) {
        HttpRequest r = c.request;
        r.setResponseCallback([&answers](HttpClient*, HttpResponse* response) {
            answers.push_back({response->getResponseCode(), response->getResponseData(), response->getTag(),
                               response->getErrorBuffer(), "", "", nullptr});
        });
        EXPECT_EQ(HttpClient::getInstance()->send(r), c.accepted) << c.name;
    }
    ASSERT_TRUE(waitFor(answers, std::size(cases)));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Found by tag and not by position, since the order between requests refused at once and
        // those that fail later is not part of this test.
        auto it = std::find_if(answers.begin(), answers.end(), [&c](const Answer& a) { return a.tag == c.name; });
        ASSERT_NE(it, answers.end());
        EXPECT_EQ(it->code, -1);
        EXPECT_FALSE(it->error.empty());
        // Holds for the oversized reply too: no partial body is handed over.
        EXPECT_TRUE(it->body.empty());
    }
}

TEST_F(HttpClientTest, ManyRequestsAnswerInOrder) {
    std::vector<Answer> answers;
    const int kCount = 200;
    for (int i = 0; i < kCount; ++i) {
        // Number i is both path and tag, so a reply paired with the wrong request shows as a
        // mismatch between body and tag.
        send(request(HttpRequest::Type::GET, url("/seq/" + std::to_string(i)), std::to_string(i)), answers);
    }
    ASSERT_TRUE(waitFor(answers, kCount));
    for (int i = 0; i < kCount; ++i) {
        EXPECT_EQ(answers[i].code, 200);
        EXPECT_EQ(answers[i].body, std::to_string(i));
        EXPECT_EQ(answers[i].tag, std::to_string(i));
    }
    // With every answer delivered, the count must be back at zero.
    EXPECT_EQ(HttpClient::getInstance()->pendingRequests(), 0);
}

TEST_F(HttpClientTest, DestroyingTheClientCancelsWithoutCallbacks) {
    std::vector<Answer> answers;
    send(request(HttpRequest::Type::GET, url("/echo"), "done before"), answers);
    ASSERT_TRUE(waitFor(answers, 1));

    // One transfer stuck in progress, more queued behind it, and one answer waiting for delivery.
    send(request(HttpRequest::Type::GET, url("/seq/1"), "undelivered"), answers);
    auto deadline = Clock::now() + std::chrono::seconds(10);
    // Waits without draining: the count reaches zero when the transfer is done, while its callback
    // still sits in the main-thread queue. That makes the "undelivered" answer.
    while (HttpClient::getInstance()->pendingRequests() > 0 && Clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    send(request(HttpRequest::Type::GET, url("/hang"), "in flight"), answers);
    for (int i = 0; i < 5; ++i) {
        send(request(HttpRequest::Type::GET, url("/echo"), "queued"), answers);
    }
    // Gives the /hang request time to reach the server, so that the client is destroyed in the
    // middle of a transfer.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));

    auto start = Clock::now();
    HttpClient::destroyInstance();
    // The hung server would hold it for 20 s; the cut-off must not wait for it.
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(5));
    // Repeated drains over some 40 ms give a late callback the chance to show itself.
    for (int i = 0; i < 20; ++i) {
        MainThread::drain();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    // Seven requests were cut off: one undelivered, one in flight and five queued. None of them
    // may add an answer.
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0].tag, "done before");

    // A new client works after the old one went.
    send(request(HttpRequest::Type::GET, url("/echo"), "after"), answers);
    ASSERT_TRUE(waitFor(answers, 2));
    EXPECT_EQ(answers[1].code, 200);
}

}  // namespace
