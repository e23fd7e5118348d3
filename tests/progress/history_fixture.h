// A learning history written for a test through SQLite, in the drill's
// schema: words and reviews put in one by one, on learning days the test
// names (a learning day starts at 04:00 local time).
#pragma once

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstdint>
#include <optional>
#include <string>

#include "history/history.h"
#include "progress/figures.h"
#include "support/temp_dir.h"

namespace vd::testing {

// China's time zone: 8 hours east of UTC, no summer time.
inline constexpr int32_t kTestOffset = 8 * 3'600;

// UTC seconds of a local time on a calendar date in kTestOffset.
inline int64_t local_time(const progress::Date& date, int hour, int minute, int second = 0) {
  return int64_t(progress::day_of_date(date)) * 86'400 + hour * 3'600 + minute * 60 + second - kTestOffset;
}

// The moment at noon of a learning day (well inside it).
inline progress::Moment noon_of(int32_t day) { return {int64_t(day) * 86'400 + 12 * 3'600 - kTestOffset, kTestOffset}; }

class History {
 public:
  History() : path_(dir_.path() + "/history.sqlite3") {
    EXPECT_EQ(sqlite3_open(path_.c_str(), &db_), SQLITE_OK);
    exec(std::string("PRAGMA journal_mode=WAL;") + history_schema_sql() + "PRAGMA user_version=1;");
  }
  ~History() { sqlite3_close(db_); }
  History(const History&) = delete;
  History& operator=(const History&) = delete;

  const std::string& path() const { return path_; }
  sqlite3* db() const { return db_; }

  void exec(const std::string& sql) {
    char* error = nullptr;
    EXPECT_EQ(sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &error), SQLITE_OK) << (error ? error : "") << sql;
    sqlite3_free(error);
  }

  // A word; without a stability it has never been reviewed.
  int64_t word(const std::string& name, std::optional<double> stability = std::nullopt, int32_t last_day = 0,
               int32_t due_day = 0, int32_t lapses = 0) {
    sqlite3_stmt* s = nullptr;
    sqlite3_prepare_v2(db_,
                       "INSERT INTO words(name, stability, difficulty, last_day, due_day, reps, lapses)"
                       " VALUES(?, ?, 5, ?, ?, ?, ?)",
                       -1, &s, nullptr);
    sqlite3_bind_text(s, 1, name.c_str(), -1, SQLITE_TRANSIENT);
    if (stability) {
      sqlite3_bind_double(s, 2, *stability);
      sqlite3_bind_int(s, 3, last_day);
      sqlite3_bind_int(s, 4, due_day);
      sqlite3_bind_int(s, 5, 1);
    } else {
      sqlite3_bind_null(s, 2);
      sqlite3_bind_null(s, 3);
      sqlite3_bind_null(s, 4);
      sqlite3_bind_int(s, 5, 0);
    }
    sqlite3_bind_int(s, 6, lapses);
    EXPECT_EQ(sqlite3_step(s), SQLITE_DONE);
    sqlite3_finalize(s);
    return sqlite3_last_insert_rowid(db_);
  }

  struct Review {
    int64_t word_id;
    int32_t day;
    int64_t time;
    int64_t seconds = 10;  // from the draw to the end
    int32_t answers = 1;
    int32_t rating = 3;
    bool new_word = false;
  };
  void review(const Review& r) {
    sqlite3_stmt* s = nullptr;
    sqlite3_prepare_v2(db_,
                       "INSERT INTO reviews(time, drawn, day, word_id, first_answer, answers, rating,"
                       " stability_before, difficulty_before, stability, difficulty, elapsed_days, due_day)"
                       " VALUES(?, ?, ?, ?, 'x', ?, ?, ?, ?, 3, 5, 1, ?)",
                       -1, &s, nullptr);
    sqlite3_bind_int64(s, 1, r.time);
    sqlite3_bind_int64(s, 2, r.time - r.seconds);
    sqlite3_bind_int(s, 3, r.day);
    sqlite3_bind_int64(s, 4, r.word_id);
    sqlite3_bind_int(s, 5, r.answers);
    sqlite3_bind_int(s, 6, r.rating);
    if (r.new_word) {
      sqlite3_bind_null(s, 7);
      sqlite3_bind_null(s, 8);
    } else {
      sqlite3_bind_double(s, 7, 2.0);
      sqlite3_bind_double(s, 8, 5.0);
    }
    sqlite3_bind_int(s, 9, r.day + 1);
    EXPECT_EQ(sqlite3_step(s), SQLITE_DONE);
    sqlite3_finalize(s);
  }

  void setting(const std::string& key, const std::string& value) {
    exec("INSERT OR REPLACE INTO settings(key, value) VALUES('" + key + "', " + value + ")");
  }

 private:
  TempDir dir_;
  std::string path_;
  sqlite3* db_ = nullptr;
};

}  // namespace vd::testing
