#include "history/history.h"

#include <sqlite3.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <ctime>
#include <deque>
#include <filesystem>
#include <mutex>
#include <thread>
#include <unordered_map>

#include "core/shared_state.h"
#include "core/ui.h"
#include "memory/days.h"
#include "memory/grade.h"
#include "text/texts.h"

namespace vd {
namespace {

namespace fs = std::filesystem;

constexpr const char* kSchema = R"sql(
CREATE TABLE IF NOT EXISTS words(
  id INTEGER PRIMARY KEY,
  name TEXT NOT NULL UNIQUE,
  stability REAL, difficulty REAL,
  last_day INTEGER,
  due_day INTEGER,
  reps INTEGER NOT NULL DEFAULT 0,
  lapses INTEGER NOT NULL DEFAULT 0,
  last_time INTEGER
);
CREATE TABLE IF NOT EXISTS reviews(
  id INTEGER PRIMARY KEY,
  time INTEGER NOT NULL,
  drawn INTEGER NOT NULL,
  day INTEGER NOT NULL,
  word_id INTEGER NOT NULL REFERENCES words(id),
  first_answer TEXT NOT NULL,
  answers INTEGER NOT NULL,
  rating INTEGER NOT NULL,
  stability_before REAL, difficulty_before REAL,
  stability REAL NOT NULL, difficulty REAL NOT NULL,
  elapsed_days INTEGER NOT NULL,
  due_day INTEGER NOT NULL
);
CREATE TABLE IF NOT EXISTS settings(key TEXT PRIMARY KEY, value) WITHOUT ROWID;
)sql";

// A prepared statement that finalizes itself.
class Statement {
 public:
  Statement(sqlite3* db, const char* sql) { sqlite3_prepare_v2(db, sql, -1, &stmt_, nullptr); }
  ~Statement() { sqlite3_finalize(stmt_); }
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;
  explicit operator bool() const { return stmt_ != nullptr; }
  sqlite3_stmt* get() const { return stmt_; }
  int step() { return stmt_ ? sqlite3_step(stmt_) : SQLITE_ERROR; }
  void reset() {
    sqlite3_reset(stmt_);
    sqlite3_clear_bindings(stmt_);
  }
  Statement& bind(int i, int64_t v) {
    sqlite3_bind_int64(stmt_, i, v);
    return *this;
  }
  Statement& bind(int i, double v) {
    sqlite3_bind_double(stmt_, i, v);
    return *this;
  }
  Statement& bind(int i, const std::string& v) {
    sqlite3_bind_text(stmt_, i, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT);
    return *this;
  }
  Statement& bind_null(int i) {
    sqlite3_bind_null(stmt_, i);
    return *this;
  }
  int64_t integer(int col) const { return sqlite3_column_int64(stmt_, col); }
  double real(int col) const { return sqlite3_column_double(stmt_, col); }
  bool is_null(int col) const { return sqlite3_column_type(stmt_, col) == SQLITE_NULL; }
  std::string text(int col) const {
    const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, col));
    return p ? std::string(p, static_cast<std::size_t>(sqlite3_column_bytes(stmt_, col))) : std::string();
  }

 private:
  sqlite3_stmt* stmt_ = nullptr;
};

bool exec(sqlite3* db, const char* sql) { return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK; }

// The first column of the first row of `sql`, or nothing when the statement fails.
std::optional<int64_t> query_int(sqlite3* db, const char* sql) {
  Statement s(db, sql);
  if (!s || s.step() != SQLITE_ROW) return std::nullopt;
  return s.integer(0);
}

// "ok", or what SQLite's quick check of `what` found ("" for the whole file).
std::string quick_check(sqlite3* db, const std::string& what = {}) {
  Statement s(db, what.empty() ? "PRAGMA quick_check" : ("PRAGMA quick_check(\"" + what + "\")").c_str());
  if (!s || s.step() != SQLITE_ROW) return "unreadable";
  return s.text(0);
}

