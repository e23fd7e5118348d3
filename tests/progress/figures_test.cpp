// The progress window's figures over small histories whose answers are known.
#include "progress/figures.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "history_fixture.h"

namespace vd::progress {
namespace {

using ::testing::ElementsAre;
using vd::testing::History;
using vd::testing::kTestOffset;
using vd::testing::local_time;
using vd::testing::noon_of;

constexpr int32_t T = 20800;  // 2026-12-13, a Sunday

std::vector<WordText> vocabulary(const std::vector<std::string>& names) {
  std::vector<WordText> out;
  for (const auto& n : names) out.push_back({n, "意思 " + n});
  return out;
}

TEST(ProgressDates, DayNumbersAndWeekdays) {
  struct Case {
    Date date;
    int32_t day;
    int32_t weekday;
  };
  for (const Case& c : std::vector<Case>{{{1970, 1, 1}, 0, 3},
                                         {{1969, 12, 31}, -1, 2},
                                         {{2000, 2, 29}, 11016, 1},
                                         {{2000, 3, 1}, 11017, 2},
                                         {{2024, 2, 29}, 19782, 3},
                                         {{2026, 12, 13}, 20800, 6}}) {
    EXPECT_EQ(day_of_date(c.date), c.day) << c.date.year << "-" << c.date.month << "-" << c.date.day;
    EXPECT_EQ(date_of_day(c.day), c.date) << c.day;
    EXPECT_EQ(weekday_of_day(c.day), c.weekday) << c.day;
  }
}

TEST(ProgressDates, LearningDayStartsAtFourLocalTime) {
  struct Case {
    int64_t now;
    int32_t offset;
    int32_t day;
  };
  for (const Case& c : std::vector<Case>{{1797105540, 8 * 3600, 20799},   // 2026-12-13 03:59 +08:00
                                         {1797105600, 8 * 3600, 20800},   // 2026-12-13 04:00 +08:00
                                         {1772355540, -5 * 3600, 20512},  // 2026-03-01 03:59 -05:00
                                         {1772355600, -5 * 3600, 20513},  // 2026-03-01 04:00 -05:00
                                         {14399, 0, -1},                  // 1970-01-01 03:59:59 UTC
                                         {14400, 0, 0}}) {
    EXPECT_EQ(learning_day({c.now, c.offset}), c.day) << c.now << " " << c.offset;
  }
}

TEST(ProgressFigures, EmptyHistoryReadsAsNothingLearned) {
  struct Case {
    const char* what;
    bool file;
  };
  for (const Case& c : std::vector<Case>{{"no file", false}, {"no rows", true}}) {
    History history;
    const std::string path = c.file ? history.path() : history.path() + ".missing";
    const Figures f = read_figures(path, vocabulary({"apple", "bear"}), noon_of(T));
    SCOPED_TRACE(c.what);
    EXPECT_EQ(f.history_found, c.file);
    EXPECT_EQ(f.today.day, T);
    EXPECT_EQ(f.today.counts, DayCounts{});
    EXPECT_EQ(f.today.drill_seconds, 0);
    EXPECT_EQ(f.today.streak, 0);
    EXPECT_EQ(f.stand.new_words, 2);
    EXPECT_EQ(f.stand.learning + f.stand.mature, 0);
    EXPECT_FALSE(f.stand.retrievability.has_value());
    EXPECT_EQ(f.forecast, std::vector<int32_t>(kForecastDays, 0));
    EXPECT_TRUE(f.hard_words.empty());
    for (const DayCounts& d : f.days) EXPECT_EQ(d, DayCounts{});
  }
}

// Reviews on both sides of 04:00: what "today" holds depends on the moment.
TEST(ProgressFigures, TodayAcrossTheFourOClockBoundary) {
  History history;
  const int64_t w = history.word("apple", 3.0, T, T + 3);
  const Date dec12{2026, 12, 12}, dec13{2026, 12, 13}, dec14{2026, 12, 14};
  history.review({w, T - 1, local_time(dec12, 20, 0), 10, 1, 3, true});
  history.review({w, T - 1, local_time(dec13, 3, 59), 40, 3, 1, false});
  history.review({w, T, local_time(dec13, 4, 0), 300, 1, 3, true});   // five minutes: still drilling
  history.review({w, T, local_time(dec13, 9, 0), 301, 2, 2, false});  // over five minutes: a pause
  history.review({w, T, local_time(dec14, 3, 0), 50, 1, 3, false});

  struct Case {
    const char* what;
    int64_t now;
    int32_t day;
    DayCounts counts;
    int64_t drill_seconds;
    int32_t streak;
  };
  for (const Case& c :
       std::vector<Case>{{"12-13 03:59:30", local_time(dec13, 3, 59, 30), T - 1, {2, 1, 1, 1}, 50, 1},
                         {"12-14 03:30", local_time(dec14, 3, 30), T, {3, 1, 2, 2}, 350, 2},
                         {"12-14 04:00, nothing yet", local_time(dec14, 4, 0), T + 1, {}, 0, 2},
                         {"12-15 12:00, a day missed", local_time({2026, 12, 15}, 12, 0), T + 2, {}, 0, 0}}) {
    SCOPED_TRACE(c.what);
    const Figures f = read_figures(history.path(), vocabulary({"apple"}), {c.now, kTestOffset});
    EXPECT_EQ(f.today.day, c.day);
    EXPECT_EQ(f.today.counts, c.counts);
    EXPECT_EQ(f.today.drill_seconds, c.drill_seconds);
    EXPECT_EQ(f.today.streak, c.streak);
  }
}

TEST(ProgressFigures, StreakOfConsecutiveLearningDays) {
  struct Case {
    const char* what;
    std::vector<int32_t> days_ago;
    int32_t streak;
  };
  std::vector<int32_t> long_run;
  for (int32_t i = 0; i < 400; ++i) long_run.push_back(i);  // longer than the figures' year
  for (const Case& c : std::vector<Case>{{"today and two before", {0, 1, 2, 5}, 3},
                                         {"up to yesterday", {1, 2}, 2},
                                         {"ended the day before yesterday", {2, 3}, 0},
                                         {"a gap", {0, 2}, 1},
                                         {"nothing", {}, 0},
                                         {"four hundred days", long_run, 400}}) {
    SCOPED_TRACE(c.what);
    History history;
    const int64_t w = history.word("apple", 3.0, T, T + 1);
    history.exec("BEGIN");
    for (int32_t ago : c.days_ago) history.review({w, T - ago, noon_of(T - ago).now});
    history.exec("COMMIT");
    EXPECT_EQ(read_figures(history.path(), vocabulary({"apple"}), noon_of(T)).today.streak, c.streak);
  }
}

TEST(ProgressFigures, CalendarAndSeriesCoverTheYear) {
  struct Case {
    int32_t today;
    int32_t calendar_first_day;  // the Monday 52 weeks before today's week
  };
  for (const Case& c : std::vector<Case>{{T, 20430}, {T - 6, 20430}, {T + 1, 20437}}) {
    History history;
    const Figures f = read_figures(history.path(), {}, noon_of(c.today));
    EXPECT_EQ(f.calendar_first_day, c.calendar_first_day) << c.today;
    EXPECT_EQ(weekday_of_day(f.calendar_first_day), 0);
    EXPECT_LE(f.first_day, f.calendar_first_day);
    EXPECT_LE(f.first_day, c.today - (kLongestSeries - 1));
    EXPECT_EQ(f.first_day + int32_t(f.days.size()) - 1, c.today);
  }

  History history;
  const int64_t w = history.word("apple", 3.0, T, T + 1);
  history.review({w, T - 370, noon_of(T - 370).now, 10, 1, 3, true});  // the calendar's first day
  history.review({w, T - 371, noon_of(T - 371).now});                  // before it
  history.review({w, T - 30, noon_of(T - 30).now, 10, 2, 1, false});
  history.review({w, T - 30, noon_of(T - 30).now + 60, 10, 1, 3, false});
  history.review({w, T + 1, noon_of(T + 1).now});  // after the moment read
  const Figures f = read_figures(history.path(), vocabulary({"apple"}), noon_of(T));
  EXPECT_EQ(f.on(T - 370), (DayCounts{1, 1, 0, 1}));
  EXPECT_EQ(f.on(T - 371), DayCounts{});
  EXPECT_EQ(f.on(T - 30), (DayCounts{2, 0, 2, 1}));
  EXPECT_EQ(f.on(T + 1), DayCounts{});
  int32_t finished = 0;
  for (const DayCounts& d : f.days) finished += d.finished;
  EXPECT_EQ(finished, 3);
}

// Seven vocabulary words and one the vocabulary no longer holds.
class StandFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    history.word("apple", 10.0, T - 10, T - 3);  // overdue: due today
    history.word("bear", 30.0, T - 30, T);
    history.word("cat", 1.0, T, T + 1);
    history.word("dog", 21.0, T, T + 29);
    history.word("eel");                   // never reviewed
    history.word("gnu", 50.0, T, T + 30);  // beyond the forecast
    history.word("ghost", 5.0, T, T + 1);  // not in the vocabulary
  }
  History history;
  const std::vector<WordText> words = vocabulary({"apple", "bear", "cat", "dog", "eel", "fig", "gnu"});
};

