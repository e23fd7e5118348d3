// The rest that follows a word finished outside don't-stop mode, and the
// don't-stop check box. The rest knows nothing of words: what it does when it
// returns (draw the next one) is handed to it by the judge that starts it.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <utility>

#include "core/cancel.h"
#include "core/shared_state.h"

namespace vd {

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

// The rest under way (or the last one), for the notification-area icon's
// double-click to end it.
extern Shared<std::shared_ptr<RestHandle>> g_rest_thread;

// One rest, on the rest's own thread: announce it in a box, wait, then bring
// the window back with `draw_next` (a new word). `minutes` > 0: an
// accumulated rest of that many minutes; otherwise a random one (short,
// longer or long). `handle` is how the rest is ended from outside (the icon's
// double-click): its token closes the box and breaks off the wait, and the
// rest then does nothing more.
void rest_break(int32_t minutes, std::shared_ptr<RestHandle> handle, const std::function<void()>& draw_next);

// Starts rest_break on a new thread, its handle in g_rest_thread.
void start_rest(int32_t minutes, std::function<void()> draw_next);

// Click handler of 选择框_加班, after the click has changed the box: its caption
// tells the new state.
void nonstop_box_clicked();

}  // namespace vd
