// The learning history: every finished word as a review in a SQLite database
// beside the vocabulary ("学习记录.db"), the memory state each word has after
// its latest review, and the study plan's settings.
//
// The memory states live in memory as well, so that a draw reads them without
// touching the database. Writes go to the database on a thread of the
// history's own, in the order they were made. Only record() waits for its
// write (the judge's thread, never the window's): a finished word is in the
// database when it returns. The database is in WAL mode, so readers (the progress window, the
// command line) never block the writer.
//
//   History& h = history();
//   h.open(data_dir() + "/学习记录.db");
//   h.record({.time = now, .drawn = drawn, .word = "guess", .first_answer = "gess", .answers = 2});
//   std::optional<Card> c = h.card("guess");
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "memory/fsrs.h"

namespace vd {

inline constexpr const char* kHistoryFileName = "学习记录.db";
inline constexpr int kHistorySchemaVersion = 1;

// The history of the program's data directory: data_dir() + "/学习记录.db".
std::string history_file_path();

// The statements that make the history's tables (for tests and benchmarks
// that build a database of their own).
const char* history_schema_sql();

// The study plan's settings, kept in the database.
struct PlanSettings {
  bool on = false;
  int new_per_day = 20;
  double retention = 0.9;  // 0.80 .. 0.97
  friend bool operator==(const PlanSettings&, const PlanSettings&) = default;
};
inline constexpr int kMaxNewPerDay = 9999;
inline constexpr double kMinRetention = 0.80;
inline constexpr double kMaxRetention = 0.97;

// One finished word, as the drill hands it over. Texts are UTF-8.
struct FinishedWord {
  int64_t time = 0;   // UTC seconds when the word was finished
  int64_t drawn = 0;  // UTC seconds when it was drawn
  std::string word;
  std::string first_answer;  // the letters of the draw's first answer
  int answers = 1;           // answers until it was found
  std::string word_letters;  // the word's letters as the judge compares them; empty: `word`'s ASCII letters
};

// A word's memory after its latest review.
struct Card {
  int64_t id = 0;
  memory::MemoryState state;
  int64_t last_day = 0;  // learning day of the latest review
  int64_t due_day = 0;   // learning day it is due again
  int reps = 0;
  int lapses = 0;
  int64_t last_time = 0;  // UTC seconds of the latest review
};

// What one review did; what record() gives back.
struct ReviewOutcome {
  memory::Grade grade = memory::Grade::Again;
  std::optional<memory::MemoryState> before;
  memory::MemoryState after;
  int64_t day = 0;
  int64_t elapsed_days = 0;
  int64_t due_day = 0;
};

enum class HistoryStatus {
  kClosed,        // not opened (or the database could not be made at all)
  kRecording,     // open, reviews are recorded
  kNewerVersion,  // a database of a later program: left alone, nothing recorded
};

class History {
 public:
  History();
  ~History();
  History(const History&) = delete;
  History& operator=(const History&) = delete;

  // Opens (or creates) the database at `path` (UTF-8) and loads the memory
  // states and settings. A file that is no SQLite database, or fails its
  // quick check, is renamed aside (path + ".broken-YYYYMMDD-HHMMSS") and a new
  // one is started; the learner is told (ui().notify), as of a database of a
  // newer schema, which is left alone. The vocabulary is never touched.
  HistoryStatus open(const std::string& path);
  // Waits for every queued write, then closes. Safe to call when closed.
  void close();
  HistoryStatus status() const;
  const std::string& path() const { return path_; }

  // Records a finished word: its grade, its new memory state and due day;
  // returns once it is written (or after 2 s). Nothing when the history is
  // not recording.
  std::optional<ReviewOutcome> record(const FinishedWord& word);
  // The word's history and state go with it to its new name. When the new
  // name has a history of its own already, both are left as they are.
  void rename(const std::string& from, const std::string& to);

  std::optional<Card> card(const std::string& word) const;
  // Runs `visit` under the history's lock, with the look-up of a word's card
  // (null for a word never reviewed) and the names that got their first card,
  // in the order they got it.
  struct CardsView {
    uint64_t epoch;  // changes when the history is opened again
    std::function<const Card*(const std::string&)> find;
    const std::vector<std::string>& created;
  };
  void with_cards(const std::function<void(const CardsView&)>& visit) const;
  // Words whose first review was on learning day `day`.
  int new_words_on(int64_t day) const;

  PlanSettings settings() const;
  void set_settings(const PlanSettings& s);
  // Reads the settings again from the database (another process changed them).
  void reload_settings();

  // Waits until every queued write has reached the database (at most
  // `timeout_ms`); false when some have not.
  bool flush(int timeout_ms = 5000);
  // A consistent copy of the database (SQLite's online backup); false on failure.
  bool back_up_to(const std::string& path);

  // Tests: the writer is slowed down by this many milliseconds a write; a
  // statement run on the writer's connection (say, a page limit that makes
  // the next writes fail as on a full disk).
  void set_write_delay_for_tests(int ms);
  bool exec_for_tests(const std::string& sql);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
  std::string path_;
};

// The program's one history.
History& history();

// A database file opened only to read it (the command line, the progress
// window): every review as CSV (UTF-8, header
// time,word,first_answer,answers,rating,elapsed_days,stability,difficulty,due).
// False when the database cannot be read or the file cannot be written.
bool export_history_csv(const std::string& database, const std::string& csv_path, std::string* error = nullptr);

// The words missed at least once (a first answer that was not right): the
// most Again grades first, then the lowest share right at the first answer;
// at most `limit`.
std::vector<std::string> missed_words(const std::string& database, int limit = 50);

// The settings as a database holds them (defaults when it has none or cannot
// be read); writes them, creating the database when needed.
PlanSettings read_plan_settings(const std::string& database);
bool write_plan_settings(const std::string& database, const PlanSettings& s);

// The local time of a UTC second as ISO 8601 with its offset: 2026-12-13T09:30:00+08:00.
std::string iso_local_time(int64_t utc_seconds);

}  // namespace vd
