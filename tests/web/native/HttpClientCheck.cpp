// The browser's HttpClient (engine/network/HttpClientWeb.cpp) against the page's own server, in Chromium: built by
// scripts/web-test.sh into a page of its own, which tests/web/web-test.mjs opens. The page's query names the
// server's origin-relative folder holding the game's page (say "?site=/"); the same origin answers the content
// server's API.
#include <emscripten.h>

#include <cstdio>
#include <string>
#include <vector>

#include "engine/network/HttpClient.h"
#include "engine/platform/MainThread.h"

using engine::HttpClient;
using engine::HttpRequest;
using engine::HttpResponse;

// What the test page waits for.
EM_JS(void, publish, (int passedCount, int failedCount),
      { window.httpCheck = {passed : passedCount, failed : failedCount}; });

namespace {

int passed = 0;
int failed = 0;
// Tags in the order the callbacks ran; frame() joins them and compares the result with the order
// of the send() calls.
std::vector<std::string> order;

// The conditional picks one of the two counters itself, so the increment lands on passed or failed
// directly. A failed check doesn't stop the run, and the totals go to the page at the end.
void expect(bool ok, const std::string& what) {
    (ok ? passed : failed)++;
    std::printf("%s %s\n", ok ? "PASS" : "FAIL", what.c_str());
}

std::string origin() {
    return emscripten_run_script_string("location.origin");
}

HttpRequest request(HttpRequest::Type type, const std::string& url, std::string tag) {
    HttpRequest r;
    r.setRequestType(type);
    r.setUrl(url);
    r.setTag(std::move(tag));
    return r;
}

// main() raises expectedAnswers beside each request and every callback raises answers; frame()
// waits until the two meet. A new request needs both steps, and its tag in the expected order
// below.
int expectedAnswers = 0;
int answers = 0;
int frames = 0;

// Runs once per browser frame until all answers are in or the wait is over, then does the closing
// checks and publishes the totals once.
void frame() {
    engine::MainThread::drain();
    // The frame counter moves only while answers are missing. The limit is 60 * 20 = 1200 frames,
    // about 20 seconds at 60 frames a second; after it the checks run anyway, so a lost answer
    // shows up as a failed check rather than a page that hangs.
    if (answers < expectedAnswers && ++frames < 60 * 20) {
        return;
    }
    expect(answers == expectedAnswers, "every request is answered (" + std::to_string(answers) + ")");
    std::string seen;
    for (const std::string& tag : order) {
        seen += tag + " ";
    }
    // The loop above puts a space after every tag, hence the one at the end of the expected text.
    // The refused request must be answered first, like any other in the queue.
    expect(seen == "refused page missing big post ", "answers come in the order sent: " + seen);
    // Without this the next frame would repeat the closing checks and publish again with higher
    // totals.
    emscripten_cancel_main_loop();
    publish(passed, failed);
}

}  // namespace

int main() {
    engine::MainThread::setCurrentAsMain();
    HttpClient* client = HttpClient::getInstance();
    // 1u << 20 is 1048576 bytes; the limit is set before the first send, and the "big" request
    // below depends on it.
    client->setMaxResponseSize(1u << 20);  // the game's .wasm is larger
    const std::string site =
        origin() + emscripten_run_script_string("new URLSearchParams(location.search).get('site')");

    // A refusal is reported twice: send() returns false, and the callback still gets an answer
    // with code -1 and an error text. That is why this request counts in expectedAnswers too.
    HttpRequest refused = request(HttpRequest::Type::GET, "ftp://example.invalid/x", "refused");
    refused.setResponseCallback([](HttpClient*, HttpResponse* r) {
        order.push_back(r->getTag());
        ++answers;
        expect(r->getResponseCode() == -1 && !r->getErrorBuffer().empty(), "a non-web address is answered -1");
    });
    expect(!client->send(refused), "a non-web address is refused at send");
    ++expectedAnswers;

    HttpRequest page = request(HttpRequest::Type::GET, site + "index.html", "page");
    page.setHeaders({"X-Check: one"});
    page.setResponseCallback([](HttpClient*, HttpResponse* r) {
        order.push_back(r->getTag());
        ++answers;
        expect(r->getResponseCode() == 200 && r->getResponseData().find("<canvas") != std::string::npos,
               "GET of the game's page answers 200 with its body (" + std::to_string(r->getResponseCode()) + ")");
        expect(r->getResponseHeader("Content-Type").find("text/html") != std::string::npos,
               "response headers are read: " + r->getResponseHeader("Content-Type"));
    });
    expect(client->send(page), "a GET is sent");
    ++expectedAnswers;

    // A 404 is a real answer from the server, so its own status code must arrive, unlike the -1 of
    // a request that got no usable answer; only isSucceed() is false.
    HttpRequest missing = request(HttpRequest::Type::GET, site + "no-such-file", "missing");
    missing.setResponseCallback([](HttpClient*, HttpResponse* r) {
        order.push_back(r->getTag());
        ++answers;
        expect(r->getResponseCode() == 404 && !r->isSucceed(),
               "a missing file answers 404 (" + std::to_string(r->getResponseCode()) + ")");
    });
    client->send(missing);
    ++expectedAnswers;

    HttpRequest big = request(HttpRequest::Type::GET, site + "pixelart.wasm", "big");
    big.setResponseCallback([](HttpClient*, HttpResponse* r) {
        order.push_back(r->getTag());
        ++answers;
        // The body must be empty as well: the part read before the limit was hit is not handed
        // over.
        expect(r->getResponseCode() == -1 && r->getResponseData().empty(),
               "an answer over the size limit is cut off as -1");
    });
    client->send(big);
    ++expectedAnswers;

    // The page's server is the content server too: a POST to its API is answered like the game's portal expects.
    HttpRequest post = request(HttpRequest::Type::POST, origin() + "/checkversion", "post");
    post.setHeaders({"Content-Type: application/x-www-form-urlencoded"});
    post.setRequestData("pf=G&ver=1.2.1");
    post.setResponseCallback([](HttpClient*, HttpResponse* r) {
        order.push_back(r->getTag());
        ++answers;
        const std::string& body = r->getResponseData();
        // Looks for pieces of the JSON text instead of parsing it, so other fields and their order
        // don't matter. The message quotes at most 60 characters of the body.
        expect(r->getResponseCode() == 200 && body.find("\"rt\":0") != std::string::npos &&
                   body.find("\"tv\"") != std::string::npos,
               "a POST with form fields reaches the API on the page's origin (" + std::to_string(r->getResponseCode()) +
                   " " + body.substr(0, 60) + ")");
    });
    client->send(post);
    ++expectedAnswers;
    // Five requests were made, but the refused one must not count as pending, which leaves page,
    // missing, big and post. This has to be checked before the main loop starts, as the answers
    // are collected there.
    expect(client->pendingRequests() == 4,
           "four requests are pending (" + std::to_string(client->pendingRequests()) + ")");

    // A rate of 0 ties frame() to the browser's animation frames, and the last 0 lets the call
    // return. main() then ends while the loop goes on, so the callbacks use only globals and
    // capture none of main()'s locals.
    emscripten_set_main_loop(frame, 0, 0);
    return 0;
}
