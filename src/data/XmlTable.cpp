/*
 * Loads XML rows into a map and reads their attribute values as text, numbers or flags. parse()
 * fetches a file and hands its bytes to parseBuffer(), which drops repeated attribute names before
 * the XML parser sees them and then stores each row under its first attribute's value. Both clear
 * the old rows before anything can fail, so a failed load leaves an empty table and not the
 * previous one.
 */
#include "data/XmlTable.h"

#include <tinyxml2.h>

#include "data/detail/NumberText.h"
#include "data/detail/XmlAttributeFilter.h"
#include "engine/base/Log.h"
#include "engine/platform/FileUtils.h"

namespace data {

std::string XmlTableAttributes::convertToString(const std::string& name) const {
    auto found = values.find(name);
    return found == values.end() ? std::string() : found->second;
}

int XmlTableAttributes::convertToInt(const std::string& name) const {
    return detail::leadingInt(convertToString(name));
}

float XmlTableAttributes::convertToFloat(const std::string& name) const {
    return detail::leadingFloat(convertToString(name));
}

// "2", "-1" and "1abc" are true through their leading integer; "TRUE" and "yes" have no digits and
// do not equal "true", so they are false.
bool XmlTableAttributes::convertToBool(const std::string& name) const {
    if (convertToInt(name) != 0) {
        return true;
    }
    return convertToString(name) == "true";
}

void XmlTable::parse(const std::string& fileName) {
    rows_.clear();
    auto* files = engine::FileUtils::getInstance();
    long long size = files->getFileSize(fileName);
    // Checked before reading, so that an oversized file is not loaded into memory first.
    if (size > static_cast<long long>(kMaxFileBytes)) {
        engine::logError("XmlTable", "%s: %lld bytes is too large for a table, ignored", fileName.c_str(), size);
        return;
    }
    std::string bytes;
    if (!files->getContents(fileName, bytes)) {
        return;
    }
    parseBuffer(bytes);
}

void XmlTable::parseBuffer(std::string_view bytes) {
    rows_.clear();
    if (bytes.empty() || bytes.size() > kMaxFileBytes) {
        return;
    }
    std::string filtered;
    switch (detail::removeRepeatedAttributes(bytes, filtered)) {
        case detail::AttributeScan::Unchanged:
            break;
        case detail::AttributeScan::Filtered:
            // From here bytes views filtered, which is declared outside the switch because it must
            // outlive the Parse() call below.
            bytes = filtered;
            break;
        case detail::AttributeScan::TooMany:
            engine::logError("XmlTable", "%s", "rows with far too many attributes, table ignored");
            return;
    }
    tinyxml2::XMLDocument document(true, tinyxml2::PRESERVE_WHITESPACE);
    if (document.Parse(bytes.data(), bytes.size()) != tinyxml2::XML_SUCCESS) {
        return;
    }
    const tinyxml2::XMLElement* table = document.FirstChildElement("XML_TABLE");
    if (table == nullptr) {
        return;
    }
    for (const auto* row = table->FirstChildElement(); row != nullptr; row = row->NextSiblingElement()) {
        const tinyxml2::XMLAttribute* first = row->FirstAttribute();
        if (first == nullptr) {
            continue;  // no attribute, no key: nothing to file it under
        }
        // A key already present skips the whole row, with no merging: after id="1" a="x", a row
        // id="1" b="y" adds nothing. The element's tag name plays no part.
        auto [entry, inserted] = rows_.try_emplace(first->Value());
        if (!inserted) {
            continue;
        }
        // Starts at the first attribute again, so the key can also be read as an ordinary value of
        // its row.
        for (const auto* attribute = first; attribute != nullptr; attribute = attribute->Next()) {
            entry->second.values.try_emplace(attribute->Name(), attribute->Value());
        }
    }
}

// The pointer leads into rows_ and dangles once the next parse() or parseBuffer() clears the map.
const XmlTableAttributes* XmlTable::queryAttribute(const std::string& key) const {
    auto found = rows_.find(key);
    return found == rows_.end() ? nullptr : &found->second;
}

}  // namespace data
