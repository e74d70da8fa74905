/*
 * Puts a suffix into a file name, or cuts it out again, by splitting the path where the extension
 * starts, so that folder and extension survive.
 */
#include "framework/nodes/detail/FileSuffix.h"

namespace framework::detail {

namespace {
// The extension starts at the last dot after the last slash.
size_t extensionStart(const std::string& file) {
    const size_t slash = file.find_last_of('/');
    const size_t dot = file.find_last_of('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) {
        return file.size();
    }
    return dot;
}
}  // namespace

std::string addFileSuffix(const std::string& file, const std::string& suffix, const std::string& extra) {
    const size_t ext = extensionStart(file);
    return file.substr(0, ext) + suffix + extra + file.substr(ext);
}

std::string removeFileSuffix(const std::string& file, const std::string& suffix) {
    if (suffix.empty()) {
        return file;
    }
    const size_t ext = extensionStart(file);
    const std::string stem = file.substr(0, ext);
    const size_t at = stem.rfind(suffix);
    const size_t slash = stem.find_last_of('/');
    // A match in the folder part does not count: for "ui_s/btn.png" and "_s" the match at 2 lies
    // before the slash at 4, and cutting there would lose the file name.
    if (at == std::string::npos || (slash != std::string::npos && at < slash)) {
        return file;
    }
    return stem.substr(0, at) + file.substr(ext);
}

}  // namespace framework::detail
