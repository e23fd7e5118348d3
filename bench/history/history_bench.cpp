// The learning history under a year of drilling and the study plan over a
// large vocabulary: recording a finished word, a plan draw over 100,000
// words, what the history adds to start-up, and the bytes a review takes.
//
// The databases are written once per run into a temporary folder: the schema
// as History makes it, then a year of reviews (each word's memory state moved
// by the model, graded as a learner's answers would be) in one transaction.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <tuple>
#include <unordered_set>
#include <vector>

#include "core/shared_state.h"
#include "core/ui.h"
#include "drill/next_word.h"
#include "drill/study.h"
#include "history/history.h"
#include "memory/days.h"
#include "memory/fsrs.h"
#include "store/vocab_store.h"
#include "support/fake_ui.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

constexpr int kYearReviews = 500'000;
constexpr int kYearWords = 5'000;
constexpr int kLargeVocabulary = 100'000;
constexpr int64_t kDaySeconds = 86'400;

void exec(sqlite3* db, const char* sql) {
  char* error = nullptr;
  if (sqlite3_exec(db, sql, nullptr, nullptr, &error) != SQLITE_OK) {
    std::fprintf(stderr, "%s: %s\n", sql, error ? error : "");
    std::abort();
  }
}

// Distinct lower-case pseudo-words of 3 to 12 letters, most of 5 to 9.
std::vector<std::string> pseudo_words(int n, unsigned seed) {
  std::mt19937 rng(seed);
  std::normal_distribution<double> length(7.0, 2.0);
  std::unordered_set<std::string> seen;
  std::vector<std::string> out;
  while (static_cast<int>(out.size()) < n) {
    const int len = std::clamp(static_cast<int>(length(rng)), 3, 12);
    std::string w;
    for (int i = 0; i < len; ++i) w += static_cast<char>('a' + rng() % 26);
    if (seen.insert(w).second) out.push_back(w);
  }
  return out;
}

// A first answer graded as `grade` would be: the word, one letter changed,
// or a different guess.
std::string first_answer(const std::string& word, vd::memory::Grade grade, std::mt19937& rng) {
  std::string a = word;
  if (grade == vd::memory::Grade::Hard) {
    a[rng() % a.size()] = static_cast<char>('a' + rng() % 26);
  } else if (grade == vd::memory::Grade::Again) {
    for (char& c : a) c = static_cast<char>('a' + rng() % 26);
    a.resize(std::max<std::size_t>(2, a.size() - rng() % 3));
  }
  return a;
}

vd::memory::Grade random_grade(std::mt19937& rng) {
  const unsigned r = rng() % 100;
  return r < 75 ? vd::memory::Grade::Good : r < 85 ? vd::memory::Grade::Hard : vd::memory::Grade::Again;
}

// The vocabulary file: `names` in order, each with a Chinese meaning (GBK)
// and counters of a word drawn a few times.
std::string vocab_text(const std::vector<std::string>& names) {
  std::string t = "{\"Total_number_of_guesses\":" + std::to_string(names.size() * 3) + ",\"Vocabulary_database\":[";
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (i) t += ',';
    t += "{\"Name\":\"" + names[i] + "\",\"Meaning\":\"\xB4\xCA\xBB\xE3;\xD7\xB0\xD6\xC3" +  // 词汇;装置
         std::to_string(i % 97) + "\",\"Occurrences\":" + std::to_string(1 + i % 5) +
         ",\"Number_of_guesses\":" + std::to_string(i % 17) + ",\"last_time\":" + std::to_string(i) + "}";
  }
  return t + "]}";
}

// A data folder: a vocabulary of `vocabulary` words and a history of
// `reviews` reviews over its first `reviewed` words, the last a year long
// and ending now, the plan on. Made once per run for each shape.
struct Year {
  vd::testing::TempDir dir;
  std::string history_path = dir.path() + "/" + vd::kHistoryFileName;
  std::string vocab_text;
  std::vector<std::string> names;
  int reviews = 0;
  int64_t end = 0;  // UTC seconds of the last review
  uintmax_t history_bytes = 0;

