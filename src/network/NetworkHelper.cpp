/*
 * Turns field maps into form-encoded POST requests and turns raw answers into a result code with a
 * JSON document. On the way out, post renders the fields, passes them through encryptRequestData
 * and hands the text to sendRequest. On the way back, defaultHttpCallback runs checkReponseCode,
 * and checkReply decodes the body through processResponseData before parsing it. post and
 * processResponseData each choose type 0 themselves, so a move to an encrypted type has to be made
 * in both.
 */
#include "network/NetworkHelper.h"

#include <chrono>
#include <cinttypes>
#include <cstdio>

#include "data/ConfigLanguageSetting.h"
#include "data/ConfigTemplates.h"
#include "engine/base/Log.h"
#include "engine/network/HttpClient.h"
#include "engine/network/HttpResponse.h"
#include "engine/platform/SettingsStore.h"
#include "kit/crypto/QMCryptUtils.h"
#include "network/NetworkBridge.h"
#include "network/ProtocolSettings.h"

namespace network {

namespace {
constexpr const char* kTag = "KZUtils";

void logCheck(const char* message) {
    engine::logDebug(kTag, "%s: %s", "checkReponseCode", message);
}
}  // namespace

// Starts empty, so serverAddress falls through to the stored setting until something assigns this.
std::string NetworkHelper::s_server;

// The integer's value is never read. Only its lifetime counts: when this object goes, the weak
// pointers held by waiting answers expire.
NetworkHelper::NetworkHelper() : alive_(std::make_shared<int>(0)) {}

// The first non-empty source wins. Nothing is cached, so a changed setting takes effect with the
// next request.
std::string NetworkHelper::serverAddress() {
    if (!s_server.empty()) {
        return s_server;
    }
    std::string stored = engine::SettingsStore::getInstance()->getStringForKey("serverAddress", "");
    if (!stored.empty()) {
        return stored;
    }
    // A build without an address of its own (the browser's) asks the site the page came from.
    return build::kServerAddress[0] != '\0' ? std::string(build::kServerAddress) : engine::HttpClient::pageOrigin();
}

void NetworkHelper::sendRequest(const std::string& url, const engine::HttpCallback& callback,
                                const std::vector<std::string>& headers, const std::string& body) {
    engine::logDebug(kTag, " === SEND REQUEST : %s === ", url.c_str());
    engine::HttpRequest request;
    request.setRequestType(engine::HttpRequest::Type::POST);
    request.setUrl(url);
    request.setResponseCallback(callback);
    request.setHeaders(headers);
    request.setRequestData(body);
    engine::HttpClient::getInstance()->send(request);
}

void NetworkHelper::defaultHttpCallback(engine::HttpClient*, engine::HttpResponse* response,
                                        const RequestCallback& callback) {
    int code = -1;
    engine::JsonDocument json;
    // The callback runs after a failed check too. json can then still hold a parsed body, for
    // instance an object without "rt", so a receiver must look at the code before relying on the
    // members.
    bool ok = checkReponseCode(response, code, json);
    if (callback) {
        callback(ok ? code : -1, json.root());
    }
}

bool NetworkHelper::checkReponseCode(engine::HttpResponse* response, int& outCode, engine::JsonDocument& outJson) {
    if (!response) {
        outCode = -1;
        outJson = engine::JsonDocument();
        logCheck("Error Code -1, Dosen't Get a Response.");
        return false;
    }
    return checkReply(response->getResponseCode(), response->getResponseData(), outCode, outJson);
}

// Only status 200 gets as far as the parser; one such as 204 fails without a log line. True means
// that a code was read, not that the server agreed: {"rt":5} returns true with outCode 5, and the
// caller still has to compare it with 0.
bool NetworkHelper::checkReply(long status, std::string_view body, int& outCode, engine::JsonDocument& outJson) {
    // Both outputs are reset before any check, so a document reused by the caller cannot keep an
    // earlier answer when this one fails.
    outCode = -1;
    outJson = engine::JsonDocument();
    if (status == -1) {
        logCheck("Error Code -1, Dosen't Get a Response.");
        return false;
    }
    if (status == 400 || status == 404) {
        logCheck("Error Code 400 or 404.");
        return false;
    }
    if (status == 500 || status == 503) {
        logCheck("Error Code 500 or 503.");
        return false;
    }
    if (status != 200) {
        return false;
    }
    engine::JsonDocument parsed;
    if (!parsed.parse(processResponseData(body))) {
        logCheck("Response data not in valid Json format. ");
        return false;
    }
    // Moved out before "rt" is examined, so that the caller can still read other members of a
    // reply that fails the next check.
    outJson = std::move(parsed);
    // "rt" must be a number: the reader answers 0 for a member of another kind, which would read as success.
    engine::JsonValue rt = outJson.root().isObject() ? outJson.root().find("rt") : engine::JsonValue();
    outCode = rt.isNumber() ? rt.intValue() : -1;
    // -1 doubles as the mark for a missing code, so a reply that really carries {"rt":-1} is
    // refused in the same way.
    if (outCode == -1) {
        logCheck("Response Json dosesn't have the RTCode field.");
        return false;
    }
    return true;
}

std::string NetworkHelper::processResponseData(std::string_view body) {
    return decryptResponseData(0, std::string(body));
}

std::string NetworkHelper::generateRequestData(const engine::ValueMap& fields, int) {
    std::string out;
    for (const auto& [name, value] : fields) {
        // Every pair adds at least "=", so out is empty only before the first one. Fields pf "G"
        // and ver "1.2" give "pf=G&ver=1.2" if the map yields them in that order.
        if (!out.empty()) {
            out += '&';
        }
        out += name;
        out += '=';
        out += printC2DXValue(value);
    }
    return out;
}

std::vector<std::string> NetworkHelper::generateHeaders(int) {
    return {"Content-Type:application/x-www-form-urlencoded", "Connection:close"};
}

// Parity is counted from the start of text, so data has to be passed whole: a second piece cut at
// an odd offset would have the two bytes swapped.
std::string NetworkHelper::xorData(const std::string& text, unsigned char evenByte, unsigned char oddByte) {
    std::string out = text;
    for (size_t i = 0; i < out.size(); ++i) {
        out[i] = static_cast<char>(static_cast<unsigned char>(out[i]) ^ ((i % 2 == 0) ? evenByte : oddByte));
    }
    return out;
}

// A type other than 1 or 2 yields an empty key and IV; the callers then return their text
// unchanged.
void NetworkHelper::getEncryptionKeyAndIV(int type, std::string& outKey, std::string& outIV) {
    if (type == 1) {
        outKey = build::kDesKey;
        outIV = build::kDesIv;
    } else if (type == 2) {
        outKey = build::kAesKey;
        outIV = build::kAesIv;
    } else {
        outKey.clear();
        outIV.clear();
    }
}

std::string NetworkHelper::encryptRequestData(int type, const std::string& text) {
    std::string key;
    std::string iv;
    getEncryptionKeyAndIV(type, key, iv);
    if (type == 1) {
        return kit::QMCryptUtils::base64Encode(kit::QMCryptUtils::tripleDESEncode(key, iv, text));
    }
    if (type == 2) {
        // The byte step comes before AES here, so decryptResponseData has to undo AES first and
        // apply the byte step last.
        return kit::QMCryptUtils::base64Encode(
            kit::QMCryptUtils::AESEncode(key, iv, xorData(text, build::kXorEven, build::kXorOdd)));
    }
    return text;
}

std::string NetworkHelper::decryptResponseData(int type, const std::string& text) {
    std::string key;
    std::string iv;
    getEncryptionKeyAndIV(type, key, iv);
    // Replies of type 1 get the byte step although requests of type 1 do not, so this does not
    // reverse encryptRequestData(1, ...).
    if (type == 1) {
        return xorData(kit::QMCryptUtils::tripleDESDecode(key, iv, kit::QMCryptUtils::base64Decode(text)),
                       build::kXorEven, build::kXorOdd);
    }
    if (type == 2) {
        return xorData(kit::QMCryptUtils::AESDecode(key, iv, kit::QMCryptUtils::base64Decode(text)), build::kXorEven,
                       build::kXorOdd);
    }
    return text;
}

// Lists and maps are rendered by recursion, each number by its own type's rule. A list of INTEGER
// 1, FLOAT 2.5 and DOUBLE 2.9 becomes "[1,2.50,2]": floats keep two decimals, doubles lose their
// fraction.
std::string NetworkHelper::printC2DXValue(const engine::Value& value) {
    using Type = engine::Value::Type;
    switch (value.getType()) {
        case Type::INTEGER:
            return std::to_string(value.asInt());
        case Type::STRING:
            return value.asString();
        case Type::FLOAT: {
            // The largest float has 39 digits before the point, so with sign, point, two decimals
            // and terminator it fits.
            char text[64];
            std::snprintf(text, sizeof text, "%.2f", static_cast<double>(value.asFloat()));
            return text;
        }
        case Type::DOUBLE: {
            // NaN fails both range comparisons and is caught by d != d, which gives 0. The limit
            // 9.2e18 lies a little under 2^63, so the few values between the two are clamped as
            // well.
            double d = value.asDouble();
            // Outside the 64-bit range the truncation is undefined; clamp instead.
            long long whole = d >= 9.2e18    ? INT64_MAX
                              : d <= -9.2e18 ? INT64_MIN
                              : d != d       ? 0
                                             : static_cast<long long>(d);
            char text[32];
            std::snprintf(text, sizeof text, "%lld", whole);
            return text;
        }
        case Type::VECTOR: {
            std::string out = "[";
            const engine::ValueVector& items = value.asValueVector();
            for (size_t i = 0; i < items.size(); ++i) {
                if (i > 0) {
                    out += ',';
                }
                out += printC2DXValue(items[i]);
            }
            return out + "]";
        }
        case Type::MAP: {
            std::string out = "{";
            bool first = true;
            for (const auto& [key, item] : value.asValueMap()) {
                if (!first) {
                    out += ',';
                }
                first = false;
                out += '"' + key + "\":" + printC2DXValue(item);
            }
            return out + "}";
        }
        default:
            ENGINE_CHECK(false, "a request field must be a number, a text, a list or a map");
            return "";
    }
}

// Follows the device clock, including changes the player makes to it, unlike
// NetworkPortal::getServerTime after a synchronisation.
std::string NetworkHelper::getTimeInSecond() {
    using namespace std::chrono;
    return std::to_string(duration_cast<seconds>(system_clock::now().time_since_epoch()).count());
}

std::string NetworkHelper::getTimeInMilliSecond() {
    using namespace std::chrono;
    return std::to_string(duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count());
}

std::string NetworkHelper::getApplicationVersionNumber() {
    return NetworkBridge::get().getAppVersion();
}

std::string NetworkHelper::getApplicationId() {
    data::CommonTemplate* id = data::CommonTemplate::Tem("Google:THIS_APP_ID");
    return id ? id->value : "";
}

// Languages without a case of their own share "100".
std::string NetworkHelper::getLanguageCode() {
    switch (data::ConfigLanguageSetting::instance()->getCurLanguage()) {
        case 1:
            return "200";
        case 2:
            return "300";
        case 7:
            return "400";
        case 12:
            return "500";
        case 5:
            return "600";
        default:
            return "100";
    }
}

void NetworkHelper::post(const std::string& path, const engine::ValueMap& fields, RequestCallback callback) {
    // A weak pointer, so a waiting request does not keep alive_ in existence. The lambda tests it
    // before touching this, which may already be gone when the answer comes.
    std::weak_ptr<int> alive = alive_;
    auto onAnswer = [this, alive, callback = std::move(callback)](engine::HttpClient* client,
                                                                  engine::HttpResponse* response) {
        if (!alive.expired()) {
            defaultHttpCallback(client, response, callback);
        }
    };
    sendRequest(getApiUrl(serverAddress(), path), onAnswer, generateHeaders(0),
                encryptRequestData(0, generateRequestData(fields, 0)));
}

}  // namespace network
