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

#include "app/clock.h"
#include "app/random.h"
#include "app/shared_state.h"
#include "app/threads.h"
#include "app/ui.h"
#include "store/vocab_store.h"
#include "support/fake_clock.h"
#include "support/fake_ui.h"

namespace vd::testing {

// GBK texts of the drill.
inline const Text kWellDoneRest =
    "\xB8\xC9\xB5\xC3\xC6\xAF\xC1\xC1\xA3\xA1\r\n\xC4\xC7\xC3\xB4\xA3\xAC\xD2\xBB\xBB\xE1\xBC\xFB";  // 干得漂亮！\r\n那么，一会见
inline const Text kWellDoneNonstop =
    "\xB8\xC9\xB5\xC3\xC6\xAF\xC1\xC1\xA3\xA1\r\n\xCE\xD2\xC3\xC7\xD0\xDD\xCF\xA2\xCE\xE5\xC3\xEB";  // 干得漂亮！\r\n我们休息五秒
inline const Text kTrayTip =
    "\xC6\xC8\xB2\xBB\xBC\xB0\xB4\xFD\xC1\xCB\xA3\xBF\xCB\xAB\xBB\xF7\xCE\xD2\xBB\xF0\xCB\xD9\xBF\xAA\xCA\xBC";  // 迫不及待了？双击我火速开始
inline const Text kShortRest =
    "\xB4\xA5\xB7\xA2\xC1\xCB\xB6\xCC\xD0\xDD\xCF\xA2\xA3\xAC\xC7\xEB\xD7\xF6\xBA\xC3\xD7\xBC\xB1\xB8";  // 触发了短休息，请做好准备
inline const Text
    kLongerRest =
        "\xB4\xA5\xB7\xA2\xC1\xCB\xBD\xCF\xB3\xA4\xD0\xDD\xCF\xA2\xA3\xAC\xBF\xC9\xD2\xD4\xC8\xA5\xBA\xC8\xBF\xDA\xCB"
        "\xAE";  // 触发了较长休息，可以去喝口水
inline const Text
    kLongRest =
        "\xB4\xA5\xB7\xA2\xC1\xCB\xB3\xA4\xD0\xDD\xCF\xA2\xA3\xAC\xBF\xC9\xD2\xD4\xB7\xC5\xCB\xC9\xD2\xBB\xBB\xE1\xC1"
        "\xCB";  // 触发了长休息，可以放松一会了

inline Text accumulated_rest_text(int minutes) {
  return "\xB4\xA5\xB7\xA2\xC1\xCB\xBB\xFD\xC0\xDB\xD0\xDD\xCF\xA2\xA3\xAC\xB9\xB2" + int_text(minutes) +
         "\xB7\xD6\xD6\xD3";  // 触发了积累休息，共N分钟
}

inline bool is_rest_box(const Text& text) {
  return text == kShortRest || text == kLongerRest || text == kLongRest ||
         text.rfind("\xB4\xA5\xB7\xA2\xC1\xCB\xBB\xFD\xC0\xDB", 0) == 0;  // 触发了积累…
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

// Polls `pred` until it holds or `timeout_ms` has passed.
inline bool eventually(const std::function<bool()>& pred, long long timeout_ms = 5000) {
  auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  while (!pred()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

class DrillFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/vd-drill-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
    set_data_dir(dir_);
    set_ui(&ui_);
    set_clock(&clock_);
    reset_shared_state();
    vocab_close();
    vocab_access();  // opens the built-in list in the new directory
  }
  void TearDown() override {
    EXPECT_TRUE(wait_threads_idle(10000)) << "a thread of the test is still running";
    vocab_close();
    set_clock(nullptr);
    set_ui(nullptr);
    reset_shared_state();
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }

  std::string vocab_file() const { return vocab_file_path(); }
  int32_t field(const char* key, int32_t index) {
    return text_to_int(vocab_access({.key = key, .index = index, .as_json = true}));
  }
  int32_t draws() { return text_to_int(vocab_access({.total = 1})); }

  std::string dir_;
  DrillUi ui_;
  FakeClock clock_{1000};
};

}  // namespace vd::testing
