/*
 * Holds one value of a chosen type in a variant and converts it on reading. getType() is the
 * variant's index, so the Type enum and the Storage alternatives must keep the same order.
 * Containers sit behind a unique_ptr that must not be null while the tag names a container,
 * because the readers dereference it unchecked. asByte() builds on asInt(), which falls back to
 * asDouble() for types it does not read itself. A type that does not fit reads as 0, false, empty
 * text or an empty container.
 */
#include "engine/base/Value.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "engine/base/NumberText.h"

namespace engine {

namespace {

// NaN and the infinities get fixed spellings here, so only finite values reach
// shortestNumberText().
template <typename T>
std::string shortestText(T v) {
    if (std::isnan(v)) {
        return "nan";
    }
    if (std::isinf(v)) {
        return v < 0 ? "-inf" : "inf";
    }
    return shortestNumberText(v);
}

// strtod() leaves end at begin when no number leads the text, which counts as 0. Trailing text is
// ignored: "12px" gives 12 and "px" gives 0.
double parseNumber(const std::string& s) {
    const char* begin = s.c_str();
    char* end = nullptr;
    double v = std::strtod(begin, &end);
    return end == begin ? 0.0 : v;
}

// Clamps to the int range so out-of-range input never hits undefined conversion.
int toInt(double v) {
    // NaN fails both range comparisons below, so without this test it would reach the cast, whose
    // result is undefined.
    if (std::isnan(v)) {
        return 0;
    }
    if (v >= static_cast<double>(std::numeric_limits<int>::max())) {
        return std::numeric_limits<int>::max();
    }
    if (v <= static_cast<double>(std::numeric_limits<int>::min())) {
        return std::numeric_limits<int>::min();
    }
    return static_cast<int>(v);
}

std::string keyText(const std::string& k) {
    return k;
}
std::string keyText(int k) {
    return std::to_string(k);
}

// The const container getters return references, so the empty result has to be an object that
// outlives the call.
const ValueVector kEmptyVector;
const ValueMap kEmptyMap;
const ValueMapIntKey kEmptyIntMap;

}  // namespace

const Value Value::Null;

Value::Value() = default;
Value::Value(uint8_t v) : data_(v) {}
Value::Value(int v) : data_(v) {}
Value::Value(float v) : data_(v) {}
Value::Value(double v) : data_(v) {}
Value::Value(bool v) : data_(v) {}
// A null pointer becomes an empty string. Without this overload a string literal would convert to
// bool, which ranks above the conversion to std::string.
Value::Value(const char* v) : data_(std::string(v != nullptr ? v : "")) {}
Value::Value(std::string v) : data_(std::move(v)) {}
Value::Value(ValueVector v) : data_(std::make_unique<ValueVector>(std::move(v))) {}
Value::Value(ValueMap v) : data_(std::make_unique<ValueMap>(std::move(v))) {}
Value::Value(ValueMapIntKey v) : data_(std::make_unique<ValueMapIntKey>(std::move(v))) {}
Value::Value(const Value& other) : data_(copyStorage(other.data_)) {}
Value::Value(Value&& other) noexcept : data_(std::move(other.data_)) {
    // A moved-from variant keeps its tag, so without the reset the source would still claim to be
    // a container while its pointer is null, and the next read would dereference it.
    other.data_ = std::monostate{};
}
Value::~Value() = default;

Value& Value::operator=(const Value& other) {
    if (this != &other) {
        // copyStorage() finishes the copy before the old contents go, so a value can be assigned
        // from an element of its own container.
        data_ = copyStorage(other.data_);
    }
    return *this;
}

Value& Value::operator=(Value&& other) noexcept {
    if (this != &other) {
        data_ = std::move(other.data_);
        other.data_ = std::monostate{};
    }
    return *this;
}

Value::Storage Value::copyStorage(const Storage& s) {
    return std::visit(
        [](const auto& v) -> Storage {
            using T = std::decay_t<decltype(v)>;
            // A unique_ptr cannot be copied, so a new container is made from the pointed-to one.
            // Its elements go through Value's copy constructor, which makes the copy deep at every
            // level.
            if constexpr (std::is_same_v<T, std::unique_ptr<ValueVector>> ||
                          std::is_same_v<T, std::unique_ptr<ValueMap>> ||
                          std::is_same_v<T, std::unique_ptr<ValueMapIntKey>>) {
                return std::make_unique<typename T::element_type>(*v);
            } else {
                return v;
            }
        },
        s);
}

bool Value::isNumber() const {
    Type t = getType();
    return t == Type::BYTE || t == Type::INTEGER || t == Type::FLOAT || t == Type::DOUBLE;
}

double Value::asDouble() const {
    switch (getType()) {
        case Type::BYTE:
            return std::get<uint8_t>(data_);
        case Type::INTEGER:
            return std::get<int>(data_);
        case Type::FLOAT:
            return std::get<float>(data_);
        case Type::DOUBLE:
            return std::get<double>(data_);
        case Type::BOOLEAN:
            return std::get<bool>(data_) ? 1.0 : 0.0;
        case Type::STRING:
            return parseNumber(std::get<std::string>(data_));
        default:
            return 0.0;
    }
}

int Value::asInt() const {
    switch (getType()) {
        case Type::BYTE:
            return std::get<uint8_t>(data_);
        case Type::INTEGER:
            return std::get<int>(data_);
        case Type::STRING: {
            // Integers parse exactly (no round trip through double for large values).
            const std::string& s = std::get<std::string>(data_);
            const char* begin = s.c_str();
            char* end = nullptr;
            long v = std::strtol(begin, &end, 10);
            // A '.' or an exponent after the digits means more than a plain integer, so the text
            // is parsed again as a double: "3.9" gives 3, and "1e3" gives 1000 where strtol()
            // alone would give 1. Otherwise the result is clamped, since long may be wider than
            // int.
            if (end != begin && *end != '.' && *end != 'e' && *end != 'E') {
                return static_cast<int>(
                    std::clamp<long>(v, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
            }
            return toInt(parseNumber(s));
        }
        default:
            return toInt(asDouble());
    }
}

uint8_t Value::asByte() const {
    if (getType() == Type::BYTE) {
        return std::get<uint8_t>(data_);
    }
    // Clamped instead of wrapped: 300 gives 255 and -5 gives 0.
    return static_cast<uint8_t>(std::clamp(asInt(), 0, 255));
}

float Value::asFloat() const {
    if (getType() == Type::FLOAT) {
        return std::get<float>(data_);
    }
    return static_cast<float>(asDouble());
}

bool Value::asBool() const {
    switch (getType()) {
        case Type::BOOLEAN:
            return std::get<bool>(data_);
        case Type::STRING: {
            std::string s = std::get<std::string>(data_);
            std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
            // The text is not parsed as a number here, so "0.0" is true although the number 0.0 is
            // false.
            return !(s.empty() || s == "0" || s == "false");
        }
        case Type::NONE:
        case Type::VECTOR:
        case Type::MAP:
        case Type::INT_KEY_MAP:
            return false;
        default:
            return asDouble() != 0.0;
    }
}

std::string Value::asString() const {
    switch (getType()) {
        case Type::BYTE:
            return std::to_string(std::get<uint8_t>(data_));
        case Type::INTEGER:
            return std::to_string(std::get<int>(data_));
        case Type::FLOAT:
            return shortestText(std::get<float>(data_));
        case Type::DOUBLE:
            return shortestText(std::get<double>(data_));
        case Type::BOOLEAN:
            return std::get<bool>(data_) ? "true" : "false";
        case Type::STRING:
            return std::get<std::string>(data_);
        default:
            return {};
    }
}

const ValueVector& Value::asValueVector() const {
    return getType() == Type::VECTOR ? *std::get<std::unique_ptr<ValueVector>>(data_) : kEmptyVector;
}
const ValueMap& Value::asValueMap() const {
    return getType() == Type::MAP ? *std::get<std::unique_ptr<ValueMap>>(data_) : kEmptyMap;
}
const ValueMapIntKey& Value::asIntKeyMap() const {
    return getType() == Type::INT_KEY_MAP ? *std::get<std::unique_ptr<ValueMapIntKey>>(data_) : kEmptyIntMap;
}

// Access to a value of another type discards what it held, so a null value can be filled directly.
// The reference is good only while this value keeps the container.
ValueVector& Value::asValueVector() {
    if (getType() != Type::VECTOR) {
        data_ = std::make_unique<ValueVector>();
    }
    return *std::get<std::unique_ptr<ValueVector>>(data_);
}
ValueMap& Value::asValueMap() {
    if (getType() != Type::MAP) {
        data_ = std::make_unique<ValueMap>();
    }
    return *std::get<std::unique_ptr<ValueMap>>(data_);
}
ValueMapIntKey& Value::asIntKeyMap() {
    if (getType() != Type::INT_KEY_MAP) {
        data_ = std::make_unique<ValueMapIntKey>();
    }
    return *std::get<std::unique_ptr<ValueMapIntKey>>(data_);
}

bool Value::operator==(const Value& other) const {
    if (getType() != other.getType()) {
        return false;
    }
    // Containers sit behind pointers, and comparing the variants would compare addresses, so they
    // are compared by content through the const getters.
    switch (getType()) {
        case Type::VECTOR:
            return asValueVector() == other.asValueVector();
        case Type::MAP:
            return asValueMap() == other.asValueMap();
        case Type::INT_KEY_MAP:
            return asIntKeyMap() == other.asIntKeyMap();
        default:
            return data_ == other.data_;
    }
}

template <typename Map>
void Value::describeMap(std::string& out, const Map& map, const std::string& indent, const std::string& closeIndent,
                        int depth) {
    out += "{\n";
    for (const auto& [k, v] : map) {
        out += indent + keyText(k) + ": ";
        v.describe(out, depth + 1);
        out += "\n";
    }
    out += closeIndent + "}";
}

std::string Value::getDescription() const {
    std::string out;
    describe(out, 0);
    return out;
}

void Value::describe(std::string& out, int depth) const {
    // The opening bracket continues the current line, so only entries and the closing bracket need
    // indents: at depth 1, entries get 4 spaces and the closing bracket 2.
    std::string indent(static_cast<size_t>(depth + 1) * 2, ' ');
    std::string closeIndent(static_cast<size_t>(depth) * 2, ' ');
    switch (getType()) {
        case Type::NONE:
            out += "null";
            break;
        case Type::STRING:
            out += '"' + asString() + '"';
            break;
        case Type::VECTOR:
            out += "[\n";
            for (const Value& v : asValueVector()) {
                out += indent;
                v.describe(out, depth + 1);
                out += "\n";
            }
            out += closeIndent + "]";
            break;
        case Type::MAP:
            describeMap(out, asValueMap(), indent, closeIndent, depth);
            break;
        case Type::INT_KEY_MAP:
            describeMap(out, asIntKeyMap(), indent, closeIndent, depth);
            break;
        default:
            out += asString();
            break;
    }
}

}  // namespace engine