TEST_F(StandFixture, ForecastCountsOverdueWordsToday) {
  const Figures f = read_figures(history.path(), words, noon_of(T));
  std::vector<int32_t> expected(kForecastDays, 0);
  expected[0] = 2;
  expected[1] = 1;
  expected[29] = 1;
  EXPECT_EQ(f.forecast, expected);
}

TEST_F(StandFixture, WhereTheWordsStand) {
  const Figures f = read_figures(history.path(), words, noon_of(T));
  EXPECT_EQ(f.stand.new_words, 2);  // eel, fig
  EXPECT_EQ(f.stand.learning, 2);   // apple, cat
  EXPECT_EQ(f.stand.mature, 3);     // bear, dog, gnu
  // At t = S a word's chance of recall is 90 %; reviewed today it is 100 %.
  ASSERT_TRUE(f.stand.retrievability.has_value());
  EXPECT_NEAR(*f.stand.retrievability, (0.9 + 0.9 + 1 + 1 + 1) / 5, 1e-9);
  EXPECT_FALSE(f.stand.plan_on);
}

TEST_F(StandFixture, PlanGivesDueWordsAndNewWordsLeft) {
  struct Case {
    const char* plan_on;      // the setting's SQL value, nullptr: absent
    const char* new_per_day;  // the same
    int32_t new_today;
    bool on;
    int32_t due;
    int32_t left;
  };
  for (const Case& c : std::vector<Case>{{nullptr, nullptr, 0, false, 0, 0},
                                         {"0", "5", 0, false, 0, 0},
                                         {"1", nullptr, 1, true, 2, 2},  // 20 a day: both new words left
                                         {"1", "2", 1, true, 2, 1},
                                         {"1", "1", 2, true, 2, 0}}) {
    SCOPED_TRACE(std::string(c.plan_on ? c.plan_on : "-") + " " + (c.new_per_day ? c.new_per_day : "-"));
    history.exec("DELETE FROM settings; DELETE FROM reviews");
    if (c.plan_on) history.setting("plan_on", c.plan_on);
    if (c.new_per_day) history.setting("new_per_day", c.new_per_day);
    for (int32_t i = 0; i < c.new_today; ++i) history.review({1, T, noon_of(T).now + i, 10, 1, 3, true});
    const Figures f = read_figures(history.path(), words, noon_of(T));
    EXPECT_EQ(f.stand.plan_on, c.on);
    EXPECT_EQ(f.stand.due_today, c.due);
    EXPECT_EQ(f.stand.new_words_left, c.left);
  }
}

