// The clock and the sleeps the drill uses, behind an interface so that tests
// can set the time and shorten the waits. The product's delays are the real
// ones; only a test clock scales them.
#pragma once

#include "core/cancel.h"

namespace vd {

struct LocalTime {
  int minute = 0;  // 0..59
  int second = 0;  // 0..59
};

class Clock {
 public:
  virtual ~Clock() = default;
  virtual int local_second() = 0;
  virtual int local_minute() = 0;
  // Seconds since 1970 (UTC): when a word was drawn and finished.
  virtual long long utc_seconds();
  virtual void sleep_ms(long long ms) = 0;
  // Waits ms milliseconds unless `token` fires first; false when it fired.
  virtual bool wait_ms(CancelToken& token, long long ms) = 0;
};

class SystemClock : public Clock {
 public:
  int local_second() override;
  int local_minute() override;
  void sleep_ms(long long ms) override;
  bool wait_ms(CancelToken& token, long long ms) override;
};

Clock& clock();
void set_clock(Clock* c);  // nullptr restores the system clock

}  // namespace vd
