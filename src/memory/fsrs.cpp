#include "memory/fsrs.h"

#include <algorithm>
#include <cmath>

namespace vd::memory {
namespace {

// Stability never leaves these bounds (days).
constexpr double kMinStability = 0.001;
constexpr double kMaxStability = 36500;

double clamp(double value, double low, double high) { return std::min(std::max(value, low), high); }

// Rounds half-way cases up (towards +infinity), as JavaScript's Math.round does:
// std::round would take -2.5 to -3 where the reference library gets -2.
double round_half_up(double x) {
  const double whole = std::floor(x);
  return x - whole >= 0.5 ? whole + 1 : whole;
}

// Every intermediate result is rounded to 8 decimals, so that long review
// histories give the same numbers here and in other FSRS tools.
double round8(double x) { return round_half_up(x * 1e8) / 1e8; }

double grade_value(Grade g) { return static_cast<int>(g); }

// The forgetting curve R(t) = (1 + factor * t / S) ^ decay. The decay is -w[20];
// the factor makes R(S) = 0.9 for every decay: 0.9^(1/decay) - 1.
struct Curve {
  double decay;
  double factor;
};
Curve curve(const Parameters& p) {
  const double decay = -p.w[20];
  return {decay, round8(std::exp(std::pow(decay, -1) * std::log(0.9)) - 1)};
}

// The difficulty after a first review: w[4] for Again, lower for better grades.
double initial_difficulty(const Parameters& p, Grade g) {
  return round8(p.w[4] - std::exp((grade_value(g) - 1) * p.w[5]) + 1);
}

// Good leaves the difficulty alone, Again and Hard raise it, Easy lowers it; the
// step shrinks as the difficulty nears 10 (linear damping). Then it is pulled a
// little (w[7]) towards the difficulty of a first Easy, so it does not get stuck.
double next_difficulty(const Parameters& p, double d, Grade g) {
  const double delta = -p.w[6] * (grade_value(g) - 3);
  const double damped = d + round8(delta * (10 - d) / 9);
  const double reverted = round8(p.w[7] * initial_difficulty(p, Grade::Easy) + (1 - p.w[7]) * damped);
  return clamp(reverted, 1, 10);
}

// A successful review multiplies the stability: more for easy words (11 - D), less
// for stable ones (S^-w[9]), more the more it had been forgotten (e^(w[10](1-R)) - 1);
// Hard takes w[15] of the gain, Easy w[16] times it.
double recall_stability(const Parameters& p, double d, double s, double r, Grade g) {
  const double hard_penalty = g == Grade::Hard ? p.w[15] : 1;
  const double easy_bonus = g == Grade::Easy ? p.w[16] : 1;
  const double gain = std::exp(p.w[8]) * (11 - d) * std::pow(s, -p.w[9]) * (std::exp((1 - r) * p.w[10]) - 1) *
                      hard_penalty * easy_bonus;
  return round8(clamp(s * (1 + gain), kMinStability, kMaxStability));
}

// A lapse starts the stability afresh: w[11] scaled down for hard words, up for
// words that were stable, and up when the lapse came late (low R).
double forget_stability(const Parameters& p, double d, double s, double r) {
  const double fresh = p.w[11] * std::pow(d, -p.w[12]) * (std::pow(s + 1, p.w[13]) - 1) * std::exp((1 - r) * p.w[14]);
  return round8(clamp(fresh, kMinStability, kMaxStability));
}

// A second review on the same day: e^(w[17](G - 3 + w[18])), damped for stable
// words (S^-w[19]). A passing grade never lowers the stability.
double short_term_stability(const Parameters& p, double s, Grade g) {
  const double factor = std::pow(s, -p.w[19]) * std::exp(p.w[17] * (grade_value(g) - 3 + p.w[18]));
  const double kept = g >= Grade::Hard ? std::max(factor, 1.0) : factor;
  return round8(clamp(s * kept, kMinStability, kMaxStability));
}

}  // namespace

MemoryState initial_state(Grade grade, const Parameters& p) {
  // The first stability is the weight of the grade; the difficulty falls with better grades.
  return {std::max(p.w[static_cast<int>(grade) - 1], 0.1), clamp(initial_difficulty(p, grade), 1, 10)};
}

MemoryState next_state(const std::optional<MemoryState>& state, int64_t elapsed_days, Grade grade,
                       const Parameters& p) {
  // A state of zeros is a word never reviewed, as in other FSRS tools.
  if (!state || (state->stability == 0 && state->difficulty == 0)) return initial_state(grade, p);
  // A state below the bounds (a damaged history) is raised to them rather than refused.
  const double s = std::max(kMinStability, state->stability);
  const double d = std::max(1.0, state->difficulty);
  const double t = static_cast<double>(std::max<int64_t>(elapsed_days, 0));
  const double r = retrievability(t, s, p);

  double stability;
  if (t == 0) {
    stability = short_term_stability(p, s, grade);
  } else if (grade == Grade::Again) {
    // A lapse leaves the word at most S / e^(w[17] w[18]), so that a same-day
    // Good afterwards cannot lift it above where it was before the lapse.
    const double lapse_cap = round8(s / std::exp(p.w[17] * p.w[18]));
    stability = std::min(std::max(lapse_cap, kMinStability), forget_stability(p, d, s, r));
  } else {
    stability = recall_stability(p, d, s, r, grade);
  }
  return {stability, next_difficulty(p, d, grade)};
}

int64_t next_interval(double stability, const Parameters& p) {
  // The days after which the forgetting curve reaches the requested retention:
  // S * (retention^(1/decay) - 1) / factor, which is S itself at 90%.
  const Curve c = curve(p);
  const double modifier = round8((std::pow(p.retention, 1 / c.decay) - 1) / c.factor);
  // std::max puts NaN to 1, and the clamp keeps the conversion in range.
  const double days = std::min(std::max(1.0, round_half_up(stability * modifier)), double(p.max_interval));
  return static_cast<int64_t>(days);
}

double retrievability(double elapsed_days, double stability, const Parameters& p) {
  const Curve c = curve(p);
  return round8(std::pow(1 + c.factor * elapsed_days / stability, c.decay));
}

}  // namespace vd::memory