  Year(int vocabulary, int reviewed, int review_count) : reviews(review_count) {
    names = pseudo_words(vocabulary, 17);
    vocab_text = ::vocab_text(names);
    {
      vd::History h;  // the schema exactly as the program makes it
      if (h.open(history_path) != vd::HistoryStatus::kRecording) std::abort();
    }
    sqlite3* db = nullptr;
    if (sqlite3_open(history_path.c_str(), &db) != SQLITE_OK) std::abort();
    exec(db, "PRAGMA journal_mode=WAL; BEGIN");
    exec(db, "INSERT OR REPLACE INTO settings(key, value) VALUES ('plan_on', 1), ('new_per_day', 20)");

    struct Word {
      std::optional<vd::memory::MemoryState> state;
      int64_t last_day = 0, due_day = 0;
      int reps = 0, lapses = 0;
    };
    std::vector<Word> words(static_cast<std::size_t>(reviewed));
    sqlite3_stmt* review = nullptr;
    sqlite3_prepare_v2(db,
                       "INSERT INTO reviews(time, drawn, day, word_id, first_answer, answers, rating, "
                       "stability_before, difficulty_before, stability, difficulty, elapsed_days, due_day) "
                       "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13)",
                       -1, &review, nullptr);
    std::mt19937 rng(29);
    end = static_cast<int64_t>(std::time(nullptr)) - 3'600;
    const int64_t start = end - 365 * kDaySeconds;
    const vd::memory::Parameters params;
    for (int i = 0; i < review_count; ++i) {
      const int64_t time = start + static_cast<int64_t>(i) * (end - start) / review_count;
      const int64_t day = vd::memory::learning_day_local(time);
      // Words come in over the first half of the year, in list order; each
      // review takes one of the words met so far.
      const int met =
          std::clamp(static_cast<int>(static_cast<int64_t>(i) * 2 * reviewed / review_count) + 1, 1, reviewed);
      const int k = i < reviewed ? i % reviewed : static_cast<int>(rng() % static_cast<unsigned>(met));
      Word& w = words[static_cast<std::size_t>(k)];
      const vd::memory::Grade grade = w.state ? random_grade(rng) : vd::memory::Grade::Good;
      const int answers = grade == vd::memory::Grade::Good ? 1 : grade == vd::memory::Grade::Hard ? 2 : 3;
      const int64_t elapsed = w.state ? std::max<int64_t>(0, day - w.last_day) : 0;
      const vd::memory::MemoryState after = vd::memory::next_state(w.state, elapsed, grade, params);
      const int64_t due = day + vd::memory::next_interval(after.stability, params);
      const std::string answer = first_answer(names[static_cast<std::size_t>(k)], grade, rng);
      sqlite3_bind_int64(review, 1, time);
      sqlite3_bind_int64(review, 2, time - 4 - static_cast<int64_t>(rng() % 40));
      sqlite3_bind_int64(review, 3, day);
      sqlite3_bind_int64(review, 4, k + 1);
      sqlite3_bind_text(review, 5, answer.data(), static_cast<int>(answer.size()), SQLITE_TRANSIENT);
      sqlite3_bind_int(review, 6, answers);
      sqlite3_bind_int(review, 7, static_cast<int>(grade));
      if (w.state) {
        sqlite3_bind_double(review, 8, w.state->stability);
        sqlite3_bind_double(review, 9, w.state->difficulty);
      } else {
        sqlite3_bind_null(review, 8);
        sqlite3_bind_null(review, 9);
      }
      sqlite3_bind_double(review, 10, after.stability);
      sqlite3_bind_double(review, 11, after.difficulty);
      sqlite3_bind_int64(review, 12, elapsed);
      sqlite3_bind_int64(review, 13, due);
      if (sqlite3_step(review) != SQLITE_DONE) std::abort();
      sqlite3_reset(review);
      if (w.state && grade == vd::memory::Grade::Again) ++w.lapses;
      ++w.reps;
      w.state = after;
      w.last_day = day;
      w.due_day = due;
    }
    sqlite3_finalize(review);
    sqlite3_stmt* word = nullptr;
    sqlite3_prepare_v2(db,
                       "INSERT INTO words(id, name, stability, difficulty, last_day, due_day, reps, lapses) "
                       "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8)",
                       -1, &word, nullptr);
    for (std::size_t k = 0; k < words.size(); ++k) {
      const Word& w = words[k];
      if (!w.state) continue;
      sqlite3_bind_int64(word, 1, static_cast<int64_t>(k) + 1);
      sqlite3_bind_text(word, 2, names[k].data(), static_cast<int>(names[k].size()), SQLITE_TRANSIENT);
      sqlite3_bind_double(word, 3, w.state->stability);
      sqlite3_bind_double(word, 4, w.state->difficulty);
      sqlite3_bind_int64(word, 5, w.last_day);
      sqlite3_bind_int64(word, 6, w.due_day);
      sqlite3_bind_int(word, 7, w.reps);
      sqlite3_bind_int(word, 8, w.lapses);
      if (sqlite3_step(word) != SQLITE_DONE) std::abort();
      sqlite3_reset(word);
    }
    sqlite3_finalize(word);
    exec(db, "COMMIT; PRAGMA wal_checkpoint(TRUNCATE)");
    sqlite3_close(db);
    history_bytes = fs::file_size(history_path);
  }
};

