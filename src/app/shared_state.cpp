#include "app/shared_state.h"

#include <chrono>
#include <condition_variable>
#include <ctime>
#include <random>
#include <thread>

#include "app/clock.h"
#include "app/random.h"
#include "app/threads.h"
#include "app/ui.h"

namespace vd {

Shared<Text> g_current_word;
Shared<Text> g_current_meaning;
std::atomic<int32_t> g_current_index{0};
Shared<std::string> g_audio_dir;
Shared<std::shared_ptr<RestHandle>> g_rest_thread;
AnswerSlot g_answer_slot;
std::atomic<int32_t> g_attempts{0};
std::atomic<int32_t> g_nonstop_count{0};

namespace {
Shared<std::string> g_data_dir{std::string(".")};
std::atomic<MainWindowOps*> g_ui{nullptr};
std::atomic<Clock*> g_clock{nullptr};
SystemClock g_system_clock;

std::mutex g_rng_mutex;
std::mt19937 g_rng;

std::mutex g_threads_mutex;
std::condition_variable g_threads_cv;
int g_threads_running = 0;

std::tm local_now() {
  std::time_t t = std::time(nullptr);
  std::tm tm{};
  localtime_r(&t, &tm);
  return tm;
}
}  // namespace

std::string data_dir() { return g_data_dir.get(); }
void set_data_dir(const std::string& dir) { g_data_dir.set(dir); }

void reset_shared_state() {
  g_current_word.set({});
  g_current_meaning.set({});
  g_current_index = 0;
  g_audio_dir.set({});
  g_rest_thread.set(nullptr);
  g_answer_slot.put({});
  g_attempts = 0;
  g_nonstop_count = 0;
}

MainWindowOps& ui() { return *g_ui.load(); }
void set_ui(MainWindowOps* ops) { g_ui = ops; }

int SystemClock::local_second() { return local_now().tm_sec % 60; }
int SystemClock::local_minute() { return local_now().tm_min; }
void SystemClock::sleep_ms(long long ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }
bool SystemClock::wait_ms(CancelToken& token, long long ms) { return token.wait_for_ms(ms); }

Clock& clock() {
  Clock* c = g_clock.load();
  return c ? *c : g_system_clock;
}
void set_clock(Clock* c) { g_clock = c; }

int32_t seed_for(int second, int minute) {
  return static_cast<int32_t>(second * 114514.0 + minute * 1919810.0);  // both factors small: no overflow
}

void seed_from_clock() {
  int s = clock().local_second();
  int m = clock().local_minute();
  rng_seed(seed_for(s, m));
}

void rng_seed(int32_t seed) {
  std::lock_guard lock(g_rng_mutex);
  g_rng.seed(static_cast<std::mt19937::result_type>(seed));
}

int32_t rng_draw(int32_t lo, int32_t hi) {
  std::lock_guard lock(g_rng_mutex);
  return std::uniform_int_distribution<int32_t>(lo, hi)(g_rng);
}

void start_thread(std::function<void()> body) {
  {
    std::lock_guard lock(g_threads_mutex);
    ++g_threads_running;
  }
  std::thread([body = std::move(body)] {
    body();
    std::lock_guard lock(g_threads_mutex);
    --g_threads_running;
    g_threads_cv.notify_all();
  }).detach();
}

int running_threads() {
  std::lock_guard lock(g_threads_mutex);
  return g_threads_running;
}

bool wait_threads_idle(long long timeout_ms) {
  std::unique_lock lock(g_threads_mutex);
  return g_threads_cv.wait_for(lock, std::chrono::milliseconds(timeout_ms), [] { return g_threads_running == 0; });
}

}  // namespace vd
