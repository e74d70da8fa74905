/*
 * Edits ":"-joined name lists by splitting the text into entries, working on whole entries and
 * joining them again; nothing is kept between calls.
 */
#include "data/PictureList.h"

#include <algorithm>
#include <vector>

#include "framework/utils/KZUtils.h"

namespace data {
namespace {

std::vector<std::string> entries(const std::string& list) {
    // An empty text means no entries at all, rather than one entry with an empty name.
    if (list.empty()) {
        return {};
    }
    return framework::KZUtils::split(list, ':');
}

std::string join(const std::vector<std::string>& pieces) {
    std::string list;
    for (size_t i = 0; i < pieces.size(); ++i) {
        if (i > 0) {
            list.push_back(':');
        }
        list += pieces[i];
    }
    return list;
}

}  // namespace

bool PictureList::contains(const std::string& list, const std::string& name) {
    auto pieces = entries(list);
    return std::find(pieces.begin(), pieces.end(), name) != pieces.end();
}

std::string PictureList::putFirst(const std::string& list, const std::string& name) {
    // In both cases nothing would follow the name, and the code below would leave a stray ":" ("a"
    // put first in "a" would give "a:").
    if (list.empty() || list == name) {
        return name;
    }
    bool removed = false;
    // Just the first match goes, so putting "b" first in "a:b:b" gives "b:a:b".
    std::string rest = remove(list, name, removed);
    return name + ":" + rest;
}

std::string PictureList::append(const std::string& list, const std::string& name) {
    return list.empty() ? name : list + ":" + name;
}

std::string PictureList::remove(const std::string& list, const std::string& name, bool& removed) {
    auto pieces = entries(list);
    auto found = std::find(pieces.begin(), pieces.end(), name);
    removed = found != pieces.end();
    if (!removed) {
        return list;
    }
    pieces.erase(found);
    return join(pieces);
}

}  // namespace data
