#pragma once

#include <string>

namespace data::detail {

/// The leading decimal integer of the text, as the C library reads it (leading blanks, optional sign, digits up to
/// the first non-digit); 0 when there are no digits. Values beyond int saturate instead of overflowing.
int leadingInt(const std::string& text);
/// The leading decimal floating-point number of the text (C locale whatever the process locale); 0 when none.
double leadingDouble(const std::string& text);
/// leadingDouble narrowed to float; values beyond float's range become infinities instead of undefined results.
float leadingFloat(const std::string& text);
/// A double from outside (settings, tables) as a 64-bit integer: NaN gives 0, out-of-range values saturate.
long long saturatingInt64(double value);

}  // namespace data::detail
