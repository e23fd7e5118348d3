// A clock for tests: the time of day is set by the test, and every sleep or
// wait is divided by `scale` (and logged), so a 5-second pause takes 5 ms.
#pragma once

#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

#include "core/clock.h"

namespace vd::testing {

class FakeClock : public Clock {
 public:
  explicit FakeClock(long long scale = 1000) : scale_(scale) {}
  void set_time(int minute, int second) {
    std::lock_guard lock(m_);
    minute_ = minute;
    second_ = second;
  }
  // The UTC time the drill sees; the system's until a test sets one.
  void set_utc(long long seconds) {
    std::lock_guard lock(m_);
    utc_ = seconds;
  }
  long long utc_seconds() override {
    {
      std::lock_guard lock(m_);
      if (utc_ >= 0) return utc_;
    }
    return Clock::utc_seconds();
  }
  int local_second() override {
    std::lock_guard lock(m_);
    return second_;
  }
  int local_minute() override {
    std::lock_guard lock(m_);
    return minute_;
  }
  void sleep_ms(long long ms) override {
    log(ms);
    std::this_thread::sleep_for(std::chrono::microseconds(ms * 1000 / scale_));
  }
  bool wait_ms(CancelToken& token, long long ms) override {
    log(ms);
    // Never shorter than a millisecond, so a test can still cut the wait.
    long long scaled = ms / scale_;
    return token.wait_for_ms(scaled < 1 ? 1 : scaled);
  }
  std::vector<long long> sleeps() {
    std::lock_guard lock(m_);
    return sleeps_;
  }

 private:
  void log(long long ms) {
    std::lock_guard lock(m_);
    sleeps_.push_back(ms);
  }
  std::mutex m_;
  long long utc_ = -1;
  long long scale_;
  int minute_ = 0, second_ = 0;
  std::vector<long long> sleeps_;
};

}  // namespace vd::testing
