// The whole start of the program itself, as a learner meets it: the built
// vocab-drill copied into a fresh directory with a vocabulary of n words
// (34: the built-in list; 20,000; 100,000, about 11 MB), started on an X
// display (DISPLAY, or an Xvfb with openbox of the benchmark's own), until
// the first word is on the prompt label (the program says so when
// VOCAB_DRILL_REPORT_START names its standard output).
//
// The iteration time (manual) is from the process's start to that moment;
// median_ms and worst_ms over the runs; rss_mb the program's resident memory
// then; file_mb the vocabulary file's size. The memory the vocabulary adds is
// the difference between a run's rss_mb and that of the built-in list.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <algorithm>
#include <fstream>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "support/real_program.h"

namespace {

// A vocabulary as the program writes it (compact, GBK): every word drawn
// before, with counters spread as a long use leaves them.
std::string vocab_text(int n) {
  if (n <= 34) return {};  // the program makes its built-in list
  std::mt19937 rng(static_cast<unsigned>(n));
  std::string t = "{\"Total_number_of_guesses\":500000,\"Vocabulary_database\":[";
  for (int i = 0; i < n; ++i) {
    if (i) t += ',';
    t += "{\"Name\":\"word" + std::to_string(i) +
         "\",\"Meaning\":\"n. \xB4\xCA\xBB\xE3\xA3\xBB\xD7\xB0\xD6\xC3\xA3\xAC\xC9\xE8\xB1\xB8 " +  // 词汇；装置，设备
         std::to_string(i % 97) + "\",\"Occurrences\":" + std::to_string(1 + rng() % 6) +
         ",\"Number_of_guesses\":" + std::to_string(rng() % 40) + ",\"last_time\":" + std::to_string(rng() % 500000) +
         "}";
  }
  return t + "]}";
}

const std::string& vocab_of(int n) {
  static std::map<int, std::string> texts;
  auto it = texts.find(n);
  if (it == texts.end()) it = texts.emplace(n, vocab_text(n)).first;
  return it->second;
}

void BM_StartToFirstWord(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  if (!vd::bench::Desktop::shared().ready()) return state.SkipWithError("no X display (Xvfb)");
  const std::string& text = vocab_of(n);
  std::vector<double> ms, rss_mb;
  for (auto _ : state) {
    vd::bench::RealProgram program(vd::bench::program_binary(VD_PROGRAM));
    if (!program.ok()) return state.SkipWithError("cannot copy the program");
    if (!text.empty()) {
      std::ofstream(program.dir().toStdString() + "/\xE8\xAF\x8D\xE5\xBA\x93.json", std::ios::binary) << text;  // 词库
    }
    QProcessEnvironment env;
    env.insert(QStringLiteral("VOCAB_DRILL_REPORT_START"), QStringLiteral("1"));
    QElapsedTimer t;
    t.start();
    program.start(env);
    QString line;
    while (t.elapsed() < 20'000 && !line.startsWith(QStringLiteral("first-word"))) {
      if (program.process().canReadLine() || program.process().waitForReadyRead(20)) {
        while (program.process().canReadLine()) {
          line = QString::fromUtf8(program.process().readLine()).trimmed();
          if (line.startsWith(QStringLiteral("first-word"))) break;
        }
      }
    }
    const double elapsed = static_cast<double>(t.nsecsElapsed()) / 1e6;
    if (!line.startsWith(QStringLiteral("first-word"))) return state.SkipWithError("no first word within 20 s");
    ms.push_back(elapsed);
    rss_mb.push_back(line.section(QLatin1Char(' '), 1, 1).toDouble() / 1024);
    state.SetIterationTime(elapsed / 1000);
    program.stop();
  }
  std::sort(ms.begin(), ms.end());
  std::sort(rss_mb.begin(), rss_mb.end());
  state.counters["median_ms"] = ms[ms.size() / 2];
  state.counters["worst_ms"] = ms.back();
  state.counters["rss_mb"] = rss_mb[rss_mb.size() / 2];
  state.counters["file_mb"] = static_cast<double>(text.size()) / (1024 * 1024);
}
BENCHMARK(BM_StartToFirstWord)
    ->Arg(34)
    ->Arg(20000)
    ->Arg(100000)
    ->Iterations(5)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
