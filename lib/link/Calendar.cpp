/*
 * Turns points in time into calendar fields and into a UTC text with milliseconds. The text is
 * computed by the C++ library alone, while the two tm conversions use the platform's own
 * functions, whose argument order differs between Windows and POSIX.
 */
#include "tq58/Calendar.h"

#include <cstdio>

namespace tq58 {

std::string UtcTimeText(std::chrono::system_clock::time_point time) {
  using namespace std::chrono;
  // The calendar of the C++ library: the same on every platform, also before 1970 (rounded
  // down to the millisecond).
  const auto millis = floor<milliseconds>(time);
  // Rounding down keeps the time of day non-negative before 1970: -1 ms falls on day -1 at
  // 23:59:59.999, giving 1969-12-31T23:59:59.999Z.
  const auto day = floor<days>(millis);
  const year_month_day date{day};
  const hh_mm_ss<milliseconds> clock{millis - day};
  char text[64];
  std::snprintf(text, sizeof text, "%04d-%02u-%02uT%02d:%02d:%02d.%03dZ", static_cast<int>(date.year()),
                static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
                static_cast<int>(clock.hours().count()), static_cast<int>(clock.minutes().count()),
                static_cast<int>(clock.seconds().count()),
                static_cast<int>(clock.subseconds().count()));
  return text;
}

#ifdef _WIN32

std::tm UtcCalendar(std::time_t t) {
  std::tm tm{};
  gmtime_s(&tm, &t);
  return tm;
}

std::tm LocalCalendar(std::time_t t) {
  std::tm tm{};
  localtime_s(&tm, &t);
  return tm;
}

#else

std::tm UtcCalendar(std::time_t t) {
  std::tm tm{};
  gmtime_r(&t, &tm);
  return tm;
}

std::tm LocalCalendar(std::time_t t) {
  std::tm tm{};
  localtime_r(&t, &tm);
  return tm;
}

#endif

}  // namespace tq58
