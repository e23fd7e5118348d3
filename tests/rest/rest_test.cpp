#include "rest/rest.h"

#include <gtest/gtest.h>

#include <atomic>
#include <map>

#include "app/tray.h"
#include "drill/drill_fixture.h"
#include "drill/next_word.h"

namespace vd {
namespace {

using testing::DrillFixture;
using testing::eventually;

// A clock whose waits take no time unless `hold_waits` is set; then each wait
// lasts until its token fires. It logs every wait.
class RestClock : public Clock {
 public:
  int local_second() override { return 0; }
  int local_minute() override { return 0; }
  void sleep_ms(long long) override {}
  bool wait_ms(CancelToken& token, long long ms) override {
    {
      std::lock_guard lock(m_);
      waits_.push_back(ms);
    }
    if (!hold_waits) return !token.cancelled();
    waiting = true;
    while (token.wait_for_ms(10)) {
    }
    return false;
  }
  std::vector<long long> waits() {
    std::lock_guard lock(m_);
    return waits_;
  }
  std::atomic<bool> hold_waits{false}, waiting{false};

 private:
  std::mutex m_;
  std::vector<long long> waits_;
};

class Rest : public DrillFixture {
 protected:
  void SetUp() override {
    DrillFixture::SetUp();
    set_clock(&clock);
  }
  void TearDown() override {
    if (auto rest = g_rest_thread.get()) rest->cut_short();
    DrillFixture::TearDown();
  }
  // The window as the judge leaves it when a rest begins.
  void window_gone() {
    ui_.set_window_visible(false);
    ui_.tray_put(texts().tray_tip);
    ui_.topmost_log.clear();
  }
  // Boxes stay open until their token fires.
  void boxes_wait_for_their_token() {
    ui_.on_box = [](const testing::BoxRecord&, CancelToken* token) {
      while (token && token->wait_for_ms(10)) {
      }
      return Answer::None;
    };
  }
  RestClock clock;
};

TEST_F(Rest, RandomKindsTheirSharesAndWaits) {
  struct Kind {
    Text text;
    long long lo, hi;
    double share;
  };
  const Kind kinds[] = {{texts().short_rest, 15000, 30000, 0.4},
                        {texts().longer_rest, 180000, 300000, 0.5},
                        {texts().long_rest, 1200000, 1500000, 0.1}};
  CancelToken* box_token = nullptr;
  std::size_t waits_before_box = 99;
  testing::BoxRecord box;
  ui_.on_box = [&](const testing::BoxRecord& b, CancelToken* token) {
    box = b;
    box_token = token;
    waits_before_box = clock.waits().size();
    return Answer::Ok;
  };
  rng_seed(seed_for(56, 34));
  const int rests = 2000;
  std::map<Text, int> seen;
  for (int i = 0; i < rests; ++i) {
    auto handle = std::make_shared<RestHandle>();
    rest_break(0, handle, pick_next_word);
    ASSERT_EQ(box_token, &handle->token());                    // the box watches the rest's token
    ASSERT_EQ(waits_before_box, static_cast<std::size_t>(i));  // the wait comes after the box
    ASSERT_TRUE(handle->ended());
    const Text text = box.text;
    const long long wait = clock.waits().back();
    bool known = false;
    for (const Kind& k : kinds) {
      if (text != k.text) continue;
      known = true;
      EXPECT_GE(wait, k.lo);
      EXPECT_LE(wait, k.hi);
    }
    ASSERT_TRUE(known);
    ++seen[text];
  }
  for (const Kind& k : kinds) EXPECT_NEAR(seen[k.text] / double(rests), k.share, 0.03) << k.text;
  EXPECT_EQ(box.buttons, Buttons::Ok);
  EXPECT_EQ(box.title, texts().box_title);
  // The window stayed visible throughout: no word was drawn.
  EXPECT_EQ(draws(), 0);
}

TEST_F(Rest, AccumulatedMinutes) {
  struct Case {
    int32_t minutes;
    bool random;
  };
  for (Case c : {Case{1, false}, Case{7, false}, Case{0, true}, Case{-3, true}}) {
    SCOPED_TRACE(c.minutes);
    rest_break(c.minutes, std::make_shared<RestHandle>(), pick_next_word);
    const Text text = ui_.box_log().back().text;
    if (c.random) {
      EXPECT_TRUE(text == texts().short_rest || text == texts().longer_rest || text == texts().long_rest) << text;
    } else {
      EXPECT_EQ(text, testing::accumulated_rest_text(c.minutes));
      EXPECT_EQ(clock.waits().back(), c.minutes * 60000LL);
    }
  }
}

TEST_F(Rest, RunsOutAndBringsTheWindowBack) {
  window_gone();
  start_rest(2, pick_next_word);
  ASSERT_TRUE(wait_threads_idle(5000));
  EXPECT_EQ(clock.waits(), (std::vector<long long>{120000}));
  EXPECT_EQ(ui_.topmost_log, (std::vector<bool>{false, true}));
  EXPECT_TRUE(ui_.window_visible());
  EXPECT_FALSE(ui_.tray_shown());
  EXPECT_EQ(draws(), 1);
  EXPECT_EQ(g_current_word.get(), "decline");
  EXPECT_TRUE(g_rest_thread.get()->ended());
}

TEST_F(Rest, WindowFoundVisibleAtTheEnd) {
  ui_.tray_put(texts().tray_tip);
  ui_.topmost_log.clear();
  start_rest(0, pick_next_word);
  ASSERT_TRUE(wait_threads_idle(5000));
  EXPECT_EQ(draws(), 0);
  EXPECT_TRUE(ui_.tray_shown());  // untouched
  EXPECT_EQ(ui_.topmost_log, (std::vector<bool>{false, true}));

  // The icon that the rest left up still answers a double-click.
  tray_icon_event(2);
  EXPECT_FALSE(ui_.tray_shown());
  EXPECT_EQ(draws(), 1);
}

TEST_F(Rest, CutShortDuringTheBox) {
  window_gone();
  boxes_wait_for_their_token();
  start_rest(0, pick_next_word);
  ASSERT_TRUE(ui_.wait_until([&] { return ui_.boxes.size() == 1; }));
  tray_icon_event(1);  // a single click or a right click changes nothing
  tray_icon_event(3);
  EXPECT_EQ(ui_.closed_boxes(), 0);
  EXPECT_TRUE(ui_.tray_shown());
  EXPECT_FALSE(ui_.window_visible());

  tray_icon_event(2);
  EXPECT_FALSE(ui_.tray_shown());
  EXPECT_TRUE(ui_.window_visible());
  EXPECT_EQ(g_current_word.get(), "decline");  // drawn by the handler, at once
  ASSERT_TRUE(wait_threads_idle(5000));
  EXPECT_EQ(ui_.closed_boxes(), 1);
  EXPECT_TRUE(clock.waits().empty());                      // the rest never waited
  EXPECT_EQ(ui_.topmost_log, (std::vector<bool>{false}));  // nor switched always-on-top back on
  EXPECT_EQ(draws(), 1);                                   // nor drew a word of its own
  EXPECT_TRUE(g_rest_thread.get()->ended());
}

TEST_F(Rest, CutShortDuringTheWait) {
  window_gone();
  clock.hold_waits = true;
  start_rest(3, pick_next_word);
  ASSERT_TRUE(eventually([&] { return clock.waiting.load(); }));
  tray_icon_event(2);
  ASSERT_TRUE(wait_threads_idle(5000));
  EXPECT_EQ(clock.waits(), (std::vector<long long>{180000}));
  EXPECT_EQ(ui_.topmost_log, (std::vector<bool>{false}));
  EXPECT_TRUE(ui_.window_visible());
  EXPECT_FALSE(ui_.tray_shown());
  EXPECT_EQ(draws(), 1);
}

// The double-click removes the icon, shows the window, ends the rest, then
// draws the next word, whether the rest is in its box or in its wait.
TEST_F(Rest, DoubleClickOrder) {
  for (bool in_wait : {false, true}) {
    SCOPED_TRACE(in_wait ? "in the wait" : "in the box");
    window_gone();
    clock.hold_waits = in_wait;
    clock.waiting = false;
    std::atomic<bool> watched{false};
    ui_.on_box = [&](const testing::BoxRecord&, CancelToken* token) {
      token->on_cancel([&] { ui_.note("rest cut"); });  // the box and the wait share the token
      watched = true;
      if (in_wait) return Answer::Ok;
      while (token->wait_for_ms(10)) {
      }
      return Answer::None;
    };
    start_rest(0, pick_next_word);
    ASSERT_TRUE(eventually([&] { return watched && (!in_wait || clock.waiting); }));
    ui_.start_call_log();
    tray_icon_event(2);
    ASSERT_TRUE(wait_threads_idle(5000));
    EXPECT_EQ(ui_.call_log(),
              (std::vector<std::string>{"tray_remove", "show_window", "rest cut", "set_result_text", "set_label"}));
    EXPECT_TRUE(g_rest_thread.get()->was_cut());
  }
  ui_.on_box = nullptr;
  EXPECT_EQ(draws(), 2);
}

// A window whose return steps can be held, to catch a rest in the middle of
// its return: at its always-on-top switch (before it looks at the window) or
// at the start of its draw (after it found the window hidden).
class HeldUi : public testing::DrillUi {
 public:
  void set_topmost(bool on) override {
    if (on && hold_at_topmost) hold();
    DrillUi::set_topmost(on);
  }
  void set_result_text(const Text& t) override {
    if (hold_at_draw) hold();
    DrillUi::set_result_text(t);
  }
  std::atomic<bool> hold_at_topmost{false}, hold_at_draw{false}, held{false};