std::vector<std::string> names_of(const std::vector<HardWord>& words) {
  std::vector<std::string> out;
  for (const auto& w : words) out.push_back(w.name);
  return out;
}

TEST(ProgressFigures, HardestWordsMostAgainThenLowestShareRightFirst) {
  struct Word {
    std::string name;
    std::vector<std::pair<int32_t, int32_t>> answers_and_ratings;
  };
  const std::vector<Word> table{
      {"always", {{1, 3}, {1, 3}}},                // never below Good: not hard
      {"bold", {{2, 2}}},                          // no Again, none right at first
      {"cheap", {{3, 1}, {1, 3}, {1, 3}}},         // 1 Again, 2/3 right at first
      {"dread", {{2, 1}, {4, 1}}},                 // 2 Again
      {"eager", {{2, 1}, {1, 3}}},                 // 1 Again, 1/2
      {"fair", {{2, 2}, {1, 3}, {1, 3}, {1, 3}}},  // no Again, 3/4
      {"gone", {{3, 1}, {3, 1}, {3, 1}}},          // not in the vocabulary
  };
  History history;
  int64_t time = noon_of(T - 10).now;
  for (const Word& w : table) {
    const int64_t id = history.word(w.name, 2.0, T - 1, T + 1, /*lapses=*/int32_t(w.name.size()));
    for (auto [answers, rating] : w.answers_and_ratings) history.review({id, T - 1, time += 60, 10, answers, rating});
  }
  const Figures f =
      read_figures(history.path(), vocabulary({"always", "bold", "cheap", "dread", "eager", "fair"}), noon_of(T));
  EXPECT_THAT(names_of(f.hard_words), ElementsAre("dread", "eager", "cheap", "bold", "fair"));
  const HardWord& dread = f.hard_words.at(0);
  EXPECT_EQ(dread.meaning, "意思 dread");
  EXPECT_EQ(dread.again, 2);
  EXPECT_EQ(dread.reviews, 2);
  EXPECT_EQ(dread.right_first, 0);
  EXPECT_EQ(dread.answers, 6);
  EXPECT_EQ(dread.lapses, 5);
  EXPECT_EQ(dread.last_review, noon_of(T - 10).now + 60 * 8);  // its second review, the eighth of all
}

