#include "progress/figures.h"

#include "memory/fsrs.h"

#include <sqlite3.h>

#include <algorithm>
#include <cmath>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

namespace vd::progress {
namespace {

constexpr int64_t kSecondsPerDay = 86'400;
constexpr int64_t kDayStart = 4 * 3'600;   // a learning day starts at 04:00
constexpr int64_t kLongestDraw = 300;      // longer is a pause, not drilling
constexpr double kMatureStability = 21.0;  // days
constexpr int32_t kDefaultNewPerDay = 20;

int64_t floor_div(int64_t a, int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }

// A read-only connection, closed when it goes.
class Database {
 public:
  explicit Database(const std::string& path) {
    if (sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK) {
      sqlite3_close(db_);
      db_ = nullptr;
      return;
    }
    sqlite3_busy_timeout(db_, 2'000);
  }
  ~Database() { sqlite3_close(db_); }
  Database(const Database&) = delete;
  Database& operator=(const Database&) = delete;
  sqlite3* get() const { return db_; }
  explicit operator bool() const { return db_ != nullptr; }
  bool exec(const char* sql) { return db_ && sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) == SQLITE_OK; }

 private:
  sqlite3* db_ = nullptr;
};

// One prepared statement, stepped row by row.
class Query {
 public:
  Query(const Database& db, const char* sql) {
    if (db && sqlite3_prepare_v2(db.get(), sql, -1, &stmt_, nullptr) != SQLITE_OK) stmt_ = nullptr;
  }
  ~Query() { sqlite3_finalize(stmt_); }
  Query(const Query&) = delete;
  Query& operator=(const Query&) = delete;
  explicit operator bool() const { return stmt_ != nullptr; }
  Query& bind(int i, int64_t value) {
    if (stmt_) sqlite3_bind_int64(stmt_, i, value);
    return *this;
  }
  bool next() { return stmt_ && sqlite3_step(stmt_) == SQLITE_ROW; }
  bool null(int i) const { return sqlite3_column_type(stmt_, i) == SQLITE_NULL; }
  int64_t i64(int i) const { return sqlite3_column_int64(stmt_, i); }
  int32_t i32(int i) const { return static_cast<int32_t>(std::clamp<int64_t>(i64(i), INT32_MIN, INT32_MAX)); }
  double real(int i) const { return sqlite3_column_double(stmt_, i); }
  std::string_view text(int i) const {
    const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, i));
    return p ? std::string_view(p, static_cast<size_t>(sqlite3_column_bytes(stmt_, i))) : std::string_view();
  }

 private:
  sqlite3_stmt* stmt_ = nullptr;
};

// What the history knows of one word.
struct WordRow {
  std::string name;
  bool reviewed = false;
  double stability = 0;
  int32_t last_day = 0;
  int32_t due_day = 0;
  int32_t lapses = 0;
  int32_t vocabulary_index = -1;  // -1: not in the vocabulary
};

// What the reviews say of one word.
struct WordTally {
  int32_t again = 0, below_good = 0, reviews = 0, right_first = 0, answers = 0;
  int64_t last_review = 0;
};

struct Settings {
  bool plan_on = false;
  int32_t new_per_day = kDefaultNewPerDay;
};

Settings read_settings(const Database& db) {
  Settings settings;
  Query q(db, "SELECT key, value FROM settings WHERE key IN ('plan_on', 'new_per_day')");
  while (q.next()) {
    if (q.text(0) == "plan_on") settings.plan_on = q.i64(1) == 1;
    if (q.text(0) == "new_per_day" && !q.null(1)) settings.new_per_day = std::max(0, q.i32(1));
  }
  return settings;
}

// The streak from the days of the figures and the learning days before them.
int32_t streak_up_to(const Figures& f, const std::unordered_set<int32_t>& earlier, int32_t today) {
  auto learned_on = [&](int32_t day) { return day >= f.first_day ? f.on(day).finished > 0 : earlier.count(day) > 0; };
  int32_t day = learned_on(today) ? today : today - 1;
  int32_t streak = 0;
  while (learned_on(day)) {
    ++streak;
    --day;
  }
  return streak;
}

}  // namespace

int32_t learning_day(const Moment& moment) {
  return static_cast<int32_t>(floor_div(moment.now + moment.utc_offset - kDayStart, kSecondsPerDay));
}

// Howard Hinnant's civil-date algorithms.
int32_t day_of_date(const Date& date) {
  const int64_t y = int64_t(date.year) - (date.month <= 2);
  const int64_t era = floor_div(y, 400);
  const int64_t yoe = y - era * 400;
  const int64_t m = date.month;
  const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + date.day - 1;
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return static_cast<int32_t>(era * 146'097 + doe - 719'468);
}

