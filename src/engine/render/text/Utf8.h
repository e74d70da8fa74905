#pragma once

#include <string>
#include <string_view>

namespace engine {

/// Decodes UTF-8. Malformed, overlong or truncated sequences and surrogates become U+FFFD each; never reads past
/// the input.
std::u32string utf8ToUtf32(std::string_view text);

}  // namespace engine
