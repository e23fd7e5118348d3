// The draw over generated vocabularies in which every word has been drawn
// (so the whole list is scored), beside a loop that scores the same numbers
// from a plain vector; and opening and saving a large vocabulary file.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "core/shared_state.h"
#include "core/ui.h"
#include "drill/next_word.h"
#include "store/vocab_store.h"
#include "support/fake_ui.h"

namespace {

constexpr int32_t kDraws = 500000;  // the draw counter of the generated files

std::vector<vd::WordCounters> generated_counters(int n) {
  std::mt19937 rng(static_cast<unsigned>(n));
  std::vector<vd::WordCounters> out(static_cast<std::size_t>(n));
  for (auto& c : out) {
    c.occurrences = 1 + static_cast<int32_t>(rng() % 6);
    c.guesses = static_cast<int32_t>(rng() % 40);
    c.last_time = static_cast<int32_t>(rng() % kDraws);
  }
  return out;
}

std::string vocab_text(const std::vector<vd::WordCounters>& words) {
  std::string t = "{\"Total_number_of_guesses\":" + vd::int_text(kDraws) + ",\"Vocabulary_database\":[";
  for (std::size_t i = 0; i < words.size(); ++i) {
    if (i) t += ',';
    t += "{\"Name\":\"word" + vd::int_text(static_cast<int64_t>(i)) +
         "\",\"Meaning\":\"\xB4\xCA\xBB\xE3;\xD7\xB0\xD6\xC3\xA3\xAC\xC9\xE8\xB1\xB8" +  // 词汇;装置，设备
         vd::int_text(static_cast<int64_t>(i % 97)) + "\",\"Occurrences\":" + vd::int_text(words[i].occurrences) +
         ",\"Number_of_guesses\":" + vd::int_text(words[i].guesses) +
         ",\"last_time\":" + vd::int_text(words[i].last_time) + "}";
  }
  return t + "]}";
}

// A program directory holding a generated vocabulary of n words, opened.
class Program {
 public:
  explicit Program(int n) {
    char tmpl[] = "/tmp/vd-bench-XXXXXX";
    dir_ = mkdtemp(tmpl);
    vd::set_data_dir(dir_);
    vd::set_ui(&ui_);
    text_ = vocab_text(generated_counters(n));
    std::ofstream(vd::vocab_file_path(), std::ios::binary) << text_;
    vd::vocab_close();
    vd::vocab_access();
  }
  ~Program() {
    vd::vocab_close();
    vd::set_ui(nullptr);
    std::filesystem::remove_all(dir_);
  }
  std::size_t file_size() const { return text_.size(); }

 private:
  std::string dir_;
  std::string text_;
  vd::testing::FakeUi ui_;
};

void BM_Draw(benchmark::State& state) {
  Program program(static_cast<int>(state.range(0)));
  vd::pick_next_word();  // the first draw reads the counters from the document
  for (auto _ : state) vd::pick_next_word();
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_Draw)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);

// The same scoring over the same numbers in a plain vector: the cost of
// reading three counters per word and nothing else.
void BM_Baseline(benchmark::State& state) {
  const std::vector<vd::WordCounters> words = generated_counters(static_cast<int>(state.range(0)));
  const int32_t draw = kDraws + 1;
  for (auto _ : state) {
    int32_t chosen = 0, best = 0;
    for (std::size_t i = 0; i < words.size(); ++i) {
      const vd::WordCounters& w = words[i];
      if (w.occurrences == 0) {
        chosen = static_cast<int32_t>(i);
        break;
      }
      int32_t a = static_cast<int32_t>(w.occurrences * 1.5);
      int32_t b = static_cast<int32_t>(static_cast<double>(w.guesses) / a);
      int32_t s = static_cast<int32_t>((static_cast<double>(draw) - w.last_time) * b);
      if (s > best) {
        best = s;
        chosen = static_cast<int32_t>(i);
      }
    }
    benchmark::DoNotOptimize(chosen);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_Baseline)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);

// Opening, and the heap the open vocabulary holds (heap_mb; per_file_byte:
// that against the file's size).
void BM_Open(benchmark::State& state) {
  Program program(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    vd::vocab_close();
    vd::vocab_access();
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(program.file_size()));
  vd::vocab_close();
  const std::size_t before = mallinfo2().uordblks + mallinfo2().hblkhd;
  vd::vocab_access();
  const std::size_t after = mallinfo2().uordblks + mallinfo2().hblkhd;
  const double held = static_cast<double>(after) - static_cast<double>(before);
  state.counters["heap_mb"] = held / (1024 * 1024);
  state.counters["per_file_byte"] = held / static_cast<double>(program.file_size());
}
BENCHMARK(BM_Open)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Save(benchmark::State& state) {
  Program program(static_cast<int>(state.range(0)));
  for (auto _ : state) vd::vocab_access({.save_file = true});
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(program.file_size()));
}
BENCHMARK(BM_Save)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime();  // it waits for the disk

}  // namespace

BENCHMARK_MAIN();
