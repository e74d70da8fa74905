#pragma once

#include <cstdint>

namespace data::detail {

/// Seconds since the epoch of a yyyymmdd day number at 00:00:01 local standard time (daylight saving time taken
/// as not in effect); out-of-range months and days roll over as the C library does.
long long dayToTime(int day);
/// The local calendar day of a time as the number yyyymmdd; 0 when the time has no calendar day here.
int dayNumberOf(std::int64_t secondsSinceEpoch);

}  // namespace data::detail
