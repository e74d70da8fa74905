/*
 * Turns property list XML into nested Value maps and arrays, and brace-style number text into
 * points and rects. parsePlistDict checks the document and its top element, then readDict and
 * readValue call each other down the tree, passing along the depth and one error text. The first
 * failure ends the whole read. The point and rect parsers share parseNumbers, which counts numbers
 * and pays no attention to how the braces nest.
 */
#include "engine/scene/detail/Plist.h"

#include <tinyxml2.h>

#include <charconv>
#include <cmath>
#include <cstring>
#include <vector>

#include "engine/base/NumberText.h"

namespace engine::detail {

namespace {

// Bounds the recursion between readDict and readValue, and so the stack used. The top dictionary
// is depth 0; a dictionary or array at depth 33 is refused.
constexpr int kMaxDepth = 32;

bool readValue(const tinyxml2::XMLElement* element, Value& out, int depth, std::string& error);

// Keys and values are siblings, so the loop moves two elements at a time. With a repeated key the
// later value wins. On failure the pairs read so far stay in out.
bool readDict(const tinyxml2::XMLElement* dict, ValueMap& out, int depth, std::string& error) {
    if (depth > kMaxDepth) {
        error = "dictionaries nested too deeply";
        return false;
    }
    for (const tinyxml2::XMLElement* key = dict->FirstChildElement(); key != nullptr;) {
        if (std::strcmp(key->Name(), "key") != 0) {
            error = std::string("expected <key> in a dictionary, found <") + key->Name() + ">";
            return false;
        }
        const tinyxml2::XMLElement* value = key->NextSiblingElement();
        if (value == nullptr) {
            error = std::string("key '") + (key->GetText() ? key->GetText() : "") + "' has no value";
            return false;
        }
        Value v;
        if (!readValue(value, v, depth + 1, error)) {
            return false;
        }
        out[key->GetText() ? key->GetText() : ""] = std::move(v);
        key = value->NextSiblingElement();
    }
    return true;
}

bool readValue(const tinyxml2::XMLElement* element, Value& out, int depth, std::string& error) {
    const char* name = element->Name();
    const char* text = element->GetText() ? element->GetText() : "";
    if (std::strcmp(name, "dict") == 0) {
        ValueMap map;
        if (!readDict(element, map, depth, error)) {
            return false;
        }
        out = Value(std::move(map));
    } else if (std::strcmp(name, "array") == 0) {
        if (depth > kMaxDepth) {
            error = "arrays nested too deeply";
            return false;
        }
        // Collected locally and moved to out at the end, so a bad item leaves out as it was.
        ValueVector items;
        for (const tinyxml2::XMLElement* item = element->FirstChildElement(); item != nullptr;
             item = item->NextSiblingElement()) {
            Value v;
            if (!readValue(item, v, depth + 1, error)) {
                return false;
            }
            items.push_back(std::move(v));
        }
        out = Value(std::move(items));
    } else if (std::strcmp(name, "string") == 0) {
        out = Value(std::string(text));
    } else if (std::strcmp(name, "integer") == 0) {
        int v = 0;
        const char* end = text + std::strlen(text);
        // Reading stops at the first character that is not a digit, so "12px" gives 12, while an
        // empty text, a leading blank or a leading plus sign is refused.
        if (std::from_chars(text, end, v).ec != std::errc()) {
            error = std::string("bad integer '") + text + "'";
            return false;
        }
        out = Value(v);
    } else if (std::strcmp(name, "real") == 0) {
        float v = 0;
        const char* end = text + std::strlen(text);
        if (parseNumberText(text, end, v).ec != std::errc() || !std::isfinite(v)) {
            error = std::string("bad real '") + text + "'";
            return false;
        }
        out = Value(v);
    } else if (std::strcmp(name, "true") == 0) {
        out = Value(true);
    } else if (std::strcmp(name, "false") == 0) {
        out = Value(false);
    } else {
        // Dates, data and unknown elements carry nothing a sprite sheet needs.
        out = Value();
    }
    return true;
}

// Braces, commas and blanks all count as separators, so "{{1,2},{3,4}}" and "1 2 3 4" both give
// four numbers.
bool parseNumbers(const std::string& text, size_t count, float* out) {
    size_t found = 0;
    const char* p = text.data();
    const char* end = p + text.size();
    while (p < end) {
        const char c = *p;
        if (c == '{' || c == '}' || c == ',' || c == ' ' || c == '\t' || c == '\n' || c == '\r') {
            ++p;
            continue;
        }
        // Tested before writing because out has room for just count floats; a fifth number in a
        // rect ends here.
        if (found == count) {
            return false;
        }
        float v = 0;
        auto [next, ec] = parseNumberText(p, end, v);
        if (ec != std::errc() || !std::isfinite(v)) {
            return false;
        }
        out[found++] = v;
        p = next;
    }
    return found == count;
}

}  // namespace

bool parsePlistDict(std::string_view xml, ValueMap& out, std::string& error) {
    tinyxml2::XMLDocument doc;
    if (doc.Parse(xml.data(), xml.size()) != tinyxml2::XML_SUCCESS) {
        error = std::string("not a property list: ") + (doc.ErrorStr() ? doc.ErrorStr() : "XML error");
        return false;
    }
    const tinyxml2::XMLElement* root = doc.RootElement();
    // The <plist> wrapper is optional: a bare <dict> root is read as well.
    if (root != nullptr && std::strcmp(root->Name(), "plist") == 0) {
        root = root->FirstChildElement();
    }
    if (root == nullptr || std::strcmp(root->Name(), "dict") != 0) {
        error = "the property list has no top dictionary";
        return false;
    }
    // Cleared after the checks above, so text refused by them leaves the caller's map untouched,
    // whereas a failure further down leaves a partly filled one.
    out.clear();
    return readDict(root, out, 0, error);
}

// Parses into a local array first, so out keeps its old value on failure; parsePlistRect does the
// same.
bool parsePlistPoint(const std::string& text, Vec2& out) {
    float v[2];
    if (!parseNumbers(text, 2, v)) {
        return false;
    }
    out = Vec2(v[0], v[1]);
    return true;
}

bool parsePlistRect(const std::string& text, Rect& out) {
    float v[4];
    if (!parseNumbers(text, 4, v)) {
        return false;
    }
    out = Rect(v[0], v[1], v[2], v[3]);
    return true;
}

}  // namespace engine::detail
