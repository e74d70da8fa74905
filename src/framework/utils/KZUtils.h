#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace framework {

/// Static utilities shared by the whole game.
class KZUtils {
public:
    /// Wall-clock milliseconds since 1970.
    static std::int64_t millisecond();

    /// The engine's writable folder with a trailing "/". With a sub-folder ("pictureData/Import"), every missing
    /// folder along it is created (0755) and the full path is returned with a trailing "/".
    static std::string getWritableFolderPath(const std::string& sub = "");

    /// The pieces of text between occurrences of the separator, empty pieces included: "" gives one empty piece,
    /// "a:" gives "a" and "".
    static std::vector<std::string> split(std::string_view text, char separator);
    /// The same, appended to out.
    static void split(std::string_view text, char separator, std::vector<std::string>& out);

    /// The package name with the suffix of the distribution channel appended unless it already ends with it;
    /// unknown channels add nothing.
    static std::string getFullPackageName(const std::string& package, const std::string& channel);
};

}  // namespace framework
