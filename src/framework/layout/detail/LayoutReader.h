#pragma once

#include <string>

#include "engine/base/Colors.h"
#include "engine/json/Json.h"

namespace framework::detail {

/// Reads members of a layout file by the layout reading rules (case-blind names, first match wins; a present
/// member of the wrong type gives the kind's empty value) and writes an error line naming the file for every value
/// that is wrong: a wrong type, a number out of range, a path that leaves the resource folders.
class LayoutReader {
public:
    std::string file;
    /// Reads by the same rules without writing anything.
    bool quiet = false;

    /// Writes "file: message".
    void report(const char* format, ...) const __attribute__((format(printf, 2, 3)));

    const char* getString(const engine::JsonValue& object, const char* name, const char* def) const;
    /// Truncated toward zero; 0 for a wrong type.
    int getInt(const engine::JsonValue& object, const char* name, int def) const;
    /// A non-finite value gives `def`.
    float getFloat(const engine::JsonValue& object, const char* name, float def) const;
    /// Truncated toward zero at two decimals; values beyond the int range after scaling give `def`.
    float getFloatRound2(const engine::JsonValue& object, const char* name, float def) const;
    /// True only for the literal true.
    bool getBool(const engine::JsonValue& object, const char* name, bool def) const;
    /// The member when it is an object / array, else an absent value.
    engine::JsonValue getObject(const engine::JsonValue& object, const char* name) const;
    engine::JsonValue getArray(const engine::JsonValue& object, const char* name) const;
    /// An int member clamped to [0, 255].
    uint8_t getByte(const engine::JsonValue& object, const char* name, int def) const;
    /// {"R", "G", "B"} (each 255 by default); white when absent.
    engine::Color3B getColor(const engine::JsonValue& object, const char* name) const;
    /// The text when it is a relative path staying below the resource folders, else "" (logged unless empty).
    std::string checkedPath(const char* path, const char* what) const;
    /// object.name."Path", checked.
    std::string getPath(const engine::JsonValue& object, const char* name, const char* pathMember = "Path") const;
    /// Logs a file that cannot be found.
    bool checkFileExists(const std::string& path, const char* what) const;

private:
    void checkType(const engine::JsonValue& object, const char* name, engine::JsonType expected) const;
};

}  // namespace framework::detail
