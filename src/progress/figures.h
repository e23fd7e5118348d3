// The figures of the progress window, read from the learning history (an
// SQLite database written by the drill) at one moment. Qt-free: the window
// computes them on a worker thread and shows them on the UI thread.
//
//   Figures f = read_figures(path, words().texts_utf8(), Clock{now, offset});
//
// Days are learning days: a day starts at 04:00 local time and is numbered as
// the days since 1970-01-01 of its calendar date.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "store/vocab_store.h"

namespace vd::progress {

// The moment the figures are read at: UTC seconds and the local time zone's
// offset from UTC (seconds east) at that moment.
struct Moment {
  int64_t now = 0;
  int32_t utc_offset = 0;
};

// The learning day a moment falls in.
int32_t learning_day(const Moment& moment);
// The calendar date of a day number: {year, month 1-12, day of month 1-31}.
struct Date {
  int32_t year, month, day;
  friend bool operator==(const Date&, const Date&) = default;
};
Date date_of_day(int32_t day);
int32_t day_of_date(const Date& date);
// 0 for Monday ... 6 for Sunday.
int32_t weekday_of_day(int32_t day);

// What was finished on one learning day.
struct DayCounts {
  int32_t finished = 0;     // words finished (reviews of any kind)
  int32_t new_words = 0;    // of them first reviews
  int32_t reviews = 0;      // of them reviews of words seen before
  int32_t right_first = 0;  // of them right at the first answer
  friend bool operator==(const DayCounts&, const DayCounts&) = default;
};

struct Today {
  int32_t day = 0;
  DayCounts counts;
  // Seconds between each draw and its word's end, reviews over five minutes
  // left out (a pause, not drilling).
  int64_t drill_seconds = 0;
  // Consecutive learning days with at least one word finished, ending today,
  // or yesterday when today has nothing yet.
  int32_t streak = 0;
};

// Where the vocabulary's words stand.
struct Stand {
  int32_t new_words = 0;  // in the vocabulary, never reviewed
  int32_t learning = 0;   // stability under 21 days
  int32_t mature = 0;     // stability of 21 days or more
  // The average chance of recalling a reviewed word now; none without one.
  std::optional<double> retrievability;
  bool plan_on = false;
  int32_t due_today = 0;       // words due today or earlier (with the plan on)
  int32_t new_words_left = 0;  // new words the plan still gives today
};

struct HardWord {
  std::string name;         // UTF-8
  std::string meaning;      // UTF-8, from the vocabulary
  int32_t again = 0;        // reviews graded Again
  int32_t reviews = 0;      // reviews of the word
  int32_t right_first = 0;  // of them right at the first answer
  int32_t answers = 0;      // answers given over all its reviews
  int32_t lapses = 0;       // Again grades after its first review
  int64_t last_review = 0;  // UTC seconds
  double right_share() const { return reviews > 0 ? double(right_first) / reviews : 0.0; }
};

inline constexpr int32_t kCalendarWeeks = 53;
inline constexpr int32_t kForecastDays = 30;
inline constexpr int32_t kHardWordsMax = 50;
inline constexpr int32_t kLongestSeries = 365;

struct Figures {
  bool history_found = false;  // false: no history could be read (all figures empty)
  Today today;
  // Every day from first_day to today, in order: the calendar (53 weeks of
  // seven days ending with today's week) and the per-day series (its last
  // 30, 90 or 365 entries) read from here.
  int32_t first_day = 0;
  std::vector<DayCounts> days;
  // The first day of the calendar (a Monday); calendar_first_day >= first_day.
  int32_t calendar_first_day = 0;
  // Reviews due on today + i (i < 30); words overdue count for today.
  std::vector<int32_t> forecast;
  Stand stand;
  // Words with a review graded below Good: the most Again grades first, then
  // the lowest share right at the first answer; at most 50.
  std::vector<HardWord> hard_words;

  const DayCounts& on(int32_t day) const;  // an empty count outside the range
};

// Reads every figure from the history at `path` (opened read-only; a missing
// or unreadable file reads as an empty history). `vocabulary` gives the
// words' names and meanings in list order: the stand, the forecast and the
// hardest words count only the words it holds.
Figures read_figures(const std::string& path, const std::vector<WordText>& vocabulary, const Moment& moment);

// One review of a day, for the calendar's list of a day's words.
struct DayReview {
  std::string name;  // UTF-8
  int64_t time = 0;
  int32_t answers = 0;
  int32_t rating = 0;
  bool new_word = false;
};
// The reviews of one learning day, in the order they were made.
std::vector<DayReview> read_day_reviews(const std::string& path, int32_t day);

// FSRS-6's chance of recall after `days` days at stability `stability`.
double retrievability(double days, double stability);

}  // namespace vd::progress