TEST(ProgressFigures, HardestWordsStopAtFifty) {
  History history;
  std::vector<std::string> names;
  history.exec("BEGIN");
  for (int i = 0; i < 60; ++i) {
    names.push_back("w" + std::to_string(i));
    const int64_t id = history.word(names.back(), 2.0, T - 1, T + 1);
    for (int k = 0; k < i; ++k) history.review({id, T - 1, noon_of(T - 1).now, 10, 2, 1});  // i Agains
    history.review({id, T - 1, noon_of(T - 1).now, 10, 2, 2});
  }
  history.exec("COMMIT");
  const Figures f = read_figures(history.path(), vocabulary(names), noon_of(T));
  std::vector<std::string> expected;
  for (int i = 59; i >= 10; --i) expected.push_back("w" + std::to_string(i));
  EXPECT_EQ(names_of(f.hard_words), expected);
}

TEST(ProgressFigures, DayReviewsInTheirOrder) {
  History history;
  const int64_t a = history.word("apple", 3.0, T, T + 1), b = history.word("bear", 3.0, T, T + 1);
  history.review({b, T, noon_of(T).now, 10, 2, 2, true});
  history.review({a, T - 1, noon_of(T - 1).now});
  history.review({a, T, noon_of(T).now + 5, 10, 1, 3, false});
  const std::vector<DayReview> day = read_day_reviews(history.path(), T);
  ASSERT_EQ(day.size(), 2u);
  EXPECT_EQ(day[0].name, "bear");
  EXPECT_EQ(day[0].answers, 2);
  EXPECT_EQ(day[0].rating, 2);
  EXPECT_TRUE(day[0].new_word);
  EXPECT_EQ(day[1].name, "apple");
  EXPECT_EQ(day[1].time, noon_of(T).now + 5);
  EXPECT_FALSE(day[1].new_word);
  EXPECT_TRUE(read_day_reviews(history.path(), T + 1).empty());
}

// The drill keeps writing while the window reads: a reader sees what was
// committed and does not wait for the writer's open transaction.
TEST(ProgressFigures, ReadsBesideAnOpenWriteTransaction) {
  History history;
  const int64_t w = history.word("apple", 3.0, T, T + 1);
  history.review({w, T, noon_of(T).now});
  history.exec("BEGIN IMMEDIATE");
  history.review({w, T, noon_of(T).now + 1});
  const Figures f = read_figures(history.path(), vocabulary({"apple"}), noon_of(T));
  history.exec("COMMIT");
  EXPECT_EQ(f.today.counts.finished, 1);
  EXPECT_EQ(read_figures(history.path(), vocabulary({"apple"}), noon_of(T)).today.counts.finished, 2);
}

}  // namespace
}  // namespace vd::progress
