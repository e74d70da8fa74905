// The content server's replies are untrusted: the reply check must never crash or read past the body, and a reply it
// accepts must carry a numeric result code. The encrypted body readers get the same bytes.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "engine/base/Log.h"
#include "engine/json/Json.h"
#include "network/NetworkHelper.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    engine::setLogSink([](engine::LogLevel, const std::string&, const std::string&) {});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string body(reinterpret_cast<const char*>(data), size);
    int code = 0;
    engine::JsonDocument json;
    if (network::NetworkHelper::checkReply(200, body, code, json)) {
        if (code == -1 || !json.root().find("rt").isNumber()) {
            std::abort();
        }
        (void)json.root().getInt("time", 0);
        (void)json.root().getString("tv", "");
        (void)json.root().getString("msg", "");
    } else if (code != -1) {
        std::abort();
    }
    (void)network::NetworkHelper::decryptResponseData(1, body);
    (void)network::NetworkHelper::decryptResponseData(2, body);
    return 0;
}
