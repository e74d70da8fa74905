/*
 * Converts between yyyymmdd numbers and epoch seconds through the C library's local calendar, so
 * both directions depend on the process's time zone.
 */
#include "data/detail/DayNumber.h"

#include <ctime>

namespace data::detail {

long long dayToTime(int day) {
    std::tm fields{};
    // std::tm counts years from 1900 and months from 0: 20240315 gives tm_year 124, tm_mon 2 and
    // tm_mday 15.
    fields.tm_year = day / 10000 - 1900;
    fields.tm_mon = (day % 10000) / 100 - 1;
    fields.tm_mday = day % 100;
    fields.tm_hour = 0;
    fields.tm_min = 0;
    fields.tm_sec = 1;
    fields.tm_isdst = 0;
    return static_cast<long long>(std::mktime(&fields));
}

int dayNumberOf(std::int64_t secondsSinceEpoch) {
    auto time = static_cast<std::time_t>(secondsSinceEpoch);
    std::tm fields{};
    if (localtime_r(&time, &fields) == nullptr) {
        return 0;
    }
    long long year = static_cast<long long>(fields.tm_year) + 1900;
    // Beyond these years the number no longer fits an int.
    if (year > 214747 || year < -214747) {
        return 0;
    }
    return static_cast<int>(year * 10000 + (fields.tm_mon + 1) * 100 + fields.tm_mday);
}

}  // namespace data::detail
