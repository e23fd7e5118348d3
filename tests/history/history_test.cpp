#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <sstream>

#include "history/history_fixture.h"
#include "memory/days.h"
#include "text/texts.h"

namespace vd {
namespace {

namespace fs = std::filesystem;
using memory::Grade;
using testing::execute;
using testing::query;

// Times are taken in UTC here, so a learning day starts at 04:00 UTC.
class History : public testing::HistoryFixture {
 protected:
  void SetUp() override {
    HistoryFixture::SetUp();
    const char* tz = std::getenv("TZ");
    saved_tz_ = tz ? std::optional<std::string>(tz) : std::nullopt;
    setenv("TZ", "UTC", 1);
    tzset();
  }
  void TearDown() override {
    HistoryFixture::TearDown();
    if (saved_tz_) {
      setenv("TZ", saved_tz_->c_str(), 1);
    } else {
      unsetenv("TZ");
    }
    tzset();
  }
  // 10:00 UTC on 2026-12-13 plus `days`.
  static int64_t at(int days, int hour = 10) {
    return (memory::day_of_date({2026, 12, 13}) + days) * 86400 + hour * 3600;
  }
  std::optional<ReviewOutcome> finish(const std::string& word, int64_t time, const std::string& first, int answers) {
    FinishedWord w;
    w.time = time;
    w.drawn = time - 30;
    w.word = word;
    w.first_answer = first;
    w.answers = answers;
    return history_.record(w);
  }
  static std::string read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  std::vector<fs::path> aside_files() const {
    std::vector<fs::path> out;
    for (const auto& e : fs::directory_iterator(temp_.path())) {
      if (e.path().filename().string().find(".broken-") != std::string::npos) out.push_back(e.path());
    }
    std::sort(out.begin(), out.end());
    return out;
  }
  std::optional<std::string> saved_tz_;
};

// A word's reviews over days: each grade comes from the first answer, each
// state from the one before it and the learning days between them, and the
// whole chain is in the database and comes back after reopening.
TEST_F(History, RecordsEveryReviewWithItsMemoryState) {
  ASSERT_EQ(history_.open(path_), HistoryStatus::kRecording);
  struct Step {
    int64_t time;
    const char* first;
    int answers;
    Grade grade;
    int64_t elapsed;
  };
  const Step steps[] = {
      {at(0), "guess", 1, Grade::Good, 0},
      {at(0, 22), "gess", 2, Grade::Hard, 0},  // the same evening: a same-day review
      {at(1, 3), "guess", 1, Grade::Good, 0},  // 03:00 the next night still belongs to that day
      {at(4), "gases", 3, Grade::Again, 4},    // a lapse, four learning days on
      {at(30), "guess", 1, Grade::Good, 26},
  };
  std::optional<memory::MemoryState> state;
  int64_t last_day = 0;
  for (const Step& s : steps) {
    const std::optional<ReviewOutcome> out = finish("guess", s.time, s.first, s.answers);
    ASSERT_TRUE(out);
    EXPECT_EQ(out->grade, s.grade) << s.first;
    EXPECT_EQ(out->elapsed_days, s.elapsed) << s.first;
    EXPECT_EQ(out->day, memory::learning_day(s.time, 0));
    if (state) {
      ASSERT_TRUE(out->before);
      EXPECT_EQ(out->before->stability, state->stability);
      EXPECT_EQ(out->day - last_day, s.elapsed);
    } else {
      EXPECT_FALSE(out->before);
    }
    const memory::MemoryState expected = memory::next_state(state, s.elapsed, s.grade);
    EXPECT_NEAR(out->after.stability, expected.stability, 1e-12);
    EXPECT_NEAR(out->after.difficulty, expected.difficulty, 1e-12);
    EXPECT_EQ(out->due_day, out->day + memory::next_interval(expected.stability));
    state = out->after;
    last_day = out->day;
  }
  const std::optional<Card> card = history_.card("guess");
  ASSERT_TRUE(card);
  EXPECT_EQ(card->reps, 5);
  EXPECT_EQ(card->lapses, 1);

  EXPECT_EQ(query(path_, "SELECT group_concat(rating) FROM reviews"), "3,2,3,1,3");
  EXPECT_EQ(query(path_, "SELECT group_concat(elapsed_days) FROM reviews"), "0,0,0,4,26");
  EXPECT_EQ(query(path_, "SELECT count(*) FROM reviews WHERE stability_before IS NULL"), "1");
  EXPECT_EQ(query(path_, "SELECT group_concat(time - drawn) FROM reviews"), "30,30,30,30,30");
  EXPECT_EQ(query(path_, "PRAGMA journal_mode"), "wal");
  EXPECT_EQ(query(path_, "PRAGMA user_version"), "1");

  history_.close();
  ASSERT_EQ(history_.open(path_), HistoryStatus::kRecording);
  const std::optional<Card> again = history_.card("guess");
  ASSERT_TRUE(again);
  EXPECT_EQ(again->state.stability, state->stability);
  EXPECT_EQ(again->state.difficulty, state->difficulty);
  EXPECT_EQ(again->last_day, last_day);
  EXPECT_EQ(again->due_day, card->due_day);
  EXPECT_EQ(again->lapses, 1);
  EXPECT_TRUE(told().empty());
}

TEST_F(History, CountsTheNewWordsOfEachDay) {
  ASSERT_EQ(history_.open(path_), HistoryStatus::kRecording);
  const int64_t today = memory::learning_day_local(std::time(nullptr));
  const int64_t now = std::time(nullptr);
  finish("decline", now, "decline", 1);
  finish("guess", now, "guess", 1);
  finish("guess", now, "guess", 1);  // a second review is no new word
  EXPECT_EQ(history_.new_words_on(today), 2);
  history_.close();
  ASSERT_EQ(history_.open(path_), HistoryStatus::kRecording);  // read back from the database's end
  EXPECT_EQ(history_.new_words_on(today), 2);
  EXPECT_EQ(history_.new_words_on(today - 1), 0);
}

TEST_F(History, ARenameTakesTheHistoryAlong) {
  ASSERT_EQ(history_.open(path_), HistoryStatus::kRecording);
  finish("recieve", at(0), "recieve", 1);
  finish("recieve", at(2), "receive", 2);
  finish("believe", at(0), "believe", 1);
  history_.rename("recieve", "receive");
  history_.rename("believe", "receive");  // the new name has a history: both stay
  ASSERT_TRUE(history_.flush());
  EXPECT_FALSE(history_.card("recieve"));
  ASSERT_TRUE(history_.card("receive"));
  EXPECT_EQ(history_.card("receive")->reps, 2);
  EXPECT_TRUE(history_.card("believe"));
  EXPECT_EQ(query(path_, "SELECT count(*) FROM reviews r JOIN words w ON w.id = r.word_id WHERE w.name = 'receive'"),
            "2");
  history_.close();
  ASSERT_EQ(history_.open(path_), HistoryStatus::kRecording);
  EXPECT_EQ(history_.card("receive")->reps, 2);
  EXPECT_FALSE(history_.card("recieve"));
}

TEST_F(History, SettingsAreKeptClampedAndReadAgain) {
  ASSERT_EQ(history_.open(path_), HistoryStatus::kRecording);
  EXPECT_EQ(history_.settings(), PlanSettings{});
  history_.set_settings({.on = true, .new_per_day = 35, .retention = 0.99});
  EXPECT_EQ(history_.settings(), (PlanSettings{true, 35, kMaxRetention}));
  ASSERT_TRUE(history_.flush());
  EXPECT_EQ(read_plan_settings(path_), (PlanSettings{true, 35, kMaxRetention}));

  // Another process (the command line) changes them.
  ASSERT_TRUE(write_plan_settings(path_, {.on = false, .new_per_day = 5, .retention = 0.85}));
  history_.reload_settings();
  EXPECT_EQ(history_.settings(), (PlanSettings{false, 5, 0.85}));
}

// Damaged and foreign files: put aside whole (with their log), told, and a
// new history started; a newer schema is left alone and nothing is recorded.
TEST_F(History, ADamagedDatabaseIsPutAsideAndANewOneStarted) {
  struct Case {
    const char* name;
    std::function<void(const std::string&)> make;
  };
  const Case cases[] = {
      {"text", [](const std::string& p) { std::ofstream(p) << "not a database, just words\n"; }},
      {"zeros", [](const std::string& p) { std::ofstream(p, std::ios::binary) << std::string(8192, '\0'); }},
      {"truncated",
       [](const std::string& p) {
         ASSERT_TRUE(execute(p,
                             "PRAGMA journal_mode=DELETE; CREATE TABLE t(x); "
                             "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n WHERE i<2000) "
                             "INSERT INTO t SELECT randomblob(100) FROM n;"));
         fs::resize_file(p, fs::file_size(p) / 2);
       }},
      {"with a stale log",
       [](const std::string& p) {
         std::ofstream(p) << "garbage";
         std::ofstream(p + "-wal") << "more garbage";
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (const auto& e : fs::directory_iterator(temp_.path())) fs::remove(e.path());
    const std::size_t before = told().size();
    c.make(path_);
    const std::string bytes = read(path_);

    ASSERT_EQ(history_.open(path_), HistoryStatus::kRecording);
    const std::vector<fs::path> aside = aside_files();
    ASSERT_FALSE(aside.empty());
    EXPECT_TRUE(read(aside.front().string()) == bytes);  // untouched
    EXPECT_TRUE(std::regex_match(aside.front().filename().string(),
                                 std::regex(std::string(kHistoryFileName) + "\\.broken-\\d{8}-\\d{6}")));
    ASSERT_EQ(told().size(), before + 1);
    EXPECT_EQ(told().back().rfind(texts().history_broken, 0), 0u);
    EXPECT_NE(told().back().find(gbk::from_utf8(aside.front().string())), std::string::npos);

    ASSERT_TRUE(finish("guess", at(0), "guess", 1));
    EXPECT_EQ(query(path_, "SELECT count(*) FROM reviews"), "1");
    EXPECT_EQ(query(path_, "PRAGMA integrity_check"), "ok");
    history_.close();
  }
}

// Start-up checks what it reads (the schema, the words, the settings) and
// leaves the reviews, nearly all of a long history's file, to a check of the
// whole file on the writer's thread. Damage found there is met as at start:
// the file put aside as it was, the learner told, a new history started; the
// plan's settings stay.
TEST_F(History, DamagedReviewsArePutAsideRightAfterStartUp) {
  ASSERT_EQ(history_.open(path_), HistoryStatus::kRecording);
  ASSERT_TRUE(finish("guess", at(0), "guess", 1));
  const PlanSettings settings{.on = true, .new_per_day = 7, .retention = 0.85};
  history_.set_settings(settings);
  history_.close();
  ASSERT_TRUE(execute(path_,
                      "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n WHERE i<3000) "
                      "INSERT INTO reviews(time, drawn, day, word_id, first_answer, answers, rating, stability, "
                      "difficulty, elapsed_days, due_day) SELECT i, i, 0, 1, hex(randomblob(20)), 1, 3, 1, 5, 0, 1 "
                      "FROM n; PRAGMA wal_checkpoint(TRUNCATE);"));
  const std::size_t page = std::stoul(query(path_, "PRAGMA page_size"));
  const std::size_t pages = fs::file_size(path_) / page;
  {
    std::fstream f(path_, std::ios::in | std::ios::out | std::ios::binary);
    f.seekp(static_cast<std::streamoff>((pages - 2) * page));
    f << std::string(page, 'Z');  // a page of the reviews, near the file's end
  }
  ASSERT_EQ(query(path_, "PRAGMA quick_check(words)"), "ok");
  ASSERT_NE(query(path_, "PRAGMA quick_check"), "ok");
  const std::string bytes = read(path_);
  const std::size_t before = told().size();

  ASSERT_EQ(history_.open(path_), HistoryStatus::kRecording);
  ASSERT_TRUE(history_.flush());
  const std::vector<fs::path> aside = aside_files();
  ASSERT_FALSE(aside.empty());
  EXPECT_TRUE(std::regex_match(aside.front().filename().string(),
                               std::regex(std::string(kHistoryFileName) + "\\.broken-\\d{8}-\\d{6}")));
  EXPECT_TRUE(read(aside.front().string()) == bytes);
  ASSERT_EQ(told().size(), before + 1);
  EXPECT_EQ(told().back().rfind(texts().history_broken, 0), 0u);
  EXPECT_NE(told().back().find(gbk::from_utf8(aside.front().string())), std::string::npos);
  EXPECT_EQ(history_.status(), HistoryStatus::kRecording);
  EXPECT_FALSE(history_.card("guess"));
  EXPECT_EQ(history_.settings(), settings);

  const std::optional<ReviewOutcome> again = finish("guess", at(1), "guess", 1);
  ASSERT_TRUE(again);
  EXPECT_FALSE(again->before);
  EXPECT_EQ(query(path_, "SELECT count(*) FROM reviews"), "1");
  EXPECT_EQ(query(path_, "PRAGMA integrity_check"), "ok");
  EXPECT_EQ(read_plan_settings(path_), settings);
}

TEST_F(History, ANewerDatabaseIsLeftAlone) {
  ASSERT_TRUE(execute(path_, "CREATE TABLE future(x); PRAGMA user_version = 7;"));
  const std::string bytes = read(path_);
  EXPECT_EQ(history_.open(path_), HistoryStatus::kNewerVersion);
  ASSERT_EQ(told().size(), 1u);
  EXPECT_EQ(told()[0].rfind(texts().history_newer, 0), 0u);
  EXPECT_FALSE(finish("guess", at(0), "guess", 1));
  history_.set_settings({.on = true});
  history_.close();
  EXPECT_TRUE(read(path_) == bytes);
  EXPECT_TRUE(aside_files().empty());
  EXPECT_FALSE(write_plan_settings(path_, {.on = true}));  // the command line leaves it alone too
  EXPECT_TRUE(read(path_) == bytes);
}

// A full disk: the failing write is told once, the drill goes on with the
// states in memory, and writes work again once there is room.
TEST_F(History, AFailingWriteIsToldOnce) {
  ASSERT_EQ(history_.open(path_), HistoryStatus::kRecording);
  finish("decline", at(0), "decline", 1);
  ASSERT_TRUE(history_.exec_for_tests("PRAGMA max_page_count = " + query(path_, "PRAGMA page_count")));
  const std::string long_answer(3000, 'x');  // a page's worth, so the next writes need pages
  for (int i = 0; i < 20; ++i) {
    EXPECT_TRUE(finish("word" + std::to_string(i), at(0), long_answer, 3)) << i;
  }
  ASSERT_EQ(told().size(), 1u);
  EXPECT_EQ(told()[0].rfind(texts().history_write_failed, 0), 0u);
  EXPECT_EQ(history_.card("word19")->reps, 1);  // the drill's memory went on

  ASSERT_TRUE(history_.exec_for_tests("PRAGMA max_page_count = 1000000"));
  ASSERT_TRUE(finish("guess", at(0), "guess", 1));
  EXPECT_EQ(query(path_, "SELECT count(*) FROM reviews r JOIN words w ON w.id = r.word_id WHERE w.name = 'guess'"),
            "1");
  // A new run of failures is told again.
  ASSERT_TRUE(history_.exec_for_tests("PRAGMA max_page_count = " + query(path_, "PRAGMA page_count")));
  for (int i = 0; i < 5; ++i) finish("more" + std::to_string(i), at(0), long_answer, 3);
  EXPECT_EQ(told().size(), 2u);
  EXPECT_EQ(query(path_, "PRAGMA integrity_check"), "ok");
}

// The process is killed at random moments while it records reviews as fast as
// it can: the database always passes its integrity check and holds every
// review that record() had returned for.
TEST_F(History, AKillLeavesEveryFinishedReview) {
  for (int round = 0; round < 6; ++round) {
    SCOPED_TRACE(round);
    fs::remove(path_);
    fs::remove(path_ + "-wal");
    fs::remove(path_ + "-shm");
    int pipe_fd[2];
    ASSERT_EQ(pipe(pipe_fd), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      close(pipe_fd[0]);
      vd::History h;
      if (h.open(path_) != HistoryStatus::kRecording) _exit(3);
      for (uint32_t n = 1;; ++n) {
        FinishedWord w;
        w.time = w.drawn = at(0);
        w.word = "w" + std::to_string(n % 500);
        w.first_answer = "x";
        w.answers = 2;
        h.record(w);
        if (write(pipe_fd[1], &n, sizeof n) != sizeof n) _exit(4);
      }
    }
    close(pipe_fd[1]);
    uint32_t finished = 0, n = 0;
    // Let it run between 20 and 270 ms, then kill it in the middle of whatever it does.
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(20 + 50 * round);
    while (std::chrono::steady_clock::now() < until && ::read(pipe_fd[0], &n, sizeof n) == sizeof n) finished = n;
    kill(child, SIGKILL);
    while (::read(pipe_fd[0], &n, sizeof n) == sizeof n) finished = n;  // what it reported before dying
    close(pipe_fd[0]);
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the child ended by itself: " << WEXITSTATUS(status);
    EXPECT_EQ(query(path_, "PRAGMA integrity_check"), "ok");
    const int kept = std::stoi(query(path_, "SELECT count(*) FROM reviews"));
    EXPECT_GE(kept, static_cast<int>(finished));
    EXPECT_LE(kept, static_cast<int>(finished) + 1);
    EXPECT_GT(finished, 0u);
  }
}

TEST_F(History, ABackupIsAWholeCopyWhileWritesGoOn) {
  ASSERT_EQ(history_.open(path_), HistoryStatus::kRecording);
  for (int i = 0; i < 50; ++i) finish("w" + std::to_string(i), at(0), "x", 2);
  const std::string copy = temp_.path() + "/copy.db";
  ASSERT_TRUE(history_.back_up_to(copy));
  EXPECT_EQ(query(copy, "SELECT count(*) FROM reviews"), "50");
  EXPECT_EQ(query(copy, "PRAGMA integrity_check"), "ok");
  EXPECT_FALSE(history_.back_up_to(temp_.path() + "/no/such/dir/copy.db"));
}

TEST_F(History, ExportsEveryReviewAsCsv) {
  setenv("TZ", "Asia/Shanghai", 1);
  tzset();
  ASSERT_EQ(history_.open(path_), HistoryStatus::kRecording);
  // 2026-12-13 01:30 in Shanghai (17:30 UTC the day before): the learning day of the 12th.
  const int64_t night = memory::day_of_date({2026, 12, 12}) * 86400 + 17 * 3600 + 30 * 60;
  const std::optional<ReviewOutcome> first = finish("ice cream", night, "icecram", 2);
  const std::optional<ReviewOutcome> second = finish("ice cream", night + 3 * 86400, "icecream", 1);
  ASSERT_TRUE(first && second);
  const std::string csv = temp_.path() + "/history.csv";
  ASSERT_TRUE(export_history_csv(path_, csv));
  std::istringstream lines(read(csv));
  std::string line;
  std::getline(lines, line);
  EXPECT_EQ(line, "time,word,first_answer,answers,rating,elapsed_days,stability,difficulty,due");
  const ReviewOutcome* outcomes[] = {&*first, &*second};
  const char* starts[] = {"2026-12-13T01:30:00+08:00,ice cream,icecram,2,2,0,",
                          "2026-12-16T01:30:00+08:00,ice cream,icecream,1,3,3,"};
  for (int i = 0; i < 2; ++i) {
    ASSERT_TRUE(std::getline(lines, line));
    EXPECT_EQ(line.rfind(starts[i], 0), 0u) << line;
    std::smatch m;
    ASSERT_TRUE(std::regex_search(line, m, std::regex(R"(,(\d+\.\d{6,}),(\d+\.\d{6,}),(\d{4}-\d\d-\d\d)$)"))) << line;
    EXPECT_NEAR(std::stod(m[1]), outcomes[i]->after.stability, 1e-6);
    EXPECT_NEAR(std::stod(m[2]), outcomes[i]->after.difficulty, 1e-6);
    EXPECT_EQ(m[3].str(), memory::format_date(outcomes[i]->due_day));
  }
  EXPECT_FALSE(std::getline(lines, line));
  EXPECT_FALSE(export_history_csv(temp_.path() + "/none.db", csv));
}

}  // namespace
}  // namespace vd

namespace vd {
namespace {

// A database the program may read but not write (an immutable file): its
// states are read, the first failing write is told, and the drill goes on.
TEST_F(History, AReadOnlyDatabaseIsReadAndItsWritesTold) {
  ASSERT_EQ(history_.open(path_), HistoryStatus::kRecording);
  ASSERT_TRUE(finish("decline", at(0), "decline", 1));
  history_.close();
  const std::string bytes = read(path_);
  if (std::system(("chattr +i '" + path_ + "' 2> /dev/null").c_str()) != 0) {
    GTEST_SKIP() << "no immutable flag on this file system";
  }
  const HistoryStatus status = history_.open(path_);
  const std::optional<Card> decline = history_.card("decline");
  const std::optional<ReviewOutcome> out = finish("decline", at(3), "decline", 1);
  const std::optional<ReviewOutcome> again = finish("guess", at(3), "guess", 1);
  history_.close();
  std::system(("chattr -i '" + path_ + "'").c_str());
  EXPECT_EQ(status, HistoryStatus::kRecording);
  ASSERT_TRUE(decline);
  EXPECT_EQ(decline->reps, 1);
  ASSERT_TRUE(out && again);
  EXPECT_EQ(out->elapsed_days, 3);
  ASSERT_EQ(told().size(), 1u);
  EXPECT_EQ(told()[0].rfind(texts().history_write_failed, 0), 0u);
  EXPECT_TRUE(read(path_) == bytes);
}

}  // namespace
}  // namespace vd

namespace vd {
namespace {

TEST_F(History, KeepsTheTimeOfEachWordsLatestReview) {
  ASSERT_EQ(history_.open(path_), HistoryStatus::kRecording);
  finish("guess", at(0), "guess", 1);
  finish("guess", at(0, 15), "guess", 1);
  EXPECT_EQ(history_.card("guess")->last_time, at(0, 15));
  history_.close();
  ASSERT_EQ(history_.open(path_), HistoryStatus::kRecording);
  EXPECT_EQ(history_.card("guess")->last_time, at(0, 15));
}

}  // namespace
}  // namespace vd