// The check made before the history is read: the schema and every table but
// the reviews, that is all open() reads, whole. The reviews, nearly all of
// the file (a year is tens of megabytes), are checked with the whole file on
// the writer's thread right after start-up (History::Impl::check_whole).
bool read_tables_whole(sqlite3* db) {
  if (quick_check(db, "sqlite_schema") != "ok") return false;
  std::vector<std::string> tables;
  {
    Statement q(db, "SELECT name FROM sqlite_schema WHERE type = 'table' AND name <> 'reviews'");
    int rc;
    while ((rc = q.step()) == SQLITE_ROW) tables.push_back(q.text(0));
    if (rc != SQLITE_DONE) return false;
  }
  for (const std::string& t : tables) {
    std::string quoted;
    for (char c : t) quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
    if (quick_check(db, quoted) != "ok") return false;
  }
  return true;
}

std::string stamp(std::time_t now) {
  std::tm tm{};
  localtime_r(&now, &tm);
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y%m%d-%H%M%S", &tm);
  return buf;
}

// Moves a database and its WAL and shared-memory files aside, so that a new
// database at `path` never picks up the old one's log. The new main file's
// path, or nothing when it could not be moved.
std::optional<std::string> put_aside(const std::string& path) {
  const std::string aside = path + ".broken-" + stamp(std::time(nullptr));
  std::error_code ec;
  fs::rename(fs::u8path(path), fs::u8path(aside), ec);
  if (ec) return std::nullopt;
  for (const char* suffix : {"-wal", "-shm"}) {
    std::error_code ignored;
    if (fs::exists(fs::u8path(path + suffix), ignored))
      fs::rename(fs::u8path(path + suffix), fs::u8path(aside + suffix), ignored);
  }
  return aside;
}

void tell(const Text& head, const std::string& path, const Text& tail = {}) {
  Text text = head + "\r\n" + gbk::from_utf8(path);
  if (!tail.empty()) text += "\r\n" + tail;
  ui().notify(text);
}

bool make_schema(sqlite3* db) {
  if (!exec(db, "BEGIN IMMEDIATE")) return false;
  const bool ok =
      exec(db, kSchema) && exec(db, ("PRAGMA user_version = " + std::to_string(kHistorySchemaVersion)).c_str());
  return exec(db, ok ? "COMMIT" : "ROLLBACK") && ok;
}

void configure(sqlite3* db) {
  sqlite3_busy_timeout(db, 5000);
  exec(db, "PRAGMA journal_mode = WAL");
  // With the log, a commit survives the process being killed at any moment;
  // only a power cut may take the last commits, never the database's integrity.
  exec(db, "PRAGMA synchronous = NORMAL");
  exec(db, "PRAGMA foreign_keys = OFF");
}

PlanSettings load_settings(sqlite3* db) {
  PlanSettings s;
  Statement q(db, "SELECT key, value FROM settings");
  while (q && q.step() == SQLITE_ROW) {
    const std::string key = q.text(0);
    if (key == "plan_on") s.on = q.integer(1) != 0;
    if (key == "new_per_day") s.new_per_day = static_cast<int>(std::clamp<int64_t>(q.integer(1), 0, kMaxNewPerDay));
    if (key == "retention") s.retention = std::clamp(q.real(1), kMinRetention, kMaxRetention);
  }
  return s;
}

bool store_settings(sqlite3* db, const PlanSettings& s) {
  Statement q(db, "INSERT OR REPLACE INTO settings(key, value) VALUES (?1, ?2)");
  if (!q) return false;
  bool ok = true;
  ok = (q.bind(1, std::string("plan_on")).bind(2, int64_t{s.on ? 1 : 0}).step() == SQLITE_DONE) && ok;
  q.reset();
  ok = (q.bind(1, std::string("new_per_day")).bind(2, int64_t{s.new_per_day}).step() == SQLITE_DONE) && ok;
  q.reset();
  ok = (q.bind(1, std::string("retention")).bind(2, s.retention).step() == SQLITE_DONE) && ok;
  return ok;
}

PlanSettings clamp_settings(PlanSettings s) {
  s.new_per_day = std::clamp(s.new_per_day, 0, kMaxNewPerDay);
  s.retention = std::clamp(s.retention, kMinRetention, kMaxRetention);
  return s;
}

}  // namespace

struct History::Impl {
  // The cards, the settings, the counts below. Recursive: what runs inside
  // with_cards may ask for the settings or the day's new words.
  mutable std::recursive_mutex mutex;
  HistoryStatus status = HistoryStatus::kClosed;
  std::unordered_map<std::string, Card> cards;
  int64_t next_id = 1;
  uint64_t epoch = 0;  // a new one at each open: cards of an earlier one are gone
  std::unordered_map<int64_t, int> new_words_by_day;
  std::vector<std::string> created;  // names in the order they got their first card in this run
  PlanSettings settings;

