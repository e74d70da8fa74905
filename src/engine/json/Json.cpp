/*
 * Parses JSON text into a RapidJSON tree and reads it through light JsonValue handles.
 * JsonDocument owns the tree; a JsonValue merely points at a node in it, and at the member name
 * when it was reached through an object, so handles must not outlive the tree or a later parse.
 * Reading is lenient: a missing member or wrong type yields an empty value, zero, null or the
 * caller's default. Parsing is strict, and root() gives out the tree only after each check in
 * parse() has passed.
 */
#include "engine/json/Json.h"

#include <rapidjson/document.h>
#include <rapidjson/error/en.h>
#include <rapidjson/memorystream.h>

#include <climits>
#include <cmath>

#include "engine/base/Log.h"
#include "engine/platform/FileUtils.h"

namespace engine {

namespace {

constexpr const char* kTag = "Json";

// Iterative parsing keeps deeply nested (or hostile) input off the call stack; the encoding check keeps invalid
// UTF-8 out of label texts; stopping after the root lets us check the rest of the buffer ourselves, because the
// parser's own end test takes a NUL byte for the end of the input. (The full-precision number path is left out: it
// stumbles on a zero significand with a large exponent, and layouts need no last-bit exactness.)
constexpr unsigned kParseFlags =
    rapidjson::kParseIterativeFlag | rapidjson::kParseValidateEncodingFlag | rapidjson::kParseStopWhenDoneFlag;

// Turns the untyped pointer kept in a JsonValue back into a RapidJSON value. Callers test for null
// first.
const rapidjson::Value* node(const void* p) {
    return static_cast<const rapidjson::Value*>(p);
}

char lowerAscii(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// Only ASCII letters are folded; other bytes, such as those of accented letters in UTF-8, must
// match exactly.
bool equalsIgnoringCase(const rapidjson::Value& name, std::string_view wanted) {
    if (name.GetStringLength() != wanted.size()) {
        return false;
    }
    const char* s = name.GetString();
    for (size_t i = 0; i < wanted.size(); ++i) {
        if (lowerAscii(s[i]) != lowerAscii(wanted[i])) {
            return false;
        }
    }
    return true;
}

bool isJsonSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

int hexDigit(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    c = lowerAscii(c);
    return c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
}

// The parser refuses a high surrogate escape without its low half but turns a lone low one ("\uDC00") into bytes
// that are not UTF-8. Runs on text that parsed, where every backslash starts an escape inside a string. Returns the
// offset of the offending backslash, or npos.
size_t findLoneLowSurrogate(std::string_view text) {
    bool afterHigh = false;
    for (size_t i = text.find('\\'); i != std::string_view::npos; i = text.find('\\', i)) {
        if (i + 5 < text.size() && text[i + 1] == 'u') {
            int code = 0;
            for (size_t k = i + 2; k < i + 6; ++k) {
                code = code * 16 + hexDigit(text[k]);
            }
            if (code >= 0xDC00 && code <= 0xDFFF && !afterHigh) {
                return i;
            }
            afterHigh = code >= 0xD800 && code <= 0xDBFF;
            i += 6;
            afterHigh = afterHigh && i < text.size() && text[i] == '\\';
        } else {
            afterHigh = false;
            i += 2;
        }
    }
    return std::string_view::npos;
}

}  // namespace

// --- JsonValue ------------------------------------------------------------------------------------------------

JsonType JsonValue::type() const {
    if (!node_) {
        return JsonType::Null;
    }
    switch (node(node_)->GetType()) {
        case rapidjson::kFalseType:
            return JsonType::False;
        case rapidjson::kTrueType:
            return JsonType::True;
        case rapidjson::kNullType:
            return JsonType::Null;
        case rapidjson::kNumberType:
            return JsonType::Number;
        case rapidjson::kStringType:
            return JsonType::String;
        case rapidjson::kArrayType:
            return JsonType::Array;
        case rapidjson::kObjectType:
            return JsonType::Object;
    }
    return JsonType::Null;
}

const char* JsonValue::name() const {
    return name_ ? node(name_)->GetString() : "";
}

std::string_view JsonValue::nameView() const {
    // Takes the stored length, so a name containing a NUL character stays whole, whereas name()
    // read as a C string ends there.
    return name_ ? std::string_view(node(name_)->GetString(), node(name_)->GetStringLength()) : std::string_view();
}

bool JsonValue::isBool() const {
    JsonType t = type();
    return t == JsonType::True || t == JsonType::False;
}

int JsonValue::size() const {
    if (!node_) {
        return 0;
    }
    const rapidjson::Value& v = *node(node_);
    if (v.IsArray()) {
        return static_cast<int>(v.Size());
    }
    if (v.IsObject()) {
        return static_cast<int>(v.MemberCount());
    }
    return 0;
}

const char* JsonValue::stringValue() const {
    // Null, not an empty string, for anything that isn't a string, so callers can tell the two
    // apart.
    return node_ && node(node_)->IsString() ? node(node_)->GetString() : nullptr;
}

std::string_view JsonValue::stringView() const {
    if (!node_ || !node(node_)->IsString()) {
        return {};
    }
    return {node(node_)->GetString(), node(node_)->GetStringLength()};
}

int JsonValue::intValue() const {
    if (!node_ || !node(node_)->IsNumber()) {
        return 0;
    }
    const rapidjson::Value& v = *node(node_);
    if (v.IsInt()) {
        return v.GetInt();
    }
    // Fractions and numbers beyond int go through double: 2.7 gives 2, -2.7 gives -2 and
    // 3000000000 gives INT_MAX. The clamping is needed because converting an out-of-range double
    // to int is undefined behaviour.
    double d = v.GetDouble();  // JSON has no NaN, but huge values do occur in damaged files
    if (d >= static_cast<double>(INT_MAX)) {
        return INT_MAX;
    }
    if (d <= static_cast<double>(INT_MIN)) {
        return INT_MIN;
    }
    return static_cast<int>(d);
}

float JsonValue::floatValue() const {
    return static_cast<float>(doubleValue());
}

double JsonValue::doubleValue() const {
    return node_ && node(node_)->IsNumber() ? node(node_)->GetDouble() : 0.0;
}

JsonValue JsonValue::itemAt(int index) const {
    // Negative indexes are refused before the cast to an unsigned type, which would turn them into
    // huge ones.
    if (!node_ || index < 0) {
        return {};
    }
    const rapidjson::Value& v = *node(node_);
    auto i = static_cast<rapidjson::SizeType>(index);
    if (v.IsArray()) {
        return i < v.Size() ? JsonValue(&v[i], nullptr) : JsonValue();
    }
    if (v.IsObject() && i < v.MemberCount()) {
        // Object members are indexed in the order they are stored, and the handle carries the name
        // along with the value.
        const auto& member = *(v.MemberBegin() + i);
        return JsonValue(&member.value, &member.name);
    }
    return {};
}

JsonValue JsonValue::find(std::string_view memberName) const {
    if (!node_ || !node(node_)->IsObject()) {
        return {};
    }
    // A linear scan in which the first match wins: with both "Size" and "size" present, either
    // spelling finds whichever comes first.
    for (const auto& member : node(node_)->GetObject()) {
        if (equalsIgnoringCase(member.name, memberName)) {
            return JsonValue(&member.value, &member.name);
        }
    }
    return {};
}

const char* JsonValue::getString(std::string_view memberName, const char* def) const {
    JsonValue v = find(memberName);
    // The default stands in for a missing member, not for one of the wrong type: a number here
    // gives null, so callers must still be ready for that.
    return v ? v.stringValue() : def;
}

int JsonValue::getInt(std::string_view memberName, int def) const {
    JsonValue v = find(memberName);
    // A member that exists but isn't a number gives 0 rather than the default.
    return v ? v.intValue() : def;
}

float JsonValue::getFloat(std::string_view memberName, float def) const {
    JsonValue v = find(memberName);
    return v ? v.floatValue() : def;
}

double JsonValue::getDouble(std::string_view memberName, double def) const {
    JsonValue v = find(memberName);
    return v ? v.doubleValue() : def;
}

bool JsonValue::getBool(std::string_view memberName, bool def) const {
    JsonValue v = find(memberName);
    return v ? v.boolValue() : def;
}

// --- JsonDocument ---------------------------------------------------------------------------------------------

struct JsonDocument::Impl {
    rapidjson::Document document;
};

JsonDocument::JsonDocument() : impl_(std::make_unique<Impl>()) {}
// Defined here, where Impl is a complete type, as destroying the unique_ptr requires.
JsonDocument::~JsonDocument() = default;
// The tree stays at the same heap address when the document moves, so values already taken from it
// remain usable with the new owner.
JsonDocument::JsonDocument(JsonDocument&&) noexcept = default;
JsonDocument& JsonDocument::operator=(JsonDocument&&) noexcept = default;

bool JsonDocument::parse(std::string_view bytes) {
    if (!impl_) {
        impl_ = std::make_unique<Impl>();  // a moved-from document can be reused
    }
    ok_ = false;
    errorText_.clear();
    errorOffset_ = 0;

    // Only a whole byte-order mark is skipped (the library's own skip drops any one of its bytes alone).
    const size_t start = bytes.substr(0, 3) == "\xef\xbb\xbf" ? 3 : 0;
    // The stream is bounded by length, so the input needs no terminating NUL.
    rapidjson::MemoryStream input(bytes.data() + start, bytes.size() - start);
    rapidjson::Document& doc = impl_->document;
    // Strings are copied into the tree rather than referenced, which lets parseFile() discard its
    // buffer afterwards. Values obtained from an earlier parse are invalid from here on.
    doc.ParseStream<kParseFlags>(input);
    if (doc.HasParseError()) {
        errorText_ = rapidjson::GetParseError_En(doc.GetParseError());
        // Offsets count from the start of the caller's bytes, including a skipped byte-order mark.
        errorOffset_ = start + doc.GetErrorOffset();
        doc.SetNull();
        return false;
    }
    // Tell() is the number of bytes consumed. For "{} x" the root ends at 2, the space moves the
    // end to 3, and as the size is 4 the error is reported at offset 3.
    size_t end = start + input.Tell();
    while (end < bytes.size() && isJsonSpace(bytes[end])) {
        ++end;
    }
    if (end != bytes.size()) {
        errorText_ = "The document root must not be followed by other values.";
        errorOffset_ = end;
        doc.SetNull();
        return false;
    }
    // Runs last because the search relies on well-formed escapes, and covers just the text that
    // parsed. Its result is relative to that slice, hence the added start.
    if (size_t lone = findLoneLowSurrogate(bytes.substr(start, end - start)); lone != std::string_view::npos) {
        errorText_ = "The surrogate pair in string is invalid.";
        errorOffset_ = start + lone;
        doc.SetNull();
        return false;
    }
    ok_ = true;
    return true;
}

bool JsonDocument::parseFile(const std::string& fileName) {
    std::string bytes;
    if (!FileUtils::getInstance()->getContents(fileName, bytes)) {
        // parse() isn't reached on this path, so a tree from an earlier call may still be held;
        // clearing the flag makes root() return an empty value.
        ok_ = false;
        errorText_ = "cannot read the file";
        errorOffset_ = 0;
        logError(kTag, "cannot read JSON file \"%s\"", fileName.c_str());
        return false;
    }
    if (!parse(bytes)) {
        logError(kTag, "JSON file \"%s\" is malformed at byte %zu: %s", fileName.c_str(), errorOffset_,
                 errorText_.c_str());
        return false;
    }
    return true;
}

JsonValue JsonDocument::root() const {
    // Both tests matter: a moved-from document has lost its tree, but its flag may still say that
    // parsing succeeded.
    if (!ok_ || !impl_) {
        return {};
    }
    // The document is itself the root value. It is cast to Value before the type is erased,
    // because node() casts back to exactly that type.
    return JsonValue(static_cast<const rapidjson::Value*>(&impl_->document), nullptr);
}

}  // namespace engine
