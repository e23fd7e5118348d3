// Importing word lists: reading a 20,000-word CSV (about 1 MB), reading,
// merging and saving it into the built-in list and into a 100,000-word
// vocabulary, the extra memory an import takes (peak resident memory over
// the file's size), and the draw right after a 20,000-word import.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "core/shared_state.h"
#include "core/ui.h"
#include "drill/next_word.h"
#include "store/vocab_store.h"
#include "store/word_store.h"
#include "support/fake_ui.h"
#include "wordbook/wordbook.h"

namespace {

using namespace vd::wordbook;

// n words "word<i>" (or "term<i>") with a Chinese meaning, as a CSV with a header.
std::string csv_text(int n, const char* stem = "word") {
  std::string t = "word,meaning\n";
  for (int i = 0; i < n; ++i) {
    t += stem + std::to_string(i) + ",\"n. 词汇，单词；装置，设备 " + std::to_string(i % 97) + "\"\n";
  }
  return t;
}

// A vocabulary of n drilled words (every one drawn before).
std::string vocabulary_text(int n) {
  std::string t = "{\"Total_number_of_guesses\":500000,\"Vocabulary_database\":[";
  for (int i = 0; i < n; ++i) {
    if (i) t += ',';
    t += "{\"Name\":\"term" + std::to_string(i) +
         "\",\"Meaning\":\"\xB4\xCA\xBB\xE3\",\"Occurrences\":2,\"Number_of_guesses\":3,\"last_time\":" +
         std::to_string(i) + "}";
  }
  return t + "]}";
}

class Program {
 public:
  Program() {
    char tmpl[] = "/tmp/vd-wordbook-bench-XXXXXX";
    dir_ = mkdtemp(tmpl);
    vd::set_data_dir(dir_);
    vd::set_ui(&ui_);
  }
  ~Program() {
    vd::vocab_close();
    vd::set_ui(nullptr);
    std::filesystem::remove_all(dir_);
  }
  std::string put(const std::string& name, const std::string& bytes) {
    std::ofstream(dir_ + "/" + name, std::ios::binary) << bytes;
    return dir_ + "/" + name;
  }
  // A vocabulary file (the built-in list when empty), opened; no backups left over.
  void reset(const std::string& vocabulary) {
    vd::vocab_close();
    std::filesystem::remove_all(dir_ + "/备份");
    std::filesystem::remove(vd::vocab_file_path());
    if (!vocabulary.empty()) put(vd::kVocabularyFileName, vocabulary);
    vd::vocab_access();
  }

 private:
  std::string dir_;
  vd::testing::FakeUi ui_;
};

long status_kb(const char* field) {
  std::ifstream in("/proc/self/status");
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind(field, 0) == 0) return std::stol(line.substr(std::string(field).size()));
  }
  return 0;
}

void BM_ReadCsv(benchmark::State& state) {
  const std::string bytes = csv_text(20000);
  for (auto _ : state) benchmark::DoNotOptimize(read_bytes(bytes, "list.csv"));
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(bytes.size()));
  state.counters["file_MB"] = static_cast<double>(bytes.size()) / (1 << 20);
}
BENCHMARK(BM_ReadCsv)->Unit(benchmark::kMillisecond);

// Read, plan, back up, merge and save: the whole import of the command line.
void import_into(benchmark::State& state, const std::string& vocabulary) {
  Program program;
  const std::string list = program.put("list.csv", csv_text(20000));
  for (auto _ : state) {
    state.PauseTiming();
    program.reset(vocabulary);
    state.ResumeTiming();
    const ImportResult r = apply_import(plan_import({list}), false);
    if (!r.ok || r.added != 20000) state.SkipWithError("the import failed");
  }
}

void BM_ImportIntoBuiltin(benchmark::State& state) { import_into(state, ""); }
BENCHMARK(BM_ImportIntoBuiltin)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ImportInto100k(benchmark::State& state) { import_into(state, vocabulary_text(100000)); }
BENCHMARK(BM_ImportInto100k)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

// The peak resident memory that reading, merging and saving the file adds,
// over the file's size. The peak is reset just before the import.
void BM_ImportPeakMemory(benchmark::State& state) {
  Program program;
  const std::string bytes = csv_text(20000);
  const std::string list = program.put("list.csv", bytes);
  double ratio = 0, kept = 0;
  for (auto _ : state) {
    state.PauseTiming();
    program.reset("");
    malloc_trim(0);                                 // freed memory goes back, so that the import's own pages count
    std::ofstream("/proc/self/clear_refs") << "5";  // the peak starts again from the present
    const long before = status_kb("VmRSS:");
    state.ResumeTiming();
    const ImportResult r = apply_import(plan_import({list}), false);
    benchmark::DoNotOptimize(r);
    state.PauseTiming();
    ratio = static_cast<double>(status_kb("VmHWM:") - before) * 1024 / static_cast<double>(bytes.size());
    malloc_trim(0);
    kept = static_cast<double>(status_kb("VmRSS:") - before) * 1024 / static_cast<double>(bytes.size());
    state.ResumeTiming();
  }
  // The peak, and what stays: the vocabulary's own growth by 20,000 words.
  state.counters["peak_per_file_byte"] = ratio;
  state.counters["kept_per_file_byte"] = kept;
}
BENCHMARK(BM_ImportPeakMemory)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// Draws after a 20,000-word import into the built-in list: each takes the
// next new word, scanning the list up to it.
void BM_DrawAfterImport(benchmark::State& state) {
  Program program;
  program.reset("");
  const std::string list = program.put("list.csv", csv_text(20000));
  if (!apply_import(plan_import({list}), false).ok) state.SkipWithError("the import failed");
  for (auto _ : state) vd::pick_next_word();
}
BENCHMARK(BM_DrawAfterImport)->Unit(benchmark::kMicrosecond)->Iterations(20000);

// The same when every word of the 20,034 has been drawn: the whole list is scored.
void BM_DrawAfterImportAllDrawn(benchmark::State& state) {
  Program program;
  program.reset("");
  const std::string list = program.put("list.csv", csv_text(20000));
  if (!apply_import(plan_import({list}), false).ok) state.SkipWithError("the import failed");
  for (int i = 0; i < 20034; ++i) vd::pick_next_word();
  for (auto _ : state) vd::pick_next_word();
}
BENCHMARK(BM_DrawAfterImportAllDrawn)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
