#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/base/Value.h"
#include "engine/json/Json.h"
#include "engine/network/HttpRequest.h"

namespace network {

/// The content server's request protocol: form-encoded POST requests with two fixed headers, answered by JSON
/// objects whose integer "rt" is 0 on success. Requests go through the engine's HTTP client (a worker thread) and
/// their callbacks run on the main thread.
class NetworkHelper {
public:
    /// Called with the result code ("rt", or -1 when there was no usable answer) and the reply object (absent when
    /// there is none). The object lives only during the call.
    using RequestCallback = std::function<void(int code, const engine::JsonValue& json)>;

    /// The server's base address (scheme and host, no trailing "/"). Empty means the settings key "serverAddress"
    /// when set, else this build's setting (https; empty in the browser build, which asks the site the page came
    /// from). Tests point it at a local server.
    static std::string s_server;
    /// The base address in force.
    static std::string serverAddress();

    virtual ~NetworkHelper() = default;

    /// Sends a POST to the address and returns at once; the callback runs later on the main thread.
    virtual void sendRequest(const std::string& url, const engine::HttpCallback& callback,
                             const std::vector<std::string>& headers, const std::string& body);
    /// The adapter every request uses: checks the answer and calls the callback with the code and the object.
    virtual void defaultHttpCallback(engine::HttpClient* client, engine::HttpResponse* response,
                                     const RequestCallback& callback);

    /// Checks the answer: false (code -1) for no answer, an error status, a body that is not JSON, or an object
    /// without a numeric "rt"; the document holds the parsed body whenever it parsed.
    static bool checkReponseCode(engine::HttpResponse* response, int& outCode, engine::JsonDocument& outJson);
    /// The same check on a status and body (the part the fuzzer exercises).
    static bool checkReply(long status, std::string_view body, int& outCode, engine::JsonDocument& outJson);
    static std::string processResponseData(std::string_view body);

    /// The form text "name=value&..." of the fields (values as printC2DXValue renders them, not percent-encoded).
    static std::string generateRequestData(const engine::ValueMap& fields, int type = 0);
    static std::vector<std::string> generateHeaders(int type = 0);
    static std::string getApiUrl(const std::string& base, const std::string& path) { return base + path; }

    /// Optional body encryption: 0 none, 1 Triple-DES + Base64, 2 byte step + AES-128 + Base64 (replies of types 1
    /// and 2 get the byte step after decrypting).
    static std::string encryptRequestData(int type, const std::string& text);
    static std::string decryptResponseData(int type, const std::string& text);
    /// XORs even bytes with one constant and odd bytes with the other; its own inverse.
    static std::string xorData(const std::string& text, unsigned char evenByte, unsigned char oddByte);
    static void getEncryptionKeyAndIV(int type, std::string& outKey, std::string& outIV);

    /// One value as the form renders it.
    static std::string printC2DXValue(const engine::Value& value);

    /// The device clock as decimal text.
    static std::string getTimeInSecond();
    static std::string getTimeInMilliSecond();

    static std::string getPlatformName() { return "G"; }
    static std::string getApplicationVersionNumber();
    static std::string getApplicationId();
    static std::string getLanguageCode();

protected:
    NetworkHelper();
    /// Builds and sends a type-0 request to the server path; the reply reaches the callback through
    /// defaultHttpCallback.
    void post(const std::string& path, const engine::ValueMap& fields, RequestCallback callback);

private:
    // Answers that arrive after this object went are dropped.
    std::shared_ptr<int> alive_;
};

}  // namespace network
