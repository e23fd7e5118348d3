#include "core/random.h"

#include <mutex>
#include <random>

#include "core/clock.h"

namespace vd {
namespace {
std::mutex g_rng_mutex;
std::mt19937 g_rng;
}  // namespace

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

}  // namespace vd
