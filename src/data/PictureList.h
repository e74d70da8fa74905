#pragma once

#include <string>

namespace data {

/// Picture lists as the settings keep them: names joined by ":", the empty text being the empty list. Entries are
/// whole names, so "Import/pic_1" is never found inside "Import/pic_10".
class PictureList {
public:
    static bool contains(const std::string& list, const std::string& name);
    /// The list with the name moved to the front (or added there when it was not an entry).
    static std::string putFirst(const std::string& list, const std::string& name);
    /// The list with the name appended at the end.
    static std::string append(const std::string& list, const std::string& name);
    /// The list without the first entry equal to the name (and one ":" beside it); removed tells whether there was one.
    static std::string remove(const std::string& list, const std::string& name, bool& removed);
};

}  // namespace data
