#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "memory/days.h"

namespace vd::memory {
namespace {

// Seconds since 1970 of a UTC date and time, by the C library (an independent reckoning).
int64_t utc(int year, int month, int day, int hour, int minute) {
  std::tm tm{};
  tm.tm_year = year - 1900;
  tm.tm_mon = month - 1;
  tm.tm_mday = day;
  tm.tm_hour = hour;
  tm.tm_min = minute;
  return timegm(&tm);
}

constexpr int64_t kHour = 3600;

TEST(LearningDay, StartsAtFourInTheMorningForAGivenOffset) {
  const struct {
    int64_t utc_seconds;
    int64_t offset;
    const char* learning_date;
  } cases[] = {
      {utc(2026, 12, 12, 19, 59), 8 * kHour, "2026-12-12"},  // 03:59 on the 13th in China
      {utc(2026, 12, 12, 20, 0), 8 * kHour, "2026-12-13"},   // 04:00
      {utc(2026, 12, 12, 16, 0), 8 * kHour, "2026-12-12"},   // midnight
      {utc(2026, 12, 13, 15, 59), 8 * kHour, "2026-12-13"},  // 23:59
      {utc(2026, 12, 13, 8, 59), -5 * kHour, "2026-12-12"},  // 03:59 in New York in winter
      {utc(2026, 12, 13, 9, 0), -5 * kHour, "2026-12-13"},
      {utc(2026, 12, 13, 3, 59), 0, "2026-12-12"},
      {utc(2026, 12, 13, 4, 0), 0, "2026-12-13"},
      {utc(2026, 12, 31, 23, 30), 2 * kHour, "2026-12-31"},  // 01:30 on new year's day
      {utc(2024, 2, 29, 20, 0), 8 * kHour, "2024-03-01"},
      {utc(2024, 2, 29, 19, 0), 8 * kHour, "2024-02-29"},
      {utc(1970, 1, 1, 2, 0), 0, "1969-12-31"},  // before the epoch's first learning day
      {utc(1969, 7, 20, 20, 17), -4 * kHour, "1969-07-20"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(format_date(learning_day(c.utc_seconds, c.offset)), c.learning_date)
        << c.utc_seconds << " at offset " << c.offset;
  }
}

// Switches the process's time zone for one test and back.
class LocalLearningDay : public ::testing::Test {
 protected:
  void SetUp() override {
    if (const char* tz = std::getenv("TZ")) saved_ = tz;
  }
  void TearDown() override {
    if (saved_) {
      setenv("TZ", saved_->c_str(), 1);
    } else {
      unsetenv("TZ");
    }
    tzset();
  }
  // No tzset() here: learning_day_local must notice the change by itself.
  static void use_zone(const char* zone) { setenv("TZ", zone, 1); }

 private:
  std::optional<std::string> saved_;
};

TEST_F(LocalLearningDay, FollowsTheZoneAndItsDaylightSavingTime) {
  const struct {
    const char* zone;
    int64_t utc_seconds;
    const char* learning_date;
  } cases[] = {
      {"Asia/Shanghai", utc(2026, 12, 12, 19, 59), "2026-12-12"},   // 03:59 local
      {"Asia/Shanghai", utc(2026, 12, 12, 20, 0), "2026-12-13"},    // 04:00 local
      {"Asia/Shanghai", utc(2026, 7, 1, 15, 59), "2026-07-01"},     // 23:59 local
      {"America/New_York", utc(2026, 1, 15, 8, 59), "2026-01-14"},  // 03:59 EST
      {"America/New_York", utc(2026, 1, 15, 9, 0), "2026-01-15"},   // 04:00 EST
      // Clocks go forward at 02:00 on 8 March 2026: 04:00 is then 08:00 UTC.
      {"America/New_York", utc(2026, 3, 8, 7, 59), "2026-03-07"},  // 03:59 EDT
      {"America/New_York", utc(2026, 3, 8, 8, 0), "2026-03-08"},   // 04:00 EDT
      {"America/New_York", utc(2026, 3, 8, 6, 30), "2026-03-07"},  // 01:30 EST, before the change
      // Clocks go back at 02:00 on 1 November 2026: 04:00 is then 09:00 UTC.
      {"America/New_York", utc(2026, 11, 1, 8, 59), "2026-10-31"},  // 03:59 EST
      {"America/New_York", utc(2026, 11, 1, 9, 0), "2026-11-01"},   // 04:00 EST
      {"America/New_York", utc(2026, 11, 1, 5, 30), "2026-10-31"},  // the first 01:30 (EDT)
      {"America/New_York", utc(2026, 11, 1, 6, 30), "2026-10-31"},  // the second 01:30 (EST)
      {"UTC", utc(2026, 12, 13, 3, 59), "2026-12-12"},
      {"UTC", utc(2026, 12, 13, 4, 0), "2026-12-13"},
  };
  for (const auto& c : cases) {
    use_zone(c.zone);
    EXPECT_EQ(format_date(learning_day_local(c.utc_seconds)), c.learning_date) << c.zone << " " << c.utc_seconds;
  }
}

// Every day of eight centuries against the C library's calendar, both ways.
TEST(Calendar, DaysAndDatesAgreeWithTheCLibrary) {
  const int64_t first = day_of_date({1600, 1, 1});
  const int64_t last = day_of_date({2400, 12, 31});
  ASSERT_LT(first, last);
  for (int64_t day = first; day <= last; ++day) {
    const std::time_t t = static_cast<std::time_t>(day * 86400);
    std::tm tm{};
    ASSERT_NE(gmtime_r(&t, &tm), nullptr);
    const Date date = date_of_day(day);
    ASSERT_EQ(date.year, tm.tm_year + 1900) << day;
    ASSERT_EQ(date.month, tm.tm_mon + 1) << day;
    ASSERT_EQ(date.day, tm.tm_mday) << day;
    ASSERT_EQ(day_of_date(date), day);
  }
}

TEST(Calendar, LeapYears) {
  const struct {
    int year;
    int last_of_february;
  } cases[] = {{1900, 28}, {2000, 29}, {2023, 28}, {2024, 29}, {2100, 28}, {1600, 29}, {1970, 28}};
  for (const auto& c : cases) {
    const Date last = date_of_day(day_of_date({c.year, 3, 1}) - 1);
    EXPECT_EQ(last.month, 2) << c.year;
    EXPECT_EQ(last.day, c.last_of_february) << c.year;
  }
}

TEST(Calendar, FormatsDates) {
  const struct {
    Date date;
    const char* text;
  } cases[] = {{{1970, 1, 1}, "1970-01-01"},
               {{2026, 12, 13}, "2026-12-13"},
               {{2024, 2, 29}, "2024-02-29"},
               {{1969, 12, 31}, "1969-12-31"},
               {{999, 5, 7}, "0999-05-07"}};
  for (const auto& c : cases) EXPECT_EQ(format_date(day_of_date(c.date)), c.text);
}

}  // namespace
}  // namespace vd::memory
