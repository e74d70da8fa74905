#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "engine/base/Log.h"
#include "engine/platform/FileUtils.h"
#include "model/detail/TextFormat.h"

namespace model::detail {

/// Reads the whole file through FileUtils (search paths and any decrypting reader apply) into bytes and gives the
/// text up to the first NUL; nothing when the file cannot be read.
inline std::optional<std::string_view> readText(const std::string& path, std::string& bytes, const char* caller) {
    if (!engine::FileUtils::getInstance()->getContents(path, bytes)) {
        engine::logDebug("KZUtils", "%s: %s", caller, ("cannot read " + path).c_str());
        return std::nullopt;
    }
    return untilNul(bytes);
}

}  // namespace model::detail