  // The writer: one connection, one thread, the queue of writes in order.
  std::string path;
  sqlite3* db = nullptr;  // null only after a failed new start (check_whole)
  std::thread writer;
  std::mutex queue_mutex;
  std::condition_variable queue_cv;
  std::deque<std::function<bool(sqlite3*)>> queue;
  bool busy = false;
  bool stopping = false;
  bool failing = false;  // the learner has been told of a failing write
  int write_delay_ms = 0;

  uint64_t enqueued = 0;  // writes queued so far
  uint64_t done = 0;      // writes carried out (in order) so far

  uint64_t enqueue(std::function<bool(sqlite3*)> write) {
    uint64_t number;
    {
      std::lock_guard lock(queue_mutex);
      queue.push_back(std::move(write));
      number = ++enqueued;
    }
    queue_cv.notify_all();
    return number;
  }

  // Waits until write `number` has been carried out; false after timeout_ms.
  bool wait_for(uint64_t number, int timeout_ms) {
    std::unique_lock lock(queue_mutex);
    return queue_cv.wait_for(lock, std::chrono::milliseconds(timeout_ms), [&] { return done >= number; });
  }

  void run_writer() {
    std::unique_lock lock(queue_mutex);
    for (;;) {
      queue_cv.wait(lock, [&] { return stopping || !queue.empty(); });
      if (queue.empty()) return;  // stopping, and everything is written
      auto write = std::move(queue.front());
      queue.pop_front();
      busy = true;
      const int delay = write_delay_ms;
      lock.unlock();
      if (delay > 0) std::this_thread::sleep_for(std::chrono::milliseconds(delay));
      const bool ok = db && write(db);
      lock.lock();
      busy = false;
      ++done;
      if (!ok && !failing) {
        failing = true;  // told once for each run of failures; the drill goes on
        lock.unlock();
        tell(texts().history_write_failed, sqlite3_errmsg(db) ? sqlite3_errmsg(db) : "");
        lock.lock();
      } else if (ok) {
        failing = false;
      }
      queue_cv.notify_all();
    }
  }

  // The whole file's check: the first write after an existing database was
  // opened, so that start-up does not wait for it. A damaged database is
  // dealt with as open() does: put aside, a new one started (with the plan's
  // settings, read from the tables open() checked), the learner told. The
  // cards read from the damaged one and the writes queued for it are dropped
  // together, under both locks, so no review of the old numbering reaches the
  // new database. Returns true: a damaged file is not a failing write.
  bool check_whole(sqlite3* handle) {
    if (quick_check(handle) == "ok") return true;
    Text head, tail;
    std::string where;
    {
      std::lock_guard lock(mutex);
      {
        std::lock_guard queued(queue_mutex);
        done += queue.size();
        queue.clear();
      }
      queue_cv.notify_all();
      // Put aside as it is: closing must not move the log into the file.
      sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
      sqlite3_close(db);
      db = nullptr;
      cards.clear();
      new_words_by_day.clear();
      created.clear();
      ++epoch;
      next_id = 1;
      status = HistoryStatus::kClosed;
      sqlite3* fresh = nullptr;
      if (const std::optional<std::string> aside = put_aside(path)) {
        if (sqlite3_open_v2(path.c_str(), &fresh, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX,
                            nullptr) == SQLITE_OK) {
          configure(fresh);
          if (make_schema(fresh) && store_settings(fresh, settings)) {
            db = fresh;
            status = HistoryStatus::kRecording;
            head = texts().history_broken;
            where = *aside;
            tail = texts().history_new_started;
          }
        }
        if (!db) {
          sqlite3_close(fresh);
          head = texts().history_write_failed;
          where = path;
        }
      } else {
        head = texts().history_not_movable;
        where = path;
        tail = texts().history_not_recording;
      }
    }
    tell(head, where, tail);
    return true;
  }