// One Year per shape, kept for the run.
const Year& year(int vocabulary, int reviewed, int reviews) {
  static std::map<std::tuple<int, int, int>, std::unique_ptr<Year>> made;
  auto& y = made[{vocabulary, reviewed, reviews}];
  if (!y) y = std::make_unique<Year>(vocabulary, reviewed, reviews);
  return *y;
}

// The program's data folder for one benchmark: the vocabulary written and
// opened, the history copied from `y` (or none), a window that shows nothing.
class Program {
 public:
  Program(const Year& y, bool with_history) : history_(dir_.path() + "/" + vd::kHistoryFileName) {
    vd::set_data_dir(dir_.path());
    vd::set_ui(&ui_);
    std::ofstream(vd::vocab_file_path(), std::ios::binary) << y.vocab_text;
    if (with_history) fs::copy_file(y.history_path, history_);
    vd::vocab_close();
    vd::reset_study_state();
  }
  ~Program() {
    vd::history().close();
    vd::vocab_close();
    vd::reset_study_state();
    vd::set_ui(nullptr);
  }
  const std::string& history_path() const { return history_; }

 private:
  vd::testing::TempDir dir_;
  std::string history_;
  vd::testing::FakeUi ui_;
};

// Times of single runs, for the median a mean would hide.
class Samples {
 public:
  template <class F>
  void time(F&& f) {
    const auto t0 = std::chrono::steady_clock::now();
    f();
    us_.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count());
  }
  void report(benchmark::State& state) {
    if (us_.empty()) return;
    std::sort(us_.begin(), us_.end());
    state.counters["median_us"] = us_[us_.size() / 2];
    state.counters["p90_us"] = us_[us_.size() * 9 / 10];
    state.counters["max_us"] = us_.back();
  }

 private:
  std::vector<double> us_;
};

// A finished word recorded into a year of history (500,000 reviews over 5,000
// words): what History::record adds to the end of a word, the write included.
// Also the bytes each of these reviews added to the file, after a checkpoint.
void BM_Record(benchmark::State& state) {
  const Year& y = year(kYearWords, kYearWords, kYearReviews);
  vd::testing::TempDir dir;
  const std::string path = dir.path() + "/" + vd::kHistoryFileName;
  fs::copy_file(y.history_path, path);
  vd::testing::FakeUi ui;
  vd::set_ui(&ui);
  vd::History h;
  if (h.open(path) != vd::HistoryStatus::kRecording) state.SkipWithError("history not open");
  std::mt19937 rng(3);
  int64_t now = y.end;
  Samples samples;
  int64_t recorded = 0;
  for (auto _ : state) {
    now += 20;
    const std::string& name = y.names[rng() % kYearWords];
    const vd::memory::Grade grade = random_grade(rng);
    vd::FinishedWord w{.time = now,
                       .drawn = now - 12,
                       .word = name,
                       .first_answer = first_answer(name, grade, rng),
                       .answers = grade == vd::memory::Grade::Good ? 1 : 2};
    samples.time([&] { benchmark::DoNotOptimize(h.record(w)); });
    ++recorded;
  }
  h.close();  // the last connection checkpoints the log into the file
  vd::set_ui(nullptr);
  samples.report(state);
  state.counters["bytes_per_review"] =
      static_cast<double>(fs::file_size(path) - y.history_bytes) / static_cast<double>(std::max<int64_t>(1, recorded));
}
BENCHMARK(BM_Record)->Unit(benchmark::kMicrosecond)->UseRealTime()->MinTime(3.0);

// The vocabulary's words and their reviews for the draws below: the year's
// 5,000 words among 100,000 (a large book imported, most of it new), or every
// one of the 100,000 reviewed (the longest scan).
const Year& large(int reviewed) { return year(kLargeVocabulary, reviewed, kYearReviews); }

