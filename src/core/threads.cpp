#include "core/threads.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace vd {
namespace {
std::mutex g_threads_mutex;
std::condition_variable g_threads_cv;
int g_threads_running = 0;
}  // namespace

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
