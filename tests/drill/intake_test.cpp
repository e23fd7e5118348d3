#include "drill/intake.h"

#include <gtest/gtest.h>

#include "drill/drill_fixture.h"

namespace vd {
namespace {

using testing::DrillFixture;

TEST(FilterLetters, KeepsTheKindsLettersOnly) {
  const Text zhong = "\xD6\xD0";                  // 中
  const Text full = "\xA3\xC1\xA3\xE2";           // ＡＢ in full width
  const Text trail_letters = "\x81\x41\x81\x61";  // 丂丏: second bytes 'A' and 'a'
  struct Case {
    Text text;
    int kind;
    Text letters;
  };
  const Case cases[] = {
      {"pay attention to", 0, "payattentionto"},
      {"Hello, World 123", 0, "HelloWorld"},
      {"Hello, World 123", 1, "elloorld"},
      {"Hello, World 123", 2, "HW"},
      {"123", 0, ""},
      {"\xA3\xBF\xA3\xBF", 0, ""},  // ？？
      {"", 0, ""},
      {"g" + zhong + "u" + full + "e\r\ns" + trail_letters + "s", 0, "guess"},
      {trail_letters + "X" + trail_letters, 1, ""},
      {trail_letters + "X" + trail_letters, 2, "X"},
      // pairs that the GBK table lacks (user-defined area, holes), second bytes 'A', 'a', 'X'
      {"\xA1\x41"
       "b",
       0, "b"},
      {"\xFE\x61"
       "x\xA9\x58"
       "Y",
       1, "x"},
      {"\xFE\x61"
       "x\xA9\x58"
       "Y",
       2, "Y"},
      {"abc", 3, ""},
      {"abc", -1, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text + " kind " + int_text(c.kind));
    EXPECT_EQ(filter_letters(c.text, c.kind), c.letters);
  }
}

class AnswerIntake : public DrillFixture {
 protected:
  void SetUp() override {
    DrillFixture::SetUp();
    g_current_word.set("guess");
    ui_.difficulty = 3;  // Lunatic: short hint lines
  }
};

TEST_F(AnswerIntake, EnterHandsTheLettersToANewJudge) {
  clock_.set_time(34, 56);
  rng_seed(1);
  ui_.answer =
      "g a-s\xD6\xD0"
      "e s\r\n";  // g a-s中e s
  answer_key_down(13, 0);
  EXPECT_EQ(ui_.answer_text(), "");  // emptied at once
  ASSERT_TRUE(wait_threads_idle(5000));
  EXPECT_EQ(g_answer_slot.take(), "gases");
  EXPECT_EQ(ui_.result_text(), "gases\r\n2A  2B\r\n");
  EXPECT_EQ(g_attempts, 1);

  // The generator was seeded from the clock: 56 s, 34 min.
  const int32_t after_enter = rng_draw(0, 1 << 30);
  rng_seed(seed_for(56, 34));
  EXPECT_EQ(after_enter, rng_draw(0, 1 << 30));
}

TEST_F(AnswerIntake, OnlyPlainEnterActs) {
  for (auto [key, modifiers] : {std::pair{13, 1}, {13, 2}, {13, 4}, {13, 3}, {65, 0}, {10, 0}}) {
    SCOPED_TRACE(int_text(key) + "/" + int_text(modifiers));
    ui_.answer = "guess";
    ui_.start_call_log();
    answer_key_down(key, modifiers);
    EXPECT_TRUE(ui_.call_log().empty());  // the box neither read nor emptied, no events dispatched
    EXPECT_EQ(running_threads(), 0);
    EXPECT_EQ(ui_.answer_text(), "guess");
  }
  EXPECT_EQ(g_answer_slot.take(), "");
  EXPECT_EQ(g_attempts, 0);
  EXPECT_EQ(ui_.result_text(), "");
}

// Enter reads the box, then dispatches the waiting events for 10 ms, then
// empties the box: what is typed during the dispatch is neither judged nor
// left in the box.
TEST_F(AnswerIntake, ReadsThenDispatchesTenMillisecondsThenEmpties) {
  ui_.answer = "gases";
  ui_.on_dispatch = [&](int) { ui_.set_answer_text("guess"); };
  ui_.start_call_log();
  answer_key_down(13, 0);
  ASSERT_TRUE(wait_threads_idle(5000));
  EXPECT_EQ(ui_.call_log(),
            (std::vector<std::string>{"answer_text", "dispatch_events 10", "set_answer_text", "set_answer_text"}));
  EXPECT_EQ(ui_.answer_text(), "");
  EXPECT_EQ(ui_.result_text(), "gases\r\n2A  2B\r\n");
  EXPECT_EQ(g_attempts, 1);
}

TEST_F(AnswerIntake, EveryEnterStartsAJudge) {
  ui_.answer = "xyz";
  answer_key_down(13, 0);
  ui_.answer = "!!";
  answer_key_down(13, 0);
  ASSERT_TRUE(wait_threads_idle(5000));
  EXPECT_EQ(g_attempts, 2);
  // Each judge judged the text the slot held when it took it.
  Text r = ui_.result_text();
  EXPECT_TRUE(r == "xyz\r\n0A  0B\r\n\xA3\xBF\r\n" || r == "\xA3\xBF\r\n\xA3\xBF\r\n" ||
              r == "\xA3\xBF\r\nxyz\r\n0A  0B\r\n")
      << r;
}

}  // namespace
}  // namespace vd
