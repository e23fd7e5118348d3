#include "memory/days.h"

#include <cstdio>
#include <ctime>

namespace vd::memory {
namespace {

constexpr int64_t kSecondsPerDay = 86400;

// Division rounding towards minus infinity, so that times before 1970 fall on the right day.
int64_t floor_div(int64_t a, int64_t b) { return a / b - (a % b != 0 && (a < 0) != (b < 0)); }

}  // namespace

int64_t learning_day(int64_t utc_seconds, int64_t utc_offset_seconds) {
  return floor_div(utc_seconds + utc_offset_seconds - kDayStartHour * 3600, kSecondsPerDay);
}

int64_t learning_day_local(int64_t utc_seconds) {
  // The local calendar date and hour of the moment; before 04:00 it is still the day before.
  // tzset() first: glibc's localtime_r reads the time zone only once otherwise, and a
  // program left running across a change of the system's zone should follow it.
  tzset();
  const std::time_t t = static_cast<std::time_t>(utc_seconds);
  std::tm local{};
  localtime_r(&t, &local);
  const int64_t date = day_of_date({local.tm_year + 1900, local.tm_mon + 1, local.tm_mday});
  return local.tm_hour < kDayStartHour ? date - 1 : date;
}

// Howard Hinnant's civil-calendar algorithms: the year is shifted to start in
// March, so the leap day is the last day of its year, and counted in 400-year eras
// of 146097 days.
Date date_of_day(int64_t day) {
  const int64_t z = day + 719468;  // days since 0000-03-01
  const int64_t era = floor_div(z, 146097);
  const int64_t doe = z - era * 146097;                                       // day of the era, 0..146096
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;  // year of the era, 0..399
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);                // day of the March-based year
  const int64_t mp = (5 * doy + 2) / 153;                                     // month from March, 0..11
  const int d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  const int m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  const int y = static_cast<int>(yoe + era * 400 + (m <= 2));
  return {y, m, d};
}

int64_t day_of_date(const Date& date) {
  const int64_t y = int64_t{date.year} - (date.month <= 2);
  const int64_t era = floor_div(y, 400);
  const int64_t yoe = y - era * 400;
  const int64_t mp = date.month > 2 ? date.month - 3 : date.month + 9;
  const int64_t doy = (153 * mp + 2) / 5 + date.day - 1;
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

std::string format_date(int64_t day) {
  const Date d = date_of_day(day);
  char text[32];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d", d.year, d.month, d.day);
  return text;
}

}  // namespace vd::memory
