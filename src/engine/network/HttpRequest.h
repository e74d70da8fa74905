#pragma once

#include <functional>
#include <string>
#include <vector>

namespace engine {

class HttpClient;
class HttpResponse;

/// Called on the main thread with the client and the answer (the answer lives only during the call).
using HttpCallback = std::function<void(HttpClient* client, HttpResponse* response)>;

/// One HTTP request as handed to HttpClient::send (copied there, so the caller's object may go at once).
class HttpRequest {
public:
    enum class Type { GET, POST, PUT, DELETE, UNKNOWN };

    void setRequestType(Type type) { type_ = type; }
    Type getRequestType() const { return type_; }
    /// Only http:// and https:// addresses are sent; anything else is answered with code -1.
    void setUrl(std::string url) { url_ = std::move(url); }
    const std::string& getUrl() const { return url_; }
    /// The body bytes (sent with POST and PUT, and with DELETE when not empty).
    void setRequestData(const char* data, size_t size) { body_.assign(data, size); }
    void setRequestData(std::string body) { body_ = std::move(body); }
    const std::string& getRequestData() const { return body_; }
    /// Header lines as "Name: value" (the blank after the colon is optional). A request with a line holding a line
    /// break or a NUL is not sent.
    void setHeaders(std::vector<std::string> headers) { headers_ = std::move(headers); }
    const std::vector<std::string>& getHeaders() const { return headers_; }
    /// A caller's label, handed back in the response.
    void setTag(std::string tag) { tag_ = std::move(tag); }
    const std::string& getTag() const { return tag_; }
    void setResponseCallback(HttpCallback callback) { callback_ = std::move(callback); }
    const HttpCallback& getResponseCallback() const { return callback_; }
    /// Seconds allowed to connect, and for the whole exchange; 0 uses the client's defaults.
    void setConnectTimeout(float seconds) { connectTimeout_ = seconds; }
    float getConnectTimeout() const { return connectTimeout_; }
    void setTimeout(float seconds) { timeout_ = seconds; }
    float getTimeout() const { return timeout_; }

private:
    Type type_ = Type::GET;
    std::string url_;
    std::string body_;
    std::vector<std::string> headers_;
    std::string tag_;
    HttpCallback callback_;
    float connectTimeout_ = 0.0f;
    float timeout_ = 0.0f;
};

}  // namespace engine
