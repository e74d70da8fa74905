#pragma once

#include <string>
#include <string_view>

namespace board::detail {

/// Replaces the file's content atomically (temporary file in the same folder, synced, renamed into place, folder
/// synced) like engine::FileUtils::writeFileAtomically, but logs nothing: the autosave retries every few seconds and
/// reports a lasting failure once itself. On failure the old file is untouched and *why holds the reason.
bool writeFileAtomicallyQuiet(const std::string& path, std::string_view data, std::string* why);

}  // namespace board::detail
