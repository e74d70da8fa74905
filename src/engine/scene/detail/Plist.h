#pragma once

#include <string>
#include <string_view>

#include "engine/base/Geometry.h"
#include "engine/base/Value.h"

namespace engine::detail {

/// Reads an XML property list whose top element is a dictionary into a string map. Returns false with a reason in
/// error for text that is not XML, has no top dictionary, a key without a value, or nesting deeper than 32.
bool parsePlistDict(std::string_view xml, ValueMap& out, std::string& error);

/// "{x,y}" (spaces allowed); false when the text has not exactly two finite numbers.
bool parsePlistPoint(const std::string& text, Vec2& out);
/// "{{x,y},{w,h}}"; false unless there are exactly four finite numbers.
bool parsePlistRect(const std::string& text, Rect& out);

}  // namespace engine::detail
