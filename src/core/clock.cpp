#include "core/clock.h"

#include <atomic>
#include <chrono>
#include <ctime>
#include <thread>

namespace vd {
namespace {

std::atomic<Clock*> g_clock{nullptr};
SystemClock g_system_clock;

std::tm local_now() {
  std::time_t t = std::time(nullptr);
  std::tm tm{};
  localtime_r(&t, &tm);
  return tm;
}

}  // namespace

long long Clock::utc_seconds() { return static_cast<long long>(std::time(nullptr)); }

int SystemClock::local_second() { return local_now().tm_sec % 60; }
int SystemClock::local_minute() { return local_now().tm_min; }
void SystemClock::sleep_ms(long long ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }
bool SystemClock::wait_ms(CancelToken& token, long long ms) { return token.wait_for_ms(ms); }

Clock& clock() {
  Clock* c = g_clock.load();
  return c ? *c : g_system_clock;
}
void set_clock(Clock* c) { g_clock = c; }

}  // namespace vd