  void load(sqlite3* handle) {
    Statement q(handle,
                "SELECT id, name, stability, difficulty, last_day, due_day, reps, lapses, last_time FROM words");
    while (q && q.step() == SQLITE_ROW) {
      Card c;
      c.id = q.integer(0);
      next_id = std::max(next_id, c.id + 1);
      if (q.is_null(2)) continue;  // a name without a review yet
      c.state = {q.real(2), q.real(3)};
      c.last_day = q.integer(4);
      c.due_day = q.integer(5);
      c.reps = static_cast<int>(q.integer(6));
      c.lapses = static_cast<int>(q.integer(7));
      c.last_time = q.integer(8);
      cards.emplace(q.text(1), c);
    }
    // The new words of the last two learning days, read from the end: reviews
    // are numbered in time order, so the scan stops at the first older one.
    const int64_t today = memory::learning_day_local(std::time(nullptr));
    Statement r(handle, "SELECT day, stability_before IS NULL FROM reviews ORDER BY id DESC");
    while (r && r.step() == SQLITE_ROW) {
      const int64_t day = r.integer(0);
      if (day < today - 1) break;
      if (r.integer(1)) ++new_words_by_day[day];
    }
    settings = load_settings(handle);
  }
};

History::History() : impl_(std::make_unique<Impl>()) {}
History::~History() { close(); }

HistoryStatus History::open(const std::string& path) {
  close();
  path_ = path;
  Impl& m = *impl_;
  std::lock_guard lock(m.mutex);
  m.cards.clear();
  m.new_words_by_day.clear();
  m.created.clear();
  ++m.epoch;
  m.next_id = 1;
  m.settings = {};
  m.failing = false;

  sqlite3* db = nullptr;
  auto open_db = [&](int flags) {
    if (db) sqlite3_close(db);
    db = nullptr;
    return sqlite3_open_v2(path.c_str(), &db, flags, nullptr) == SQLITE_OK;
  };
  std::error_code ec;
  const bool existed = fs::exists(fs::u8path(path), ec) && fs::file_size(fs::u8path(path), ec) > 0;
  bool started_anew = !existed;
  bool opened = open_db(SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX);
  if (opened && existed) {
    const std::optional<int64_t> version = query_int(db, "PRAGMA user_version");
    if (version && *version > kHistorySchemaVersion) {
      sqlite3_close(db);
      tell(texts().history_newer, path, texts().history_not_recording);
      m.status = HistoryStatus::kNewerVersion;
      return m.status;
    }
    if (!version || !read_tables_whole(db)) {
      sqlite3_close(db);
      db = nullptr;
      if (const std::optional<std::string> aside = put_aside(path)) {
        tell(texts().history_broken, *aside, texts().history_new_started);
      } else {
        tell(texts().history_not_movable, path, texts().history_not_recording);
        return m.status = HistoryStatus::kClosed;
      }
      opened = open_db(SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX);
      started_anew = true;
    }
  }
  if (!opened) {
    // A database that cannot be written (a read-only file or folder) is still
    // read, so the plan works; the first write that fails is told.
    if (!existed || !open_db(SQLITE_OPEN_READONLY | SQLITE_OPEN_FULLMUTEX)) {
      if (db) sqlite3_close(db);
      tell(texts().history_write_failed, path);
      return m.status = HistoryStatus::kClosed;
    }
  }
  configure(db);
  if (!make_schema(db) && !query_int(db, "SELECT count(*) FROM words")) {
    sqlite3_close(db);
    tell(texts().history_write_failed, path);
    return m.status = HistoryStatus::kClosed;
  }
  m.load(db);
  m.db = db;
  m.path = path;
  m.stopping = false;
  m.writer = std::thread([&m] { m.run_writer(); });
  if (!started_anew) m.enqueue([&m](sqlite3* handle) { return m.check_whole(handle); });
  return m.status = HistoryStatus::kRecording;
}

void History::close() {
  Impl& m = *impl_;
  if (m.writer.joinable()) {
    {
      std::lock_guard lock(m.queue_mutex);
      m.stopping = true;
    }
    m.queue_cv.notify_all();
    m.writer.join();
  }
  if (m.db) {
    exec(m.db, "PRAGMA optimize");
    sqlite3_close(m.db);
    m.db = nullptr;
  }
  std::lock_guard lock(m.mutex);
  m.status = HistoryStatus::kClosed;
}

HistoryStatus History::status() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->status;
}

