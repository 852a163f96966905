#pragma once
// A time's calendar fields, as the platform's C library works them out (gmtime_r and
// localtime_r, or gmtime_s and localtime_s on Windows).

#include <ctime>

namespace tq58 {

// In UTC.
std::tm UtcCalendar(std::time_t t);
// In the local time zone.
std::tm LocalCalendar(std::time_t t);

}  // namespace tq58
