#pragma once

#include <map>
#include <string>
#include <string_view>

namespace data {

/// One row of a configuration table: attribute name -> value.
class XmlTableAttributes {
public:
    std::map<std::string, std::string> values;

    /// The attribute's value, or "" when the row has none.
    std::string convertToString(const std::string& name) const;
    /// The leading decimal integer of the value (0 for "" or no digits; saturates beyond int).
    int convertToInt(const std::string& name) const;
    /// The leading decimal number of the value, in single precision (0 for "").
    float convertToFloat(const std::string& name) const;
    /// True for a non-zero integer value or exactly "true".
    bool convertToBool(const std::string& name) const;
};

/// A configuration table read from XML: every child element of the document's "XML_TABLE" element is a row, keyed
/// by the value of its first attribute. Later rows with a key already seen and repeated attribute names within a
/// row are dropped (the first wins). A missing, empty, oversized or unparsable file gives an empty table.
class XmlTable {
public:
    using Rows = std::map<std::string, XmlTableAttributes>;

    /// Files above this size are refused (no table of the game comes near it).
    static constexpr size_t kMaxFileBytes = 16u * 1024u * 1024u;

    virtual ~XmlTable() = default;

    /// Reads the file through FileUtils (search paths and any decrypting layer apply) and replaces the rows.
    void parse(const std::string& fileName);
    /// Replaces the rows with those of an XML text held in memory.
    void parseBuffer(std::string_view bytes);

    /// Every row, in byte-wise key order.
    const Rows& queryAttributes() const { return rows_; }
    /// The row with this key, or null.
    const XmlTableAttributes* queryAttribute(const std::string& key) const;

private:
    Rows rows_;
};

}  // namespace data
