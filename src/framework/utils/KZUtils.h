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
    /// folder along it is created (0755) and the full path is returned with a trailing "/". A sub-folder that is not
    /// a safe relative path (see isSafeRelativePath) is refused with an error line: nothing is created and the
    /// writable folder itself is returned.
    static std::string getWritableFolderPath(const std::string& sub = "");

    /// True for a relative path that stays below the folder it is appended to: not empty, no leading "/", no "."
    /// or ".." piece, no backslash or NUL. Picture names and category keys come from tables that a content update
    /// can replace, so every path built from them is checked with this first.
    static bool isSafeRelativePath(std::string_view path);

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
