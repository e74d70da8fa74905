#pragma once

#include <charconv>
#include <string>

namespace engine {

/// The shortest decimal text that reads back to the same value (std::to_chars' shortest form); finite values only.
std::string shortestNumberText(double value);
std::string shortestNumberText(float value);

/// std::from_chars for floating point (general format: no leading blank, '+' or hexadecimal; "inf" and "nan" read).
std::from_chars_result parseNumberText(const char* first, const char* last, float& out);
std::from_chars_result parseNumberText(const char* first, const char* last, double& out);

}  // namespace engine
