// Opening the progress window's figures over a year of drilling: 5,000 words,
// 500,000 reviews spread over 365 learning days, written once into a
// temporary history.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "history/history.h"
#include "progress/figures.h"
#include "support/temp_dir.h"

namespace {

using namespace vd::progress;

constexpr int kWords = 5'000;
constexpr int kReviews = 500'000;
constexpr int kDays = 365;
constexpr int32_t kToday = 20800;
constexpr int32_t kOffset = 8 * 3'600;

void exec(sqlite3* db, const char* sql) {
  char* error = nullptr;
  if (sqlite3_exec(db, sql, nullptr, nullptr, &error) != SQLITE_OK) {
    std::fprintf(stderr, "%s: %s\n", sql, error ? error : "");
    std::abort();
  }
}

// The history, made on first use and kept for the process.
struct YearOfHistory {
  vd::testing::TempDir dir;
  std::string path = dir.path() + "/history.sqlite3";
  std::vector<vd::WordText> vocabulary;

  YearOfHistory() {
    sqlite3* db = nullptr;
    sqlite3_open(path.c_str(), &db);
    const std::string schema = std::string("PRAGMA journal_mode=WAL;") + vd::history_schema_sql() +
                               "INSERT INTO settings VALUES('plan_on', 1), ('new_per_day', 20);"
                               "BEGIN";
    exec(db, schema.c_str());
    std::mt19937 random(7);
    sqlite3_stmt* word = nullptr;
    sqlite3_prepare_v2(db,
                       "INSERT INTO words(id, name, stability, difficulty, last_day, due_day, reps, lapses)"
                       " VALUES(?, ?, ?, 5, ?, ?, 100, ?)",
                       -1, &word, nullptr);
    for (int i = 1; i <= kWords; ++i) {
      const std::string name = "word" + std::to_string(i);
      vocabulary.push_back({name, "意思" + std::to_string(i)});
      const int32_t last = kToday - int32_t(random() % 30);
      sqlite3_bind_int(word, 1, i);
      sqlite3_bind_text(word, 2, name.c_str(), -1, SQLITE_TRANSIENT);
      sqlite3_bind_double(word, 3, 0.5 + (random() % 1000) / 10.0);
      sqlite3_bind_int(word, 4, last);
      sqlite3_bind_int(word, 5, last + int32_t(random() % 60));
      sqlite3_bind_int(word, 6, int(random() % 5));
      sqlite3_step(word);
      sqlite3_reset(word);
    }
    sqlite3_finalize(word);
    sqlite3_stmt* review = nullptr;
    sqlite3_prepare_v2(db,
                       "INSERT INTO reviews(time, drawn, day, word_id, first_answer, answers, rating,"
                       " stability_before, difficulty_before, stability, difficulty, elapsed_days, due_day)"
                       " VALUES(?, ?, ?, ?, 'abandon', ?, ?, ?, 5, 3, 5, 2, ?)",
                       -1, &review, nullptr);
    for (int i = 0; i < kReviews; ++i) {
      const int32_t day = kToday - kDays + 1 + int32_t(int64_t(i) * kDays / kReviews);
      const int64_t time = int64_t(day) * 86'400 + 10 * 3'600 - kOffset + (i % 1'000) * 30;
      const int answers = 1 + int(random() % 4 == 0) * int(1 + random() % 3);
      sqlite3_bind_int64(review, 1, time);
      sqlite3_bind_int64(review, 2, time - 5 - int64_t(random() % 60));
      sqlite3_bind_int(review, 3, day);
      sqlite3_bind_int(review, 4, 1 + int(random() % kWords));
      sqlite3_bind_int(review, 5, answers);
      sqlite3_bind_int(review, 6, answers == 1 ? 3 : answers == 2 ? 2 : 1);
      if (i % 25 == 0) {
        sqlite3_bind_null(review, 7);
      } else {
        sqlite3_bind_double(review, 7, 2.0);
      }
      sqlite3_bind_int(review, 8, day + 3);
      sqlite3_step(review);
      sqlite3_reset(review);
    }
    sqlite3_finalize(review);
    exec(db, "COMMIT; PRAGMA wal_checkpoint(TRUNCATE)");
    sqlite3_close(db);
  }
};

const YearOfHistory& history() {
  static const YearOfHistory* made = new YearOfHistory;
  return *made;
}

// Everything the window shows when it opens.
void BM_ReadFigures(benchmark::State& state) {
  const YearOfHistory& h = history();
  const Moment moment{int64_t(kToday) * 86'400 + 12 * 3'600 - kOffset, kOffset};
  for (auto _ : state) {
    Figures f = read_figures(h.path, h.vocabulary, moment);
    benchmark::DoNotOptimize(f);
    if (f.today.counts.finished == 0 || f.hard_words.size() != size_t(kHardWordsMax)) state.SkipWithError("no figures");
  }
}
BENCHMARK(BM_ReadFigures)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// A click on a day of the calendar.
void BM_ReadDayReviews(benchmark::State& state) {
  const YearOfHistory& h = history();
  for (auto _ : state) {
    auto day = read_day_reviews(h.path, kToday - 100);
    benchmark::DoNotOptimize(day);
  }
}
BENCHMARK(BM_ReadDayReviews)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
