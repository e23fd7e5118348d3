// The state that every part of the program shares, under the names the rest
// of the code uses. The others live with their only users: the vocabulary's
// three (g_vocab_path, g_vocab_doc, g_vocab_text) in the store, the rest's
// handle (g_rest_thread) in rest/, the answer's hand-over (g_answer_slot) in
// drill/.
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

#include "core/types.h"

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

extern Shared<Text> g_current_word;     // the word being drilled (GBK)
extern Shared<Text> g_current_meaning;  // its meaning (GBK)
extern std::atomic<int32_t> g_current_index;
extern Shared<std::string> g_audio_dir;  // pronunciation cache; a file-system path (UTF-8) ending in "/"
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