std::optional<ReviewOutcome> History::record(const FinishedWord& w) {
  Impl& m = *impl_;
  std::unique_lock lock(m.mutex);
  if (m.status != HistoryStatus::kRecording || w.word.empty()) return std::nullopt;

  std::string letters = w.word_letters;
  if (letters.empty()) {
    for (char c : w.word) {
      if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) letters += c;
    }
  }
  ReviewOutcome out;
  out.grade = memory::grade_from_first_answer(w.first_answer, letters, w.answers);
  out.day = memory::learning_day_local(w.time);
  memory::Parameters params;
  params.retention = m.settings.retention;

  auto [it, is_new] = m.cards.try_emplace(w.word);
  Card& card = it->second;
  if (is_new) {
    card.id = m.next_id++;
    ++m.new_words_by_day[out.day];
    m.created.push_back(w.word);
  } else {
    out.before = card.state;
    out.elapsed_days = std::max<int64_t>(0, out.day - card.last_day);
  }
  out.after = memory::next_state(out.before, out.elapsed_days, out.grade, params);
  out.due_day = out.day + memory::next_interval(out.after.stability, params);
  if (out.before && out.grade == memory::Grade::Again) ++card.lapses;
  ++card.reps;
  card.state = out.after;
  card.last_day = out.day;
  card.last_time = w.time;
  card.due_day = out.due_day;
  const Card saved = card;

  // The judge waits for its review to be in the database (a fraction of a
  // millisecond), so a finished word survives the process being killed; the
  // window never waits for it.
  const uint64_t number = m.enqueue([w, out, saved](sqlite3* db) {
    if (!exec(db, "BEGIN IMMEDIATE")) return false;
    Statement word(db,
                   "INSERT INTO words(id, name, stability, difficulty, last_day, due_day, reps, lapses, last_time) "
                   "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9) ON CONFLICT(id) DO UPDATE SET stability = ?3, "
                   "difficulty = ?4, last_day = ?5, due_day = ?6, reps = ?7, lapses = ?8, last_time = ?9");
    word.bind(1, saved.id).bind(2, w.word).bind(3, saved.state.stability).bind(4, saved.state.difficulty);
    word.bind(5, saved.last_day).bind(6, saved.due_day).bind(7, int64_t{saved.reps}).bind(8, int64_t{saved.lapses});
    word.bind(9, saved.last_time);
    Statement review(db,
                     "INSERT INTO reviews(time, drawn, day, word_id, first_answer, answers, rating, stability_before, "
                     "difficulty_before, stability, difficulty, elapsed_days, due_day) "
                     "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13)");
    review.bind(1, w.time).bind(2, w.drawn).bind(3, out.day).bind(4, saved.id).bind(5, w.first_answer);
    review.bind(6, int64_t{w.answers}).bind(7, int64_t{static_cast<int>(out.grade)});
    if (out.before) {
      review.bind(8, out.before->stability).bind(9, out.before->difficulty);
    } else {
      review.bind_null(8).bind_null(9);
    }
    review.bind(10, out.after.stability).bind(11, out.after.difficulty).bind(12, out.elapsed_days);
    review.bind(13, out.due_day);
    const bool ok = word.step() == SQLITE_DONE && review.step() == SQLITE_DONE;
    if (!ok || !exec(db, "COMMIT")) {
      exec(db, "ROLLBACK");
      return false;
    }
    return true;
  });
  // Queued under the cards' lock: a whole-file check that finds the database
  // damaged drops the cards and the queued writes at one moment.
  lock.unlock();
  m.wait_for(number, 2000);
  return out;
}

void History::rename(const std::string& from, const std::string& to) {
  Impl& m = *impl_;
  std::unique_lock lock(m.mutex);
  if (m.status != HistoryStatus::kRecording || from == to || to.empty()) return;
  auto it = m.cards.find(from);
  if (it == m.cards.end() || m.cards.count(to)) return;
  auto node = m.cards.extract(it);
  node.key() = to;
  m.cards.insert(std::move(node));
  m.created.push_back(to);  // a word of the list may bear the new name already
  lock.unlock();
  m.enqueue([from, to](sqlite3* db) {
    Statement q(db, "UPDATE words SET name = ?2 WHERE name = ?1");
    return q && q.bind(1, from).bind(2, to).step() == SQLITE_DONE;
  });
}