Date date_of_day(int32_t day) {
  const int64_t z = int64_t(day) + 719'468;
  const int64_t era = floor_div(z, 146'097);
  const int64_t doe = z - era * 146'097;
  const int64_t yoe = (doe - doe / 1'460 + doe / 36'524 - doe / 146'096) / 365;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int64_t mp = (5 * doy + 2) / 153;
  const int64_t d = doy - (153 * mp + 2) / 5 + 1;
  const int64_t m = mp < 10 ? mp + 3 : mp - 9;
  return {static_cast<int32_t>(yoe + era * 400 + (m <= 2)), static_cast<int32_t>(m), static_cast<int32_t>(d)};
}

int32_t weekday_of_day(int32_t day) {
  // 1970-01-01 was a Thursday.
  return static_cast<int32_t>(((int64_t(day) + 3) % 7 + 7) % 7);
}

double retrievability(double days, double stability) {
  if (stability <= 0) return 0.0;
  return memory::retrievability(std::max(0.0, days), stability);
}

const DayCounts& Figures::on(int32_t day) const {
  static const DayCounts kNone;
  const int64_t i = int64_t(day) - first_day;
  return i >= 0 && i < int64_t(days.size()) ? days[size_t(i)] : kNone;
}

Figures read_figures(const std::string& path, const std::vector<WordText>& vocabulary, const Moment& moment) {
  Figures f;
  const int32_t today = learning_day(moment);
  f.today.day = today;
  f.calendar_first_day = today - weekday_of_day(today) - (kCalendarWeeks - 1) * 7;
  f.first_day = std::min(f.calendar_first_day, today - (kLongestSeries - 1));
  f.days.assign(size_t(today - f.first_day + 1), DayCounts{});
  f.forecast.assign(kForecastDays, 0);

  // The vocabulary by name; the first of equal names stands for them.
  std::unordered_map<std::string_view, int32_t> in_vocabulary;
  in_vocabulary.reserve(vocabulary.size());
  for (size_t i = 0; i < vocabulary.size(); ++i) in_vocabulary.emplace(vocabulary[i].name, int32_t(i));

  Database db(path);
  // One read transaction: every query sees the same state of the file while
  // the drill goes on writing.
  if (!db || !db.exec("BEGIN")) {
    f.stand.new_words = static_cast<int32_t>(in_vocabulary.size());
    return f;
  }

  std::vector<WordRow> word_rows;  // by id; ids are small and dense in practice
  std::unordered_map<int64_t, size_t> sparse_ids;
  auto row_of = [&](int64_t id) -> WordRow* {
    if (id >= 0 && id < int64_t(word_rows.size()) && sparse_ids.empty()) return &word_rows[size_t(id)];
    auto it = sparse_ids.find(id);
    return it == sparse_ids.end() ? nullptr : &word_rows[it->second];
  };
  {
    Query q(db, "SELECT id, name, stability, last_day, due_day, lapses FROM words ORDER BY id");
    if (!q) {
      f.stand.new_words = static_cast<int32_t>(in_vocabulary.size());
      return f;
    }
    f.history_found = true;
    std::vector<std::pair<int64_t, WordRow>> rows;
    int64_t max_id = -1;
    while (q.next()) {
      WordRow row;
      row.name = std::string(q.text(1));
      row.reviewed = !q.null(2) && !q.null(4);
      row.stability = q.real(2);
      row.last_day = q.i32(3);
      row.due_day = q.i32(4);
      row.lapses = q.i32(5);
      if (auto it = in_vocabulary.find(row.name); it != in_vocabulary.end()) row.vocabulary_index = it->second;
      max_id = std::max(max_id, q.i64(0));
      rows.emplace_back(q.i64(0), std::move(row));
    }
    const bool dense = max_id < int64_t(rows.size()) * 4 + 1024 && (rows.empty() || rows.front().first >= 0);
    if (dense) {
      word_rows.resize(size_t(max_id + 1));
      for (auto& [id, row] : rows) word_rows[size_t(id)] = std::move(row);
    } else {
      for (auto& [id, row] : rows) {
        sparse_ids.emplace(id, word_rows.size());
        word_rows.push_back(std::move(row));
      }
    }
  }

  // One pass over the reviews gives the days, today and each word's tally.
  std::vector<WordTally> tallies(word_rows.size());
  std::unordered_set<int32_t> earlier;  // learning days before first_day
  Query q(db, "SELECT day, word_id, answers, rating, stability_before IS NULL, time, drawn FROM reviews");
  while (q.next()) {
    const int32_t day = q.i32(0);
    const int32_t answers = q.i32(2);
    const int32_t rating = q.i32(3);
    const bool is_new = q.i64(4) != 0;
    const bool right_first = answers == 1;
    if (day < f.first_day) earlier.insert(day);
    if (day >= f.first_day && day <= today) {
      DayCounts& c = f.days[size_t(day - f.first_day)];
      ++c.finished;
      ++(is_new ? c.new_words : c.reviews);
      c.right_first += right_first;
      if (day == today) {
        const int64_t spent = q.i64(5) - q.i64(6);
        if (spent >= 0 && spent <= kLongestDraw) f.today.drill_seconds += spent;
      }
    }
    if (WordRow* row = row_of(q.i64(1)); row && row->vocabulary_index >= 0) {
      WordTally& t = tallies[size_t(row - word_rows.data())];
      ++t.reviews;
      t.right_first += right_first;
      t.answers += answers;
      t.again += rating == 1;
      t.below_good += rating < 3;
      t.last_review = std::max(t.last_review, q.i64(5));
    }
  }
  f.today.counts = f.on(today);
  f.today.streak = streak_up_to(f, earlier, today);

  // Where the vocabulary's words stand, and what falls due.
  const Settings settings = read_settings(db);
  std::vector<char> reviewed_in_vocabulary(vocabulary.size(), 0);
  double retrievability_sum = 0;
  int32_t reviewed = 0;
  for (const WordRow& row : word_rows) {
    if (row.vocabulary_index < 0 || !row.reviewed || reviewed_in_vocabulary[size_t(row.vocabulary_index)]) continue;
    reviewed_in_vocabulary[size_t(row.vocabulary_index)] = 1;
    ++reviewed;
    ++(row.stability < kMatureStability ? f.stand.learning : f.stand.mature);
    retrievability_sum += retrievability(double(today) - row.last_day, row.stability);
    const int64_t ahead = int64_t(row.due_day) - today;
    if (ahead < kForecastDays) ++f.forecast[size_t(std::max<int64_t>(0, ahead))];
  }
  f.stand.new_words = static_cast<int32_t>(in_vocabulary.size()) - reviewed;
  if (reviewed > 0) f.stand.retrievability = retrievability_sum / reviewed;
  f.stand.plan_on = settings.plan_on;
  if (settings.plan_on) {
    f.stand.due_today = f.forecast[0];
    f.stand.new_words_left = std::max(0, std::min(settings.new_per_day - f.today.counts.new_words, f.stand.new_words));
  }

  // The hardest words.
  for (size_t i = 0; i < word_rows.size(); ++i) {
    const WordTally& t = tallies[i];
    if (t.below_good == 0) continue;
    const WordRow& row = word_rows[i];
    HardWord w;
    w.name = row.name;
    w.meaning = vocabulary[size_t(row.vocabulary_index)].meaning;
    w.again = t.again;
    w.reviews = t.reviews;
    w.right_first = t.right_first;
    w.answers = t.answers;
    w.lapses = row.lapses;
    w.last_review = t.last_review;
    f.hard_words.push_back(std::move(w));
  }
  auto harder = [](const HardWord& a, const HardWord& b) {
    if (a.again != b.again) return a.again > b.again;
    // a.right_first / a.reviews < b.right_first / b.reviews, exactly.
    const int64_t left = int64_t(a.right_first) * b.reviews, right = int64_t(b.right_first) * a.reviews;
    if (left != right) return left < right;
    if (a.last_review != b.last_review) return a.last_review > b.last_review;
    return a.name < b.name;
  };
  if (f.hard_words.size() > size_t(kHardWordsMax)) {
    std::partial_sort(f.hard_words.begin(), f.hard_words.begin() + kHardWordsMax, f.hard_words.end(), harder);
    f.hard_words.resize(kHardWordsMax);
  } else {
    std::sort(f.hard_words.begin(), f.hard_words.end(), harder);
  }
  db.exec("COMMIT");
  return f;
}

std::vector<DayReview> read_day_reviews(const std::string& path, int32_t day) {
  std::vector<DayReview> out;
  Database db(path);
  Query q(db,
          "SELECT w.name, r.time, r.answers, r.rating, r.stability_before IS NULL FROM reviews r "
          "JOIN words w ON w.id = r.word_id WHERE r.day = ? ORDER BY r.id");
  q.bind(1, day);
  while (q.next()) out.push_back({std::string(q.text(0)), q.i64(1), q.i32(2), q.i32(3), q.i64(4) != 0});
  return out;
}

}  // namespace vd::progress
