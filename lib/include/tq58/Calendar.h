#pragma once
// A time's calendar fields, as the platform's C library works them out (gmtime_r and
// localtime_r, or gmtime_s and localtime_s on Windows); the one text of a time that every JSON
// output gives.

#include <chrono>
#include <ctime>
#include <string>

namespace tq58 {

// In UTC.
std::tm UtcCalendar(std::time_t t);
// In the local time zone.
std::tm LocalCalendar(std::time_t t);

// "2024-03-05T14:07:09.250Z": the wall time in UTC, to the millisecond (ISO 8601), as every JSON
// output gives a time (the station's report, the backups' list).
std::string UtcTimeText(std::chrono::system_clock::time_point time);

}  // namespace tq58
