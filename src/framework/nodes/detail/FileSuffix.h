#pragma once

#include <string>

namespace framework::detail {

/// "btn.png" with suffix "_s" and extra "2" gives "btn_s2.png": both inserted before the extension (appended when
/// the name has none).
std::string addFileSuffix(const std::string& file, const std::string& suffix, const std::string& extra);
/// Cuts the stem at the last occurrence of the suffix ("btn_s2.png" without "_s" is "btn.png"); a name without
/// the suffix comes back unchanged.
std::string removeFileSuffix(const std::string& file, const std::string& suffix);

}  // namespace framework::detail
