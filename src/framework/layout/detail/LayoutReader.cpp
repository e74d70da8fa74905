#include "framework/layout/detail/LayoutReader.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>

#include "engine/base/Log.h"
#include "engine/platform/FileUtils.h"
#include "framework/utils/KZUtils.h"

namespace framework::detail {

using engine::JsonType;
using engine::JsonValue;

namespace {

const char* typeName(JsonType type) {
    switch (type) {
        case JsonType::False:
        case JsonType::True:
            return "a bool";
        case JsonType::Null:
            return "null";
        case JsonType::Number:
            return "a number";
        case JsonType::String:
            return "a string";
        case JsonType::Array:
            return "an array";
        case JsonType::Object:
            return "an object";
    }
    return "?";
}

}  // namespace

void LayoutReader::report(const char* format, ...) const {
    if (quiet) {
        return;
    }
    char message[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(message, sizeof message, format, args);
    va_end(args);
    engine::logError("KZUtils", "%s: %s", file.c_str(), message);
}

void LayoutReader::checkType(const JsonValue& object, const char* name, JsonType expected) const {
    const JsonValue member = object.find(name);
    if (!member) {
        return;
    }
    JsonType type = member.type();
    if (expected == JsonType::True && type == JsonType::False) {
        type = JsonType::True;
    }
    if (type != expected) {
        report("member \"%s\" is %s, expected %s", name, typeName(member.type()), typeName(expected));
    }
}

const char* LayoutReader::getString(const JsonValue& object, const char* name, const char* def) const {
    checkType(object, name, JsonType::String);
    return object.getString(name, def);
}

int LayoutReader::getInt(const JsonValue& object, const char* name, int def) const {
    checkType(object, name, JsonType::Number);
    return object.getInt(name, def);
}

float LayoutReader::getFloat(const JsonValue& object, const char* name, float def) const {
    checkType(object, name, JsonType::Number);
    const float value = object.getFloat(name, def);
    if (!std::isfinite(value)) {
        report("member \"%s\" is out of range", name);
        return def;
    }
    return value;
}

float LayoutReader::getFloatRound2(const JsonValue& object, const char* name, float def) const {
    checkType(object, name, JsonType::Number);
    const JsonValue member = object.find(name);
    if (!member) {
        return def;
    }
    const double scaled = member.doubleValue() * 100.0;
    // Beyond the int range the truncation has no meaning (and would be undefined).
    if (!std::isfinite(scaled) || std::fabs(scaled) >= 2147483647.0) {
        report("member \"%s\" is out of range", name);
        return def;
    }
    return static_cast<float>(static_cast<int>(scaled)) / 100.0f;
}

bool LayoutReader::getBool(const JsonValue& object, const char* name, bool def) const {
    checkType(object, name, JsonType::True);
    return object.getBool(name, def);
}

JsonValue LayoutReader::getObject(const JsonValue& object, const char* name) const {
    checkType(object, name, JsonType::Object);
    const JsonValue member = object.find(name);
    return member.isObject() ? member : JsonValue();
}

JsonValue LayoutReader::getArray(const JsonValue& object, const char* name) const {
    checkType(object, name, JsonType::Array);
    const JsonValue member = object.find(name);
    return member.isArray() ? member : JsonValue();
}

uint8_t LayoutReader::getByte(const JsonValue& object, const char* name, int def) const {
    const int value = getInt(object, name, def);
    if (value < 0 || value > 255) {
        report("member \"%s\" is %d, outside 0 to 255", name, value);
    }
    return static_cast<uint8_t>(std::clamp(value, 0, 255));
}

engine::Color3B LayoutReader::getColor(const JsonValue& object, const char* name) const {
    const JsonValue color = getObject(object, name);
    if (!color) {
        return engine::Color3B::WHITE;
    }
    return engine::Color3B(getByte(color, "R", 255), getByte(color, "G", 255), getByte(color, "B", 255));
}

std::string LayoutReader::checkedPath(const char* path, const char* what) const {
    if (path == nullptr || *path == '\0') {
        return {};
    }
    const std::string text(path);
    if (!KZUtils::isSafeRelativePath(text)) {
        report("%s \"%s\" is not a path below the resource folders, ignored", what, path);
        return {};
    }
    return text;
}

std::string LayoutReader::getPath(const JsonValue& object, const char* name, const char* pathMember) const {
    const JsonValue data = getObject(object, name);
    if (!data) {
        return {};
    }
    return checkedPath(getString(data, pathMember, nullptr), name);
}

bool LayoutReader::checkFileExists(const std::string& path, const char* what) const {
    if (engine::FileUtils::getInstance()->isFileExist(path)) {
        return true;
    }
    report("%s \"%s\" is missing", what, path.c_str());
    return false;
}

}  // namespace framework::detail
