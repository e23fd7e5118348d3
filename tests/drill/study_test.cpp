#include <gtest/gtest.h>

#include <cstdlib>

#include "drill/check_answer.h"
#include "drill/drill_fixture.h"
#include "drill/intake.h"
#include "drill/next_word.h"
#include "drill/study.h"
#include "history/history.h"
#include "memory/days.h"
#include "text/texts.h"

namespace vd {
namespace {

using memory::Grade;

// The drill with a history: don't-stop mode, so that each finished word draws
// the next one, and a test clock whose UTC time the test moves over days
// (learning days in UTC here).
class Study : public testing::DrillFixture {
 protected:
  void SetUp() override {
    const char* tz = std::getenv("TZ");
    saved_tz_ = tz ? std::optional<std::string>(tz) : std::nullopt;
    setenv("TZ", "UTC", 1);
    tzset();
    DrillFixture::SetUp();
    reset_study_state();
    ui_.nonstop = true;
    set_day(0);
    ASSERT_EQ(history().open(dir_ + "/" + kHistoryFileName), HistoryStatus::kRecording);
  }
  void TearDown() override {
    DrillFixture::TearDown();
    history().close();
    reset_study_state();
    if (saved_tz_) {
      setenv("TZ", saved_tz_->c_str(), 1);
    } else {
      unsetenv("TZ");
    }
    tzset();
  }
  // 10:00 UTC on day `d` after 2026-12-13.
  void set_day(int d) { clock_.set_utc((memory::day_of_date({2026, 12, 13}) + d) * 86400 + 10 * 3600); }
  int64_t day(int d) { return memory::day_of_date({2026, 12, 13}) + d; }

  void type(const Text& text) {
    ui_.set_answer_text(text);
    answer_key_down(13, 0);
    ASSERT_TRUE(wait_threads_idle(5000));
  }
  // Answers the word on the label with `misses` first (each a search answer),
  // then finds it and types its repetitions; the judge draws the next word.
  void finish(std::vector<Text> misses = {}) {
    const Text word = word_letters(g_current_word.get());
    for (const Text& m : misses) type(m);
    type(word);
    for (int i = 0; i <= static_cast<int>(misses.size()); ++i) type(word);
  }
  Text current() { return g_current_word.get(); }
  void plan(int new_per_day) { history().set_settings({.on = true, .new_per_day = new_per_day, .retention = 0.9}); }

