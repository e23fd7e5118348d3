// The program's one pseudo-random generator, safe to seed and draw from on any
// thread. It is seeded from the clock at start-up and at every Enter.
#pragma once

#include <cstdint>

namespace vd {

// trunc(second * 114514.0 + minute * 1919810.0)
int32_t seed_for(int second, int minute);
// Reads the second, then the minute, each from its own clock reading, and
// seeds the generator with seed_for(s, m).
void seed_from_clock();
void rng_seed(int32_t seed);
// A uniform whole number in [lo, hi], both included.
int32_t rng_draw(int32_t lo, int32_t hi);

}  // namespace vd