std::optional<Card> History::card(const std::string& word) const {
  std::lock_guard lock(impl_->mutex);
  auto it = impl_->cards.find(word);
  if (it == impl_->cards.end()) return std::nullopt;
  return it->second;
}

void History::with_cards(const std::function<void(const CardsView&)>& visit) const {
  std::lock_guard lock(impl_->mutex);
  const auto& cards = impl_->cards;
  visit(CardsView{impl_->epoch,
                  [&cards](const std::string& name) -> const Card* {
                    auto it = cards.find(name);
                    return it == cards.end() ? nullptr : &it->second;
                  },
                  impl_->created});
}

int History::new_words_on(int64_t day) const {
  std::lock_guard lock(impl_->mutex);
  auto it = impl_->new_words_by_day.find(day);
  return it == impl_->new_words_by_day.end() ? 0 : it->second;
}

PlanSettings History::settings() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->settings;
}

void History::set_settings(const PlanSettings& wanted) {
  Impl& m = *impl_;
  const PlanSettings s = clamp_settings(wanted);
  std::unique_lock lock(m.mutex);
  m.settings = s;
  if (m.status != HistoryStatus::kRecording) return;
  lock.unlock();
  m.enqueue([s](sqlite3* db) { return store_settings(db, s); });
}

void History::reload_settings() {
  Impl& m = *impl_;
  if (!flush()) return;
  std::lock_guard lock(m.mutex);
  if (m.db) m.settings = load_settings(m.db);
}

bool History::flush(int timeout_ms) {
  Impl& m = *impl_;
  std::unique_lock lock(m.queue_mutex);
  if (!m.writer.joinable()) return true;
  return m.queue_cv.wait_for(lock, std::chrono::milliseconds(timeout_ms), [&] { return m.queue.empty() && !m.busy; });
}

bool History::back_up_to(const std::string& path) {
  Impl& m = *impl_;
  if (!m.writer.joinable()) return false;
  auto done = std::make_shared<std::optional<bool>>();
  auto cv = std::make_shared<std::condition_variable>();
  m.enqueue([path, done, cv, &m](sqlite3* db) {
    sqlite3* copy = nullptr;
    bool ok = sqlite3_open_v2(path.c_str(), &copy, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) == SQLITE_OK;
    if (ok) {
      sqlite3_backup* b = sqlite3_backup_init(copy, "main", db, "main");
      ok = b && sqlite3_backup_step(b, -1) == SQLITE_DONE;
      if (b) sqlite3_backup_finish(b);
    }
    sqlite3_close(copy);
    {
      std::lock_guard lock(m.queue_mutex);
      *done = ok;
    }
    cv->notify_all();
    return true;  // a backup that fails is not a failing write of the history
  });
  std::unique_lock lock(m.queue_mutex);
  cv->wait_for(lock, std::chrono::seconds(30), [&] { return done->has_value(); });
  return done->value_or(false);
}

void History::set_write_delay_for_tests(int ms) {
  std::lock_guard lock(impl_->queue_mutex);
  impl_->write_delay_ms = ms;
}

bool History::exec_for_tests(const std::string& sql) {
  Impl& m = *impl_;
  if (!m.writer.joinable()) return false;
  auto ok = std::make_shared<bool>(false);
  m.wait_for(m.enqueue([sql, ok](sqlite3* db) { return *ok = exec(db, sql.c_str()); }), 5000);
  return *ok;
}

const char* history_schema_sql() { return kSchema; }

std::string history_file_path() { return data_dir() + "/" + kHistoryFileName; }

History& history() {
  // Never destroyed: the process ends with _exit while workers may still use it.
  static History* h = new History;
  return *h;
}

// --- reading a database from outside the program -----------------------------

namespace {

// A CSV field: quoted when it holds a separator, a quote or a line break.
std::string csv_field(const std::string& s) {
  if (s.find_first_of(",\"\r\n") == std::string::npos) return s;
  std::string out = "\"";
  for (char c : s) {
    if (c == '"') out += '"';
    out += c;
  }
  return out + "\"";
}

std::string fixed(double v) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.8f", v);
  return buf;
}

sqlite3* open_read_only(const std::string& database) {
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(database.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
    sqlite3_close(db);
    return nullptr;
  }
  sqlite3_busy_timeout(db, 5000);
  return db;
}

}  // namespace

