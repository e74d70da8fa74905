#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <variant>
#include <vector>

namespace engine {

class Value;
using ValueVector = std::vector<Value>;
using ValueMap = std::unordered_map<std::string, Value>;
using ValueMapIntKey = std::unordered_map<int, Value>;

/// A tagged value as read from property lists, layouts and tables. Scalar getters convert between types the way
/// a reader expects: numbers convert to each other (float to int truncates toward zero), a bool reads 1/0, a string
/// is parsed from its leading number (0 when it has none), and anything reads as a string ("true"/"false" for bools,
/// the shortest exact text for floats, "" for none and containers). Reading a container from a value of another
/// type gives an empty one.
class Value {
public:
    enum class Type { NONE, BYTE, INTEGER, FLOAT, DOUBLE, BOOLEAN, STRING, VECTOR, MAP, INT_KEY_MAP };

    Value();
    explicit Value(uint8_t v);
    Value(int v);
    Value(float v);
    Value(double v);
    Value(bool v);
    Value(const char* v);
    Value(std::string v);
    explicit Value(ValueVector v);
    explicit Value(ValueMap v);
    explicit Value(ValueMapIntKey v);
    Value(const Value& other);
    Value(Value&& other) noexcept;
    ~Value();
    Value& operator=(const Value& other);
    Value& operator=(Value&& other) noexcept;

    Type getType() const { return static_cast<Type>(data_.index()); }
    bool isNull() const { return getType() == Type::NONE; }
    /// True for BYTE, INTEGER, FLOAT and DOUBLE.
    bool isNumber() const;

    uint8_t asByte() const;
    int asInt() const;
    float asFloat() const;
    double asDouble() const;
    /// Numbers are true when non-zero; strings are false when empty, "0" or "false" (any case).
    bool asBool() const;
    std::string asString() const;

    /// The container, or an empty one when the value holds another type.
    const ValueVector& asValueVector() const;
    const ValueMap& asValueMap() const;
    const ValueMapIntKey& asIntKeyMap() const;
    /// Mutable access: a value of another type is replaced by an empty container first.
    ValueVector& asValueVector();
    ValueMap& asValueMap();
    ValueMapIntKey& asIntKeyMap();

    /// Same type and equal contents (containers compared deeply).
    bool operator==(const Value& other) const;
    bool operator!=(const Value& other) const { return !(*this == other); }

    /// A readable dump for logs (containers included).
    std::string getDescription() const;

    static const Value Null;

private:
    using Storage =
        std::variant<std::monostate, uint8_t, int, float, double, bool, std::string, std::unique_ptr<ValueVector>,
                     std::unique_ptr<ValueMap>, std::unique_ptr<ValueMapIntKey>>;
    static Storage copyStorage(const Storage& s);
    void describe(std::string& out, int depth) const;
    template <typename Map>
    static void describeMap(std::string& out, const Map& map, const std::string& indent, const std::string& closeIndent,
                            int depth);

    Storage data_;
};

}  // namespace engine
