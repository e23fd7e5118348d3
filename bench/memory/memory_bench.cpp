// The memory model's costs: a study plan recomputes every word's state from its
// history, so a review's update and a grade must stay far below a microsecond.
#include <optional>

#include <benchmark/benchmark.h>

#include "memory/days.h"
#include "memory/fsrs.h"
#include "memory/grade.h"

namespace {

using namespace vd::memory;

// One word's history of 100 reviews with mixed grades and gaps.
void BM_ReplayHistory(benchmark::State& state) {
  constexpr Grade grades[] = {Grade::Good, Grade::Good, Grade::Hard, Grade::Again, Grade::Easy, Grade::Good};
  for (auto _ : state) {
    std::optional<MemoryState> memory;
    for (int i = 0; i < 100; ++i) {
      const int64_t gap = memory ? next_interval(memory->stability) * (i % 3) / 2 : 0;
      memory = next_state(memory, gap, grades[i % 6]);
    }
    benchmark::DoNotOptimize(memory);
  }
  state.SetItemsProcessed(state.iterations() * 100);
}
BENCHMARK(BM_ReplayHistory);

void BM_Retrievability(benchmark::State& state) {
  double t = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(retrievability(t, 12.5));
    t += 0.5;
    if (t > 1000) t = 0;
  }
}
BENCHMARK(BM_Retrievability);

void BM_GradeFromFirstAnswer(benchmark::State& state) {
  for (auto _ : state) {
    benchmark::DoNotOptimize(grade_from_first_answer("responsibiltiy", "responsibility", 2));
    benchmark::DoNotOptimize(grade_from_first_answer("responsability", "responsibility", 3));
  }
}
BENCHMARK(BM_GradeFromFirstAnswer);

void BM_LearningDayLocal(benchmark::State& state) {
  int64_t t = 1'797'000'000;
  for (auto _ : state) {
    benchmark::DoNotOptimize(learning_day_local(t));
    t += 3607;
  }
}
BENCHMARK(BM_LearningDayLocal);

}  // namespace
BENCHMARK_MAIN();
