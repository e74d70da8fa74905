/*
 * Finds a header by scanning in the order received; the length check keeps strncasecmp from
 * accepting a mere prefix.
 */
#include "engine/network/HttpResponse.h"

#include <strings.h>

namespace engine {

std::string HttpResponse::getResponseHeader(const std::string& name) const {
    for (const auto& [key, value] : headers_) {
        if (key.size() == name.size() && strncasecmp(key.c_str(), name.c_str(), name.size()) == 0) {
            return value;
        }
    }
    return {};
}

}  // namespace engine
