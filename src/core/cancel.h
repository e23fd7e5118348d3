// A one-shot signal for ending a wait from another thread: a rest's message
// box and its sleep both watch one token, and cutting the rest short fires it.
#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <vector>

namespace vd {

class CancelToken {
 public:
  // Fires the token: wakes every wait and runs the registered callbacks once.
  void cancel() {
    std::vector<std::function<void()>> callbacks;
    {
      std::lock_guard lock(mutex_);
      if (cancelled_) return;
      cancelled_ = true;
      callbacks.swap(callbacks_);
    }
    cv_.notify_all();
    for (auto& f : callbacks) f();
  }
  bool cancelled() const {
    std::lock_guard lock(mutex_);
    return cancelled_;
  }
  // Waits `ms` milliseconds; false when the token fired first (or had fired).
  bool wait_for_ms(long long ms) {
    std::unique_lock lock(mutex_);
    return !cv_.wait_for(lock, std::chrono::milliseconds(ms), [this] { return cancelled_; });
  }
  // Runs f when the token fires (at once, when it has fired already).
  void on_cancel(std::function<void()> f) {
    {
      std::lock_guard lock(mutex_);
      if (!cancelled_) {
        callbacks_.push_back(std::move(f));
        return;
      }
    }
    f();
  }

 private:
  mutable std::mutex mutex_;
  std::condition_variable cv_;
  bool cancelled_ = false;
  std::vector<std::function<void()>> callbacks_;
};

}  // namespace vd
