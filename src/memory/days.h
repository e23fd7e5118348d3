#pragma once
// Learning days: the days reviews are counted in. A learning day starts at 04:00
// local time, so practice after midnight counts for the evening before.
#include <cstdint>
#include <string>

namespace vd::memory {

// The hour of local time at which a learning day starts.
inline constexpr int kDayStartHour = 4;

// Days are numbered as days since 1970-01-01 of the learning day's calendar date.
int64_t learning_day(int64_t utc_seconds, int64_t utc_offset_seconds);  // pure, for a known offset
// The process's local time zone (localtime_r; honours TZ, and a change of it or of the
// system's zone while the program runs: about 1 us a call).
int64_t learning_day_local(int64_t utc_seconds);

// A calendar date of the proleptic Gregorian calendar; month 1..12, day 1..31.
struct Date {
  int year;
  int month;
  int day;
};
Date date_of_day(int64_t day);  // learning day number -> calendar date
int64_t day_of_date(const Date& date);

// "YYYY-MM-DD" of a day number.
std::string format_date(int64_t day);

}  // namespace vd::memory