 private:
  void hold() {
    held = true;
    while (hold_at_topmost || hold_at_draw) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
};

TEST_F(Rest, DoubleClickAfterTheReturnBegan) {
  for (bool before_looking : {true, false}) {
    SCOPED_TRACE(before_looking ? "held before it looks at the window" : "held in its draw");
    HeldUi held;
    set_ui(&held);
    held.set_window_visible(false);
    held.tray_put(texts().tray_tip);
    (before_looking ? held.hold_at_topmost : held.hold_at_draw) = true;
    const int32_t draws_before = draws();
    start_rest(1, pick_next_word);
    ASSERT_TRUE(eventually([&] { return held.held.load(); }));

    // The rest is returning: the double-click removes the icon and shows the
    // window, but does not cut the rest and leaves the word to its return.
    tray_icon_event(2);
    EXPECT_FALSE(g_rest_thread.get()->was_cut());
    EXPECT_TRUE(held.window_visible());
    EXPECT_FALSE(held.tray_shown());
    EXPECT_EQ(draws(), draws_before);

    held.hold_at_topmost = false;
    held.hold_at_draw = false;
    ASSERT_TRUE(wait_threads_idle(5000));
    EXPECT_TRUE(held.window_visible());
    EXPECT_FALSE(held.tray_shown());
    EXPECT_TRUE(held.topmost());
    // One word: the rest's own, also when it found the window already shown
    // by the double-click.
    EXPECT_EQ(draws(), draws_before + 1);

    // A double-click that arrives once the rest has brought the window back
    // draws nothing further.
    tray_icon_event(2);
    EXPECT_EQ(draws(), draws_before + 1);
    set_ui(&ui_);
  }
}

TEST_F(Rest, NonstopBoxCaption) {
  ui_.nonstop = true;
  nonstop_box_clicked();
  EXPECT_EQ(ui_.nonstop_caption, texts().nonstop_on);
  ui_.nonstop = false;
  nonstop_box_clicked();
  EXPECT_EQ(ui_.nonstop_caption, texts().nonstop_off);
}

}  // namespace
}  // namespace vd
