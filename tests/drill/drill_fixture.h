// What the drill and rest tests share: a fresh program directory holding no
// vocabulary (the store creates the built-in list there), a display-free
// window that also logs every text appended to the result box, a test clock,
// and the shared state put back between tests. Every thread a test started
// has ended before the next test begins.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "core/clock.h"
#include "core/random.h"
#include "core/shared_state.h"
#include "core/threads.h"
#include "core/ui.h"
#include "drill/intake.h"
#include "rest/rest.h"
#include "store/vocab_store.h"
#include "support/fake_clock.h"
#include "support/fake_ui.h"
#include "support/temp_dir.h"
#include "support/wait.h"
#include "text/texts.h"

namespace vd::testing {

// The shared state, and the drill's and the rest's own, as at start-up.
inline void reset_drill_state() {
  reset_shared_state();
  g_answer_slot.put({});
  g_rest_thread.set(nullptr);
}

// Texts of the drill and the rest, as the program shows them.
inline Text well_done_rest() { return texts().well_done + texts().see_you; }
inline Text well_done_nonstop() { return texts().well_done + texts().five_seconds; }

inline Text accumulated_rest_text(int minutes) {
  return texts().accumulated_rest + int_text(minutes) + texts().minutes;
}

inline bool is_rest_box(const Text& text) {
  return text == texts().short_rest || text == texts().longer_rest || text == texts().long_rest ||
         text.rfind(texts().accumulated_rest, 0) == 0;
}

// FakeUi that also keeps every text appended to the result box (the box
// itself is emptied by each draw).
class DrillUi : public FakeUi {
 public:
  // Runs on the appending thread after each text is appended, without a lock
  // held (a test can act at that moment of a judge). Set it before any thread
  // starts.
  std::function<void(const Text&)> on_append;

  void append_result(const Text& t) override {
    {
      std::lock_guard lock(log_mutex_);
      appended_.push_back(t);
    }
    FakeUi::append_result(t);
    if (on_append) on_append(t);
  }
  std::vector<Text> appended() {
    std::lock_guard lock(log_mutex_);
    return appended_;
  }

 private:
  std::mutex log_mutex_;
  std::vector<Text> appended_;
};

inline std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class DrillFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(temp_.valid());
    set_data_dir(dir_);
    set_ui(&ui_);
    set_clock(&clock_);
    reset_drill_state();
    vocab_close();
    vocab_access();  // opens the built-in list in the new directory
  }
  void TearDown() override {
    EXPECT_TRUE(wait_threads_idle(10000)) << "a thread of the test is still running";
    vocab_close();
    set_clock(nullptr);
    set_ui(nullptr);
    reset_drill_state();
  }

  std::string vocab_file() const { return vocab_file_path(); }
  int32_t field(const char* key, int32_t index) {
    return text_to_int(vocab_access({.key = key, .index = index, .as_json = true}));
  }
  int32_t draws() { return text_to_int(vocab_access({.total = 1})); }

  TempDir temp_;
  const std::string dir_ = temp_.path();
  DrillUi ui_;
  FakeClock clock_{1000};
};

}  // namespace vd::testing
