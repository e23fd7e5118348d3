// The letter filter and the regular-expression wrapper behind it: a typed
// answer, and subjects up to a megabyte (GBK text with Chinese characters).
#include <benchmark/benchmark.h>

#include "drill/check_answer.h"
#include "drill/intake.h"
#include "regex/regex_wrapper.h"

namespace {

vd::Text mixed_text(std::size_t bytes) {
  vd::Text s;
  while (s.size() < bytes)
    s += "ab\xD6\xD0"
         "c\x81\x41 12\n";  // ab中c丂 12
  return s;
}

void BM_FilterTypedAnswer(benchmark::State& state) {
  const vd::Text typed = "pay \xD6\xD0 attention, to 123";
  for (auto _ : state) benchmark::DoNotOptimize(vd::filter_letters(typed, 0));
}
BENCHMARK(BM_FilterTypedAnswer);

void BM_FilterLetters(benchmark::State& state) {
  const vd::Text text = mixed_text(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(vd::filter_letters(text, 0));
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_FilterLetters)->Range(1 << 10, 1 << 20)->Unit(benchmark::kMillisecond);

void BM_Execute(benchmark::State& state, const char* pattern) {
  const vd::Text text = mixed_text(1 << 20);
  for (auto _ : state) {
    vd::RegexWrapper re;
    benchmark::DoNotOptimize(re.execute(pattern, text));
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
}
BENCHMARK_CAPTURE(BM_Execute, letters, "[a-zA-Z]")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Execute, lines, "^.*$")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Execute, groups, "(\\w)(\\d)|(c)")->Unit(benchmark::kMillisecond);

void BM_HintLine(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(vd::hint_line("accomodate", "accommodate", vd::kNormal));
}
BENCHMARK(BM_HintLine);

}  // namespace

BENCHMARK_MAIN();
