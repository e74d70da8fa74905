#pragma once

#include <string>
#include <utility>
#include <vector>

#include "engine/network/HttpRequest.h"

namespace engine {

/// The answer to one request: the HTTP status (or -1 when no complete answer came), body, headers and error text.
class HttpResponse {
public:
    explicit HttpResponse(HttpRequest request) : request_(std::move(request)) {}

    const HttpRequest& getHttpRequest() const { return request_; }
    /// The request's tag.
    const std::string& getTag() const { return request_.getTag(); }
    /// The HTTP status code, or -1 when the exchange failed (refused, timed out, cut off, bad address).
    long getResponseCode() const { return code_; }
    /// True when a complete answer came with a 2xx status.
    bool isSucceed() const { return code_ >= 200 && code_ < 300; }
    /// The body bytes as received (possibly binary).
    const std::string& getResponseData() const { return body_; }
    /// The answer's header fields in the order received (of the last answer when redirected).
    const std::vector<std::pair<std::string, std::string>>& getResponseHeaders() const { return headers_; }
    /// The value of the first header field with this name (any letter case), or "" when there is none.
    std::string getResponseHeader(const std::string& name) const;
    /// What went wrong when the code is -1; empty otherwise.
    const std::string& getErrorBuffer() const { return error_; }

    // Filled in by the client.
    void setResponseCode(long code) { code_ = code; }
    void setResponseData(std::string body) { body_ = std::move(body); }
    void setResponseHeaders(std::vector<std::pair<std::string, std::string>> headers) { headers_ = std::move(headers); }
    void setErrorBuffer(std::string error) { error_ = std::move(error); }

private:
    HttpRequest request_;
    long code_ = -1;
    std::string body_;
    std::vector<std::pair<std::string, std::string>> headers_;
    std::string error_;
};

}  // namespace engine