std::string iso_local_time(int64_t utc_seconds) {
  const std::time_t t = static_cast<std::time_t>(utc_seconds);
  std::tm tm{};
  localtime_r(&t, &tm);
  char buf[40];
  std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%S", &tm);
  const long offset = tm.tm_gmtoff;
  const long a = offset < 0 ? -offset : offset;
  char zone[32];
  std::snprintf(zone, sizeof zone, "%c%02ld:%02ld", offset < 0 ? '-' : '+', a / 3600, (a % 3600) / 60);
  return std::string(buf) + zone;
}

bool export_history_csv(const std::string& database, const std::string& csv_path, std::string* error) {
  auto fail = [&](const std::string& why) {
    if (error) *error = why;
    return false;
  };
  std::error_code ec;
  if (!fs::exists(fs::u8path(database), ec)) return fail("no history: " + database);
  sqlite3* db = open_read_only(database);
  if (!db) return fail("cannot open " + database);
  std::string out = "time,word,first_answer,answers,rating,elapsed_days,stability,difficulty,due\n";
  {
    Statement q(db,
                "SELECT r.time, w.name, r.first_answer, r.answers, r.rating, r.elapsed_days, r.stability, "
                "r.difficulty, r.due_day FROM reviews r JOIN words w ON w.id = r.word_id ORDER BY r.id");
    if (!q) {
      const std::string why = sqlite3_errmsg(db);
      sqlite3_close(db);
      return fail(why);
    }
    int rc;
    while ((rc = q.step()) == SQLITE_ROW) {
      const memory::Date due = memory::date_of_day(q.integer(8));
      char date[16];
      std::snprintf(date, sizeof date, "%04d-%02d-%02d", due.year, due.month, due.day);
      out += iso_local_time(q.integer(0)) + "," + csv_field(q.text(1)) + "," + csv_field(q.text(2)) + "," +
             std::to_string(q.integer(3)) + "," + std::to_string(q.integer(4)) + "," + std::to_string(q.integer(5)) +
             "," + fixed(q.real(6)) + "," + fixed(q.real(7)) + "," + date + "\n";
    }
    if (rc != SQLITE_DONE) {
      const std::string why = sqlite3_errmsg(db);
      sqlite3_close(db);
      return fail(why);
    }
  }
  sqlite3_close(db);
  std::FILE* f = std::fopen(csv_path.c_str(), "wb");
  if (!f) return fail("cannot write " + csv_path);
  const bool ok = std::fwrite(out.data(), 1, out.size(), f) == out.size();
  return (std::fclose(f) == 0 && ok) || fail("cannot write " + csv_path);
}

std::vector<std::string> missed_words(const std::string& database, int limit) {
  std::vector<std::string> out;
  std::error_code ec;
  if (!fs::exists(fs::u8path(database), ec)) return out;
  sqlite3* db = open_read_only(database);
  if (!db) return out;
  {
    Statement q(db,
                "SELECT w.name FROM reviews r JOIN words w ON w.id = r.word_id GROUP BY r.word_id "
                "HAVING sum(r.rating < 3) > 0 "
                "ORDER BY sum(r.rating = 1) DESC, avg(r.answers = 1) ASC, min(r.id) ASC LIMIT ?1");
    if (q) q.bind(1, int64_t{limit});
    while (q && q.step() == SQLITE_ROW) out.push_back(q.text(0));
  }
  sqlite3_close(db);
  return out;
}

PlanSettings read_plan_settings(const std::string& database) {
  std::error_code ec;
  if (!fs::exists(fs::u8path(database), ec)) return {};
  sqlite3* db = open_read_only(database);
  if (!db) return {};
  const PlanSettings s = load_settings(db);
  sqlite3_close(db);
  return s;
}

bool write_plan_settings(const std::string& database, const PlanSettings& s) {
  sqlite3* db = nullptr;
  bool ok = sqlite3_open_v2(database.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) == SQLITE_OK;
  if (ok) {
    // A database of a later program is left exactly as it is.
    const std::optional<int64_t> version = query_int(db, "PRAGMA user_version");
    ok = version && *version <= kHistorySchemaVersion;
    if (ok) configure(db);
    ok = ok && make_schema(db) && store_settings(db, clamp_settings(s));
  }
  sqlite3_close(db);
  return ok;
}

}  // namespace vd
