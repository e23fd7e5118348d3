#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>

#include "app/tray.h"
#include "drill/check_answer.h"
#include "drill/drill_fixture.h"
#include "drill/intake.h"
#include "drill/next_word.h"
#include "rest/rest.h"
#include "text/texts.h"

namespace vd {
namespace {

using testing::DrillFixture;
using testing::eventually;
using testing::read_file;

const Text kStillOwed1 = texts().still_owed + "1" + texts().times_owed;  // 还差1次）
const Text kQuestion = texts().no_letters;                               // ？

// 流批，猜了N就猜出来了。再来N次加深一下记忆罢
Text success(const char* n) { return texts().success_head + n + texts().success_middle + n + texts().success_tail; }

// A window that can hold message boxes open: success boxes are held while
// `hold_success` is set, rest boxes until their rest is cut short or
// `release_rest` is set.
class Judge : public DrillFixture {
 protected:
  void SetUp() override {
    DrillFixture::SetUp();
    ui_.on_box = [this](const testing::BoxRecord& box, CancelToken* token) {
      std::unique_lock lock(m_);
      if (testing::is_rest_box(box.text)) {
        // The token fires from another thread without telling cv_: look again every millisecond.
        while (!release_rest && !(token && token->cancelled())) cv_.wait_for(lock, std::chrono::milliseconds(1));
        return token && token->cancelled() ? Answer::None : Answer::Ok;
      }
      cv_.wait(lock, [&] { return hold_success == 0; });
      return Answer::Ok;
    };
    pick_next_word();  // decline
    pick_next_word();  // guess
    ASSERT_EQ(g_current_word.get(), "guess");
    ASSERT_EQ(g_current_index, 1);
  }
  void TearDown() override {
    {
      std::lock_guard lock(m_);
      release_rest = true;
      hold_success = 0;
    }
    cv_.notify_all();
    // A cut token is never waited on after the test: wake rest boxes too.
    if (auto rest = g_rest_thread.get()) rest->cut_short();
    DrillFixture::TearDown();
  }

  void hold(bool on) {
    {
      std::lock_guard lock(m_);
      hold_success = on ? 1 : 0;
    }
    cv_.notify_all();
  }

  // Types `text` and presses Enter; waits for the judge when asked.
  void type(const Text& text, bool wait = true) {
    ui_.set_answer_text(text);
    answer_key_down(13, 0);
    if (wait) {
      ASSERT_TRUE(wait_threads_idle(5000));
    }
  }

  // The judge ran to its end; only the rest (held in its box) still runs.
  bool only_rest_runs() {
    return eventually([&] {
      auto boxes = ui_.box_log();
      return running_threads() == 1 && !boxes.empty() && testing::is_rest_box(boxes.back().text);
    });
  }

