#pragma once
// The memory model behind the study plan: FSRS-6 (Free Spaced Repetition
// Scheduler). A word's memory is a stability (the days until the chance of
// recalling it falls to 90%) and a difficulty (1 = easy .. 10 = hard). Each
// review moves both according to the grade and the time since the previous
// review. The numbers match the ts-fsrs library (5.x) with short-term stability
// on and no fuzz, rounding included, so plans agree with other FSRS tools.
#include <array>
#include <cstdint>
#include <optional>

namespace vd::memory {

enum class Grade : int { Again = 1, Hard = 2, Good = 3, Easy = 4 };

struct MemoryState {
  double stability = 0;   // days until recall falls to 90%
  double difficulty = 0;  // 1 .. 10
};

// The 21 default weights FSRS-6 was fitted to (w[20] is the forgetting curve's decay).
inline constexpr std::array<double, 21> kDefaultWeights = {0.212,  1.2931, 2.3065, 8.2956, 6.4133, 0.8334, 3.0194,
                                                           0.001,  1.8722, 0.1666, 0.796,  1.4835, 0.0614, 0.2629,
                                                           1.6483, 0.6014, 1.8729, 0.5425, 0.0912, 0.0658, 0.1542};

struct Parameters {
  std::array<double, 21> w = kDefaultWeights;
  double retention = 0.9;    // requested retention: the chance of recall at which a word is due
  int max_interval = 36500;  // days
};

// The state after a word's first review.
MemoryState initial_state(Grade grade, const Parameters& p = {});

// The state after a review graded `grade`, `elapsed_days` learning days after the previous one
// (std::nullopt: the word's first review). Same-day reviews (elapsed 0) use short-term stability.
// A negative elapsed time (the clock went back) counts as the same day.
MemoryState next_state(const std::optional<MemoryState>& state, int64_t elapsed_days, Grade grade,
                       const Parameters& p = {});

// Days until the next review for a stability (rounded, at least 1, at most max_interval; no fuzz).
int64_t next_interval(double stability, const Parameters& p = {});

// The probability of recall `elapsed_days` after the last review.
double retrievability(double elapsed_days, double stability, const Parameters& p = {});

}  // namespace vd::memory
