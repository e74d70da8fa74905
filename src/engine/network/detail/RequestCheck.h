#pragma once

#include <string>
#include <string_view>

#include "engine/network/HttpRequest.h"

namespace engine::detail {

/// Why the client does not send this request (not http:// or https://, an UNKNOWN type, a header line holding a
/// line break or a NUL), or null when it may go.
const char* refusalFor(const HttpRequest& request);

/// The text without the blanks and line ends around it.
std::string trimHeaderText(std::string_view text);

}  // namespace engine::detail