  std::mutex m_;
  std::condition_variable cv_;
  bool release_rest = false;
  int hold_success = 0;
};

// The worked example: "guess" at Lunatic, don't-stop mode off.
TEST_F(Judge, WholeWordThenRest) {
  ui_.difficulty = 3;
  ui_.topmost_log.clear();
  type("gases");
  type("guess");
  EXPECT_EQ(ui_.result_text(), "gases\r\n2A  2B\r\nguess\r\n5A  0B\r\n");
  ASSERT_EQ(ui_.box_log().size(), 1u);
  EXPECT_EQ(ui_.box_log()[0].text, success("2"));
  EXPECT_EQ(ui_.box_log()[0].buttons, Buttons::Ok);
  EXPECT_EQ(ui_.box_log()[0].title, texts().box_title);
  EXPECT_EQ(ui_.topmost_log, (std::vector<bool>{false, true}));
  EXPECT_EQ(field("Number_of_guesses", 1), 2);
  EXPECT_EQ(g_attempts, -2);

  type("gusse");  // a wrong repetition changes nothing
  EXPECT_EQ(g_attempts, -2);
  type("guess");
  EXPECT_EQ(ui_.result_text(), "gases\r\n2A  2B\r\nguess\r\n5A  0B\r\n" + kStillOwed1);
  EXPECT_EQ(g_attempts, -1);

  type("guess", /*wait=*/false);
  ASSERT_TRUE(only_rest_runs());
  EXPECT_EQ(ui_.result_text(), "gases\r\n2A  2B\r\nguess\r\n5A  0B\r\n" + kStillOwed1 + testing::well_done_rest());
  EXPECT_EQ(clock_.sleeps(), (std::vector<long long>{1000}));
  EXPECT_FALSE(ui_.window_visible());
  EXPECT_TRUE(ui_.tray_shown());
  EXPECT_EQ(ui_.tray_tip, texts().tray_tip);
  EXPECT_EQ(g_attempts, 0);
  EXPECT_NE(g_rest_thread.get(), nullptr);
  // Saved: the file holds guess's new Number_of_guesses (and both draws).
  const std::string saved = read_file(vocab_file());
  EXPECT_NE(saved.find("{\"Name\":\"guess\",\"Meaning\":\"\xB2\xC2\",\"Occurrences\":1,\"Number_of_guesses\":2,"
                       "\"last_time\":2}"),
            std::string::npos)
      << saved;
  EXPECT_EQ(saved.rfind("{\"Total_number_of_guesses\":2,", 0), 0u);

  // The double-click on the icon ends the rest held in its box.
  tray_icon_event(2);
  ASSERT_TRUE(wait_threads_idle(5000));
  EXPECT_TRUE(ui_.window_visible());
  EXPECT_FALSE(ui_.tray_shown());
  EXPECT_EQ(g_current_word.get(), "vocabulary");
  EXPECT_FALSE(ui_.topmost());  // the rest switched it off and never back on
}

// A phrase is answered by its letters, typed with or without its space; the
// word keeps its space for everything else.
TEST_F(Judge, APhraseIsAnsweredByItsLetters) {
  g_current_word.set("ice cream");
  ui_.difficulty = 0;
  type("ice crem");
  type("Ice cream");
  type("ice cream");
  EXPECT_EQ(ui_.result_text(),
            "icecrem\r\n-1 -2 -2 -2 -1 -2 1 \r\n"
            "Icecream\r\n0 -2 -2 -2 -1 -2 -1 -1 \r\n"
            "icecream\r\n-1 -2 -2 -2 -1 -2 -1 -1 \r\n");
  ASSERT_EQ(ui_.box_log().size(), 1u);
  EXPECT_EQ(ui_.box_log()[0].text, success("3"));
  EXPECT_EQ(g_attempts, -3);
  type("icecream");  // a repetition, typed without the space
  EXPECT_EQ(g_attempts, -2);
  EXPECT_EQ(g_current_word.get(), "ice cream");
}

TEST_F(Judge, NonstopWordThenAccumulatedRest) {
  ui_.nonstop = true;
  type("guess");  // found at the first attempt: one repetition, no countdown line
  EXPECT_EQ(ui_.box_log().at(0).text, success("1"));
  EXPECT_EQ(g_attempts, -1);
  type("guess");
  EXPECT_EQ(ui_.appended().back(), testing::well_done_nonstop());
  EXPECT_EQ(clock_.sleeps(), (std::vector<long long>{5000}));
  EXPECT_EQ(g_nonstop_count, 1);
  EXPECT_EQ(g_rest_thread.get(), nullptr);
  EXPECT_EQ(g_current_word.get(), "vocabulary");  // drawn by the judge, which emptied the result box
  EXPECT_EQ(ui_.result_text(), "");
  EXPECT_TRUE(ui_.window_visible());
  // The save came after the draw: the file has the third draw.
  EXPECT_EQ(read_file(vocab_file()).rfind("{\"Total_number_of_guesses\":3,", 0), 0u);

  // The next word, finished with the box clear, rests one minute per don't-stop word.
  ui_.nonstop = false;
  {
    std::lock_guard lock(m_);
    release_rest = true;
  }
  type("vocabulary");
  type("vocabulary", /*wait=*/false);
  ASSERT_TRUE(eventually([&] { return ui_.box_log().size() == 3; }));
  EXPECT_EQ(ui_.box_log()[2].text, testing::accumulated_rest_text(1));
  ASSERT_TRUE(wait_threads_idle(5000));
  EXPECT_EQ(g_nonstop_count, 0);
  EXPECT_EQ(clock_.sleeps(), (std::vector<long long>{5000, 1000, 60000}));
  // The rest ran out and brought the window back with the next word.
  EXPECT_TRUE(ui_.window_visible());
  EXPECT_FALSE(ui_.tray_shown());
  EXPECT_EQ(g_current_word.get(), "list");
  EXPECT_TRUE(ui_.topmost());
}

TEST_F(Judge, EmptyAnswers) {
  type("12");
  EXPECT_EQ(ui_.result_text(), kQuestion);
  EXPECT_EQ(g_attempts, 1);  // counted as an attempt
  type("guess");
  EXPECT_EQ(g_attempts, -2);
  type("");
  type("Guess");
  EXPECT_EQ(g_attempts, -2);  // ignored while repeating
  EXPECT_EQ(ui_.result_text(), kQuestion + "guess\r\n-1 -1 -1 -2 -2 \r\n");
}

// An Enter while the success box is open is a further attempt: the statistics
// and the repetitions owed include it, the box's text does not.
TEST_F(Judge, AnswerJudgedWhileTheSuccessBoxIsOpen) {
  ui_.difficulty = 3;
  type("gases");
  hold(true);
  type("guess", /*wait=*/false);
  ASSERT_TRUE(ui_.wait_until([&] { return ui_.boxes.size() == 1; }));
  type("gxess", /*wait=*/false);
  ASSERT_TRUE(ui_.wait_until([&] { return ui_.result.find("gxess\r\n") != Text::npos; }));
  EXPECT_EQ(g_attempts, 3);
  hold(false);
  ASSERT_TRUE(wait_threads_idle(5000));
  EXPECT_EQ(ui_.box_log()[0].text, success("2"));
  EXPECT_EQ(field("Number_of_guesses", 1), 3);
  EXPECT_EQ(g_attempts, -3);
}

// The success box takes N from the counter as the box is built: an attempt
// that another judge counts after this judge's echo, before its box, is in
// the box's text as well.
TEST_F(Judge, SuccessBoxTakesTheCounterAsItIsBuilt) {
  ui_.difficulty = 3;
  std::atomic<bool> first{true};
  ui_.on_append = [&](const Text& appended) {
    if (appended.rfind("guess\r\n", 0) != 0 || !first.exchange(false)) return;
    type("gxess", /*wait=*/false);
    EXPECT_TRUE(eventually([] { return g_attempts.load() == 2; }));
  };
  type("guess");
  ASSERT_EQ(ui_.box_log().size(), 1u);
  EXPECT_EQ(ui_.box_log()[0].text, success("2"));
  EXPECT_EQ(field("Number_of_guesses", 1), 2);
  EXPECT_EQ(g_attempts, -2);
}

// Two right answers whose boxes are open at once: the attempts go to the
// statistics once, and the word stays in its repetitions.
TEST_F(Judge, TwoSuccessBoxesAtOnce) {
  hold(true);
  type("guess", false);
  ASSERT_TRUE(ui_.wait_until([&] { return ui_.boxes.size() == 1; }));
  type("guess", false);
  ASSERT_TRUE(ui_.wait_until([&] { return ui_.boxes.size() == 2; }));
  hold(false);
  ASSERT_TRUE(wait_threads_idle(5000));
  EXPECT_EQ(ui_.box_log()[0].text, success("1"));  // built before the second Enter
  EXPECT_EQ(ui_.box_log()[1].text, success("2"));
  EXPECT_EQ(field("Number_of_guesses", 1), 2);
  EXPECT_EQ(g_attempts, -2);
}

}  // namespace
}  // namespace vd