  std::optional<std::string> saved_tz_;
};

TEST_F(Study, EveryFinishedWordIsAReviewGradedByItsFirstAnswer) {
  pick_next_word();
  ASSERT_EQ(current(), "decline");
  finish({"declin"});  // one letter dropped, found at the second answer
  ASSERT_EQ(current(), "guess");
  finish();                                // right at once
  finish({"vocabulery", "vocabularies"});  // the third word, found at the third answer

  const std::optional<Card> decline = history().card("decline");
  ASSERT_TRUE(decline);
  EXPECT_EQ(decline->state.stability, memory::next_state(std::nullopt, 0, Grade::Hard).stability);
  EXPECT_EQ(history().card("guess")->state.stability, memory::next_state(std::nullopt, 0, Grade::Good).stability);
  EXPECT_EQ(history().card("vocabulary")->state.stability, memory::next_state(std::nullopt, 0, Grade::Again).stability);
  EXPECT_EQ(decline->due_day, day(0) + memory::next_interval(decline->state.stability));
  EXPECT_EQ(history().new_words_on(day(0)), 3);
  // The statistics draw went on as ever: the plan is off.
  EXPECT_EQ(current(), "list");
  EXPECT_EQ(ui_.result_text(), "");

  ASSERT_TRUE(history().flush());
  const std::string csv = dir_ + "/h.csv";
  ASSERT_TRUE(export_history_csv(dir_ + "/" + kHistoryFileName, csv));
  const std::string text = testing::read_file(csv);
  EXPECT_NE(text.find(",decline,declin,2,2,0,"), std::string::npos) << text;
  EXPECT_NE(text.find(",guess,guess,1,3,0,"), std::string::npos) << text;
  EXPECT_NE(text.find(",vocabulary,vocabulery,3,1,0,"), std::string::npos) << text;
}

// Three days of the plan with two new words a day: due words first (the most
// forgotten first), then new words up to the limit, then ahead of schedule,
// told once.
TEST_F(Study, ThePlanBringsWordsBackWhenTheyAreDue) {
  plan(2);
  pick_next_word();
  EXPECT_EQ(current(), "decline");  // new, in list order
  EXPECT_EQ(ui_.result_text(), texts().plan_status + "0" + texts().plan_status_new + "0/2\r\n");
  finish();  // Good: due in a few days
  EXPECT_EQ(current(), "guess");
  finish({"gess", "guss"});  // Again: due tomorrow
  // Two new words today: the rest of the day is ahead of schedule, and the
  // learner is told so once.
  EXPECT_EQ(current(), "decline");
  const Text done = ui_.result_text();
  EXPECT_EQ(done.find(texts().plan_status), Text::npos);
  EXPECT_NE(done.find(Texts::gbk("今日计划已完成")), Text::npos);
  finish();
  EXPECT_EQ(ui_.result_text().find(Texts::gbk("今日计划已完成")), Text::npos);  // not told again

  set_day(1);
  const int64_t guess_due = history().card("guess")->due_day;
  ASSERT_EQ(guess_due, day(1));
  ASSERT_GT(history().card("decline")->due_day, day(1));
  finish();                       // the word on the label, drawn ahead yesterday
  EXPECT_EQ(current(), "guess");  // due today
  EXPECT_EQ(ui_.result_text(), texts().plan_status + "1" + texts().plan_status_new + "0/2\r\n");
  finish();
  EXPECT_EQ(current(), "vocabulary");  // then today's new words, in list order
  finish();
  EXPECT_EQ(current(), "list");
  finish();

  // Much later everything is due: the most forgotten (elapsed / stability) first.
  set_day(60);
  std::vector<std::pair<double, std::string>> due;
  for (const char* w : {"decline", "guess", "vocabulary", "list"}) {
    const Card c = *history().card(w);
    due.emplace_back(-static_cast<double>(day(60) - c.last_day) / c.state.stability, w);
  }
  std::sort(due.begin(), due.end());
  finish();
  EXPECT_EQ(current(), due.front().second);
}

TEST_F(Study, WithThePlanOffTheDrawIsTheStatisticsDraw) {
  plan(2);
  pick_next_word();
  finish();
  history().set_settings({});  // off again
  finish();
  finish();
  EXPECT_EQ(current(), "list");  // list order, as without any history
  EXPECT_EQ(ui_.result_text(), "");
}

// The error-word run: only its words, a missed one again after the others,
// until each was right at its first answer; then the usual draw again.
TEST_F(Study, TheErrorWordRunEndsWhenEachWordWasRightAtOnce) {
  pick_next_word();  // decline
  ASSERT_TRUE(start_error_run({"vocabulary", "guess", "no such word"}));
  pick_next_word();
  EXPECT_EQ(current(), "vocabulary");
  EXPECT_NE(ui_.result_text().find(Texts::gbk("错词练习：还剩 3 个")), Text::npos);
  finish({"vocabulery"});  // missed: back to the end
  EXPECT_EQ(current(), "guess");
  finish();
  EXPECT_EQ(current(), "vocabulary");
  finish();
  EXPECT_FALSE(error_run_active());
  ASSERT_FALSE(ui_.box_log().empty());
  EXPECT_EQ(ui_.box_log().back().text, texts().error_drill_done);
  EXPECT_EQ(current(), "list");                      // the statistics draw again: the first word never drawn
  EXPECT_EQ(history().card("vocabulary")->reps, 2);  // the run's reviews are reviews like any other
}

}  // namespace
}  // namespace vd
