#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

namespace engine {

/// The kinds of JSON value, in the order the layout readers number them.
enum class JsonType { False, True, Null, Number, String, Array, Object };

/// A read-only view of one value inside a JsonDocument (valid while the document lives). A default-constructed or
/// "absent" view (a member that is not there, an index past the end) tests false and answers every getter with its
/// default. Member look-up ignores letter case (ASCII) and the first matching member wins.
class JsonValue {
public:
    JsonValue() = default;

    /// False for an absent value (not found, past the end, or the root of a failed parse).
    explicit operator bool() const { return node_ != nullptr; }
    /// The value's kind; an absent value reads as Null.
    JsonType type() const;
    bool isNull() const { return type() == JsonType::Null; }
    bool isBool() const;
    bool isNumber() const { return type() == JsonType::Number; }
    bool isString() const { return type() == JsonType::String; }
    bool isArray() const { return type() == JsonType::Array; }
    bool isObject() const { return type() == JsonType::Object; }

    /// Number of elements of an array or members of an object; 0 for anything else.
    int size() const;
    /// The member name when this value was reached as an object member (by name or by index), else "".
    const char* name() const;
    /// The whole member name including any NUL characters.
    std::string_view nameView() const;

    /// The string, or null when this is not a string. (A string holding "\u0000" ends there; use stringView.)
    const char* stringValue() const;
    /// The whole string including any NUL characters; empty when this is not a string.
    std::string_view stringView() const;
    /// The number truncated toward zero and clamped to the int range; 0 when this is not a number.
    int intValue() const;
    /// The number; 0 when this is not a number.
    float floatValue() const;
    double doubleValue() const;
    /// True only for the literal true.
    bool boolValue() const { return type() == JsonType::True; }

    /// The i-th element of an array or member of an object (with its name); absent when i is out of range.
    JsonValue itemAt(int index) const;
    /// The first member whose name equals the given one ignoring case; absent when there is none or this is not an
    /// object.
    JsonValue find(std::string_view memberName) const;
    bool has(std::string_view memberName) const { return static_cast<bool>(find(memberName)); }

    // Typed member getters. `def` is answered when the member is absent; a member of the wrong kind answers the
    // kind's "empty" value (null text, 0, false) so that a present-but-wrong member is told apart from a missing one.
    const char* getString(std::string_view memberName, const char* def = nullptr) const;
    int getInt(std::string_view memberName, int def = 0) const;
    float getFloat(std::string_view memberName, float def = 0.0f) const;
    double getDouble(std::string_view memberName, double def = 0.0) const;
    /// True only when the member is the literal true; false for any other present value.
    bool getBool(std::string_view memberName, bool def = false) const;

    /// Iterates the elements of an array or the members of an object (each view carries its member name).
    class Iterator {
    public:
        JsonValue operator*() const { return parent_->itemAt(index_); }
        Iterator& operator++() {
            ++index_;
            return *this;
        }
        bool operator!=(const Iterator& other) const { return index_ != other.index_; }

    private:
        friend class JsonValue;
        Iterator(const JsonValue* parent, int index) : parent_(parent), index_(index) {}
        const JsonValue* parent_;
        int index_;
    };
    Iterator begin() const { return Iterator(this, 0); }
    Iterator end() const { return Iterator(this, size()); }

private:
    friend class JsonDocument;
    JsonValue(const void* node, const void* name) : node_(node), name_(name) {}

    const void* node_ = nullptr;  // the parser's own value record
    const void* name_ = nullptr;  // the parser's record of the member name, when reached as a member
};

/// A parsed JSON document: owns the value tree that JsonValue views point into.
class JsonDocument {
public:
    JsonDocument();
    ~JsonDocument();
    JsonDocument(JsonDocument&&) noexcept;
    JsonDocument& operator=(JsonDocument&&) noexcept;

    /// Parses the bytes (UTF-8, strict JSON, any nesting depth). Returns false on malformed input; errorText() and
    /// errorOffset() then say what and where (byte offset), and root() is absent. Never reads past the bytes.
    bool parse(std::string_view bytes);
    /// Reads the file through FileUtils (search paths, decrypting readers) and parses it; false when the file is
    /// missing or malformed (an error line is logged either way).
    bool parseFile(const std::string& fileName);

    JsonValue root() const;
    bool ok() const { return ok_; }
    const std::string& errorText() const { return errorText_; }
    /// Byte offset of the parse error in the input.
    size_t errorOffset() const { return errorOffset_; }

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
    bool ok_ = false;
    std::string errorText_;
    size_t errorOffset_ = 0;
};

}  // namespace engine
