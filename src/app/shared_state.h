// The state that every part of the program shares, under the names the rest
// of the code uses. The vocabulary's own three (g_vocab_path, g_vocab_doc,
// g_vocab_text) live with the store, which is their only user.
//
// Threads: the texts below are written by the word draw on one thread while
// judges, the speech handlers and the statistics prompt read them on others,
// so each is a Shared<> value (a copy under its own mutex). The two counters
// are atomics.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <utility>

#include "app/cancel.h"
#include "text/text.h"

namespace vd {

template <class T>
class Shared {
 public:
  Shared() = default;
  explicit Shared(T v) : value_(std::move(v)) {}
  T get() const {
    std::lock_guard lock(mutex_);
    return value_;
  }
  void set(T v) {
    std::lock_guard lock(mutex_);
    value_ = std::move(v);
  }

 private:
  mutable std::mutex mutex_;
  T value_{};
};

// One rest in progress. Cutting it short and the rest's own return race for
// the same moment; the mutex decides which one wins.
class RestHandle {
 public:
  // From outside: ends the rest when it is still announcing or waiting
  // (closes its box, wakes its wait). False when it had already begun to
  // return, or had ended.
  bool cut_short() {
    std::lock_guard lock(mutex_);
    if (returning_ || ended_) return false;
    cut_ = true;
    token_.cancel();
    return true;
  }
  // From the rest: enters the return; false when the rest was cut short.
  bool begin_returning() {
    std::lock_guard lock(mutex_);
    if (cut_) return false;
    returning_ = true;
    return true;
  }
  void finish() {
    std::lock_guard lock(mutex_);
    ended_ = true;
  }
  // From the icon's double-click, before it shows the window: a rest that has
  // begun to return and then finds the window visible must still make its
  // return (draw, remove the icon), since the window was hidden for it.
  void note_window_shown() {
    std::lock_guard lock(mutex_);
    window_shown_ = true;
  }
  // From the rest's return, after it has looked at the window: whether the
  // double-click showed it (the note is taken once).
  bool take_window_shown() {
    std::lock_guard lock(mutex_);
    return std::exchange(window_shown_, false);
  }
  bool ended() const {
    std::lock_guard lock(mutex_);
    return ended_;
  }
  bool was_cut() const {
    std::lock_guard lock(mutex_);
    return cut_;
  }
  CancelToken& token() { return token_; }

 private:
  mutable std::mutex mutex_;
  CancelToken token_;
  bool returning_ = false;
  bool ended_ = false;
  bool cut_ = false;
  bool window_shown_ = false;
};

// Hands the typed answer from the UI thread to a judging thread. Only the
// first text is used; the second is never written.
class AnswerSlot {
 public:
  void put(const Text& answer) {
    std::lock_guard lock(mutex_);
    texts_[0] = answer;
  }
  Text take() const {
    std::lock_guard lock(mutex_);
    return texts_[0];
  }

 private:
  mutable std::mutex mutex_;
  Text texts_[2];
};

extern Shared<Text> g_current_word;     // the word being drilled (GBK)
extern Shared<Text> g_current_meaning;  // its meaning (GBK)
extern std::atomic<int32_t> g_current_index;
extern Shared<std::string> g_audio_dir;  // pronunciation cache; a file-system path (UTF-8) ending in "/"
extern Shared<std::shared_ptr<RestHandle>> g_rest_thread;
extern AnswerSlot g_answer_slot;
extern std::atomic<int32_t> g_attempts;
extern std::atomic<int32_t> g_nonstop_count;

// The directory the program keeps its files in (UTF-8 path, no trailing "/"):
// the program's own directory, or the per-user data directory when that one
// is not writable. Set by the program before the main window opens.
std::string data_dir();
void set_data_dir(const std::string& dir);

// Puts every shared value back to its start-up state (tests).
void reset_shared_state();

}  // namespace vd
