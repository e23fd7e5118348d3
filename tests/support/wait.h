// Waiting in a test for something that other threads, or the Qt event loop,
// will do. Both give up after a timeout and then answer false, so a test
// fails instead of hanging.
#pragma once

#include <chrono>
#include <functional>
#include <thread>

namespace vd::testing {

// Looks at pred every millisecond until it holds; false after timeout_ms.
// For code that needs no event loop on the calling thread.
inline bool eventually(const std::function<bool()>& pred, long long timeout_ms = 5000) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  while (!pred()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

}  // namespace vd::testing