// A draw with the plan on, after the first (which matched the vocabulary
// with the history's cards).
void BM_PlanDraw(benchmark::State& state) {
  Program program(large(static_cast<int>(state.range(0))), true);
  vd::vocab_access();
  if (vd::history().open(program.history_path()) != vd::HistoryStatus::kRecording || !vd::history().settings().on)
    state.SkipWithError("plan not on");
  vd::pick_next_word();
  Samples samples;
  for (auto _ : state) samples.time([] { vd::pick_next_word(); });
  samples.report(state);
}
BENCHMARK(BM_PlanDraw)->Arg(kYearWords)->Arg(kLargeVocabulary)->Unit(benchmark::kMicrosecond);

// The first draw with the plan on: the vocabulary matched with the cards, then the draw.
void BM_FirstPlanDraw(benchmark::State& state) {
  Program program(large(static_cast<int>(state.range(0))), true);
  vd::vocab_access();
  if (vd::history().open(program.history_path()) != vd::HistoryStatus::kRecording) state.SkipWithError("no history");
  Samples samples;
  for (auto _ : state) {
    state.PauseTiming();
    vd::reset_study_state();
    state.ResumeTiming();
    samples.time([] { vd::pick_next_word(); });
  }
  samples.report(state);
}
BENCHMARK(BM_FirstPlanDraw)->Arg(kYearWords)->Arg(kLargeVocabulary)->Unit(benchmark::kMillisecond);

// Opening the year's history alone: the check of the file, the states and
// the settings read.
void BM_HistoryOpen(benchmark::State& state) {
  Program program(large(kYearWords), true);
  Samples samples;
  for (auto _ : state) {
    samples.time([&] { vd::history().open(program.history_path()); });
    state.PauseTiming();
    vd::history().close();
    state.ResumeTiming();
  }
  samples.report(state);
}
BENCHMARK(BM_HistoryOpen)->Unit(benchmark::kMillisecond)->UseRealTime();

// The quick check of the year's whole file, which the history's writer runs
// right after start-up.
void BM_WholeFileCheck(benchmark::State& state) {
  const Year& y = year(kYearWords, kYearWords, kYearReviews);
  sqlite3* db = nullptr;
  sqlite3_open_v2(y.history_path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
  for (auto _ : state) {
    sqlite3_stmt* q = nullptr;
    sqlite3_prepare_v2(db, "PRAGMA quick_check", -1, &q, nullptr);
    if (sqlite3_step(q) != SQLITE_ROW || std::string(reinterpret_cast<const char*>(sqlite3_column_text(q, 0))) != "ok")
      state.SkipWithError("the year's file is damaged");
    sqlite3_finalize(q);
  }
  sqlite3_close(db);
}
BENCHMARK(BM_WholeFileCheck)->Unit(benchmark::kMillisecond)->UseRealTime();

// What start-up does with the vocabulary and the history: the vocabulary
// read, the history opened, the first word drawn. Arg 0: no history file yet
// (a new one is made, the plan off); 1: a year of history, the plan on;
// 2: no history opened at all (the drill alone).
void BM_Startup(benchmark::State& state) {
  const int64_t kind = state.range(0);
  Program program(large(kYearWords), kind == 1);
  Samples samples;
  for (auto _ : state) {
    state.PauseTiming();
    vd::history().close();
    vd::vocab_close();
    vd::reset_study_state();
    if (kind == 0) {
      for (const char* suffix : {"", "-wal", "-shm"}) fs::remove(program.history_path() + suffix);
    }
    state.ResumeTiming();
    samples.time([&] {
      vd::vocab_access();
      if (kind != 2) vd::history().open(program.history_path());
      vd::pick_next_word();
    });
  }
  const bool plan = vd::history().status() == vd::HistoryStatus::kRecording && vd::history().settings().on;
  if (plan != (kind == 1)) state.SkipWithError("the plan is not as it should be");
  samples.report(state);
}
BENCHMARK(BM_Startup)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);

// The size of a year of history written as History writes it, after a
// checkpoint: bytes per review.
void BM_Size(benchmark::State& state) {
  const Year& y = year(kYearWords, kYearWords, kYearReviews);
  for (auto _ : state) benchmark::DoNotOptimize(y.history_bytes);
  state.counters["bytes_per_review"] = static_cast<double>(y.history_bytes) / y.reviews;
  state.counters["file_MB"] = static_cast<double>(y.history_bytes) / 1e6;
}
BENCHMARK(BM_Size)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
