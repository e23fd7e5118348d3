// A main window without a display, for tests of the routines that work on it.
// It keeps the controls' state, records every message box, and answers boxes
// through a callback that a test sets (by default: OK/Yes at once). It records
// every dispatch_events call, and on request the order of the calls on the
// answer box, the result box, the label, the window and the icon.
#pragma once

#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "core/ui.h"
#include "text/texts.h"

namespace vd::testing {

struct BoxRecord {
  Text text;
  Buttons buttons;
  Text title;
  bool waited;  // false for notify()
};

class FakeUi : public MainWindowOps {
 public:
  // Answers a box; may block (a test can hold a box open). Called without the lock.
  std::function<Answer(const BoxRecord&, CancelToken*)> on_box;
  // Runs inside dispatch_events, on the calling thread and without the lock,
  // as window events that arrive while they are dispatched would.
  std::function<void(int ms)> on_dispatch;

  void set_result_text(const Text& t) override {
    with([&] {
      result = t;
      record_call("set_result_text");
    });
  }
  void append_result(const Text& t) override {
    with([&] { result += t; });
  }
  Text result_text() override {
    return get([&] { return result; });
  }
  Text answer_text() override {
    return get([&] {
      record_call("answer_text");
      return answer;
    });
  }
  void set_answer_text(const Text& t) override {
    with([&] {
      answer = t;
      record_call("set_answer_text");
    });
  }
  void focus_answer() override {
    with([&] { answer_focused = true; });
  }
  void set_label(const Text& c) override {
    with([&] {
      label_text = c;
      record_call("set_label");
    });
  }
  Text label() override {
    return get([&] { return label_text; });
  }
  void set_label_tooltip(const Text& t) override {
    with([&] { label_tip = t; });
  }
  int difficulty_index() override {
    return get([&] { return difficulty; });
  }
  bool nonstop_checked() override {
    return get([&] { return nonstop; });
  }
  void set_nonstop_caption(const Text& c) override {
    with([&] { nonstop_caption = c; });
  }
  void set_window_visible(bool v) override {
    with([&] {
      visible = v;
      record_call(v ? "show_window" : "hide_window");
    });
  }
  bool window_visible() override {
    return get([&] { return visible; });
  }
  void set_topmost(bool on) override {
    with([&] {
      topmost_on = on;
      topmost_log.push_back(on);
    });
  }
  bool topmost() override {
    return get([&] { return topmost_on; });
  }
  void tray_put(const Text& tip) override {
    with([&] {
      tray = true;
      tray_tip = tip;
      record_call("tray_put");
    });
  }
  void tray_remove() override {
    with([&] {
      tray = false;
      record_call("tray_remove");
    });
  }
  bool tray_shown() override {
    return get([&] { return tray; });
  }
  void dispatch_events(int ms) override {
    with([&] {
      dispatches.push_back(ms);
      record_call("dispatch_events " + std::to_string(ms));
    });
    if (on_dispatch) on_dispatch(ms);
  }

  Answer message_box(const Text& text, Buttons buttons, const Text& title, CancelToken* cancel) override {
    BoxRecord r{text, buttons, shown_title(title), true};
    with([&] { boxes.push_back(r); });
    Answer a;
    if (on_box) {
      a = on_box(r, cancel);
    } else {
      a = (buttons == Buttons::Ok || buttons == Buttons::OkCancel) ? Answer::Ok : Answer::Yes;
    }
    with([&] { ++boxes_closed; });
    return a;
  }
  void notify(const Text& text, const Text& title) override {
    with([&] { boxes.push_back({text, Buttons::Ok, shown_title(title), false}); });
  }

  std::vector<BoxRecord> box_log() {
    return get([&] { return boxes; });
  }
  std::vector<int> dispatch_log() {
    return get([&] { return dispatches; });
  }

  // The call log: off until start_call_log, which empties it. note() adds a
  // test's own entry (say, the moment a token fires) in its place among the calls.
  void start_call_log() {
    with([&] {
      calls.clear();
      log_calls = true;
    });
  }
  void note(const std::string& entry) {
    with([&] { record_call(entry); });
  }
  std::vector<std::string> call_log() {
    return get([&] { return calls; });
  }
  int closed_boxes() {
    return get([&] { return boxes_closed; });
  }

  // Waits until pred() holds (checked under the lock) or timeout_ms passes.
  bool wait_until(const std::function<bool()>& pred, long long timeout_ms = 5000) {
    std::unique_lock lock(m);
    return cv.wait_for(lock, std::chrono::milliseconds(timeout_ms), pred);
  }

  // State, readable directly once the workers are done (or under wait_until).
  Text result, answer, label_text{texts().label_placeholder}, label_tip, nonstop_caption, tray_tip;
  int difficulty = 0;
  bool nonstop = false, visible = true, topmost_on = true, tray = false, answer_focused = false;
  std::vector<bool> topmost_log;
  std::vector<BoxRecord> boxes;
  int boxes_closed = 0;
  std::vector<int> dispatches;  // the ms of every dispatch_events call
  std::vector<std::string> calls;
  bool log_calls = false;

 private:
  // As the real boxes do, a box without a title of its own bears the default one.
  static Text shown_title(const Text& title) { return title.empty() ? texts().box_title : title; }
  template <class F>
  void with(F f) {
    {
      std::lock_guard lock(m);
      f();
    }
    cv.notify_all();
  }
  template <class F>
  auto get(F f) -> decltype(f()) {
    std::lock_guard lock(m);
    return f();
  }
  void record_call(std::string entry) {  // under the lock
    if (log_calls) calls.push_back(std::move(entry));
  }
  std::mutex m;
  std::condition_variable cv;
};

}  // namespace vd::testing
