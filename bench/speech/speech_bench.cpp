// The local voice and the double-click, measured on a real sound server (a
// PulseAudio server of the benchmark's own, its null sink recorded):
//
// - Synthesize/<word>: flite's time for each of the 34 built-in words
//   (aggregates over repetitions: median and max); SynthesizeAllWords: the
//   median and the worst word.
// - FirstPlayInTheProgram/<case>: the program itself (the built vocab-drill,
//   copied into a fresh directory and started on an X display: DISPLAY, or
//   an Xvfb with openbox of the benchmark's own), its window shown for 2 s,
//   then its prompt label double-clicked with xdotool as a learner does. The
//   iteration time (manual) is the first play of the run, from the double-
//   click to the first sound on the sink; first_* and later_* give the
//   median and worst of the run's first and second play, and the share of
//   the clip heard. cached: the word's pronunciation is in 音频; local_voice:
//   the service refuses connections and the local voice speaks; fetched: a
//   local service answers, the first play fetches, caches and plays, the
//   second plays the cache. Each iteration is a fresh run.
//
// The sink's recording arrives in 10 ms pieces, so the times include up to
// about 20 ms of the recorder's own delay. Needs espeak-ng and lame (for the
// cached MP3), pulseaudio, Xvfb, openbox and xdotool (scripts/setup test).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/files.h"
#include "platform/player.h"
#include "speech/local_voice.h"
#include "speech/pronunciation.h"
#include "store/vocab_store.h"
#include "support/local_http_server.h"
#include "support/real_program.h"
#include "support/sound_server.h"
#include "text/texts.h"

namespace vd {
namespace {

using testing::Heard;
using testing::SinkRecorder;
using testing::SoundServer;
using Clock = SinkRecorder::Clock;

// The names in the built-in vocabulary's text (none holds a quote).
std::vector<std::string> builtin_words() {
  const std::string_view text = builtin_vocabulary();
  const std::string_view key = "\"Name\":\"";
  std::vector<std::string> out;
  for (size_t at = text.find(key); at != std::string_view::npos; at = text.find(key, at)) {
    at += key.size();
    const size_t end = text.find('"', at);
    out.emplace_back(text.substr(at, end - at));
  }
  return out;
}

int loud_ms(const Clip& clip) {
  return testing::loud_ms(clip.samples.data(), clip.samples.size(), clip.sample_rate, clip.channels);
}

// ---- Synthesis.

void BM_Synthesize(benchmark::State& state, const std::string& word) {
  for (auto _ : state) benchmark::DoNotOptimize(voice::synthesize(word));
}

void BM_SynthesizeAllWords(benchmark::State& state) {
  std::vector<double> ms;
  for (auto _ : state) {
    ms.clear();
    voice::synthesize("");  // the voice loaded, as the program does at start-up
    for (const std::string& word : builtin_words()) {
      const auto start = Clock::now();
      benchmark::DoNotOptimize(voice::synthesize(word));
      ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    }
  }
  std::sort(ms.begin(), ms.end());
  state.counters["words"] = static_cast<double>(ms.size());
  state.counters["median_ms"] = ms[ms.size() / 2];
  state.counters["worst_ms"] = ms.back();
}
BENCHMARK(BM_SynthesizeAllWords)->Iterations(3)->Unit(benchmark::kMillisecond);

// ---- From the double-click to the sink, in the program itself.

struct Setup {
  QTemporaryDir dir;
  std::string mp3;  // "decline", as the service would send it
  int mp3_loud_ms = 0;
};

Setup& setup() {
  static Setup s;
  if (s.mp3.empty()) {
    const std::string base = s.dir.path().toStdString() + "/decline";
    const std::string cmd = "env -u PULSE_SERVER espeak-ng -w '" + base + ".wav' decline && lame --quiet '" + base +
                            ".wav' '" + base + ".mp3'";
    if (std::system(cmd.c_str()) == 0) s.mp3 = files::read(base + ".mp3").value_or("");
    if (const auto clip = decode_mp3(s.mp3)) s.mp3_loud_ms = loud_ms(*clip);
  }
  return s;
}

// The figures of a case: each play's time to the first sound, and the share
// of what it should have been heard for.
struct Figures {
  std::vector<double> first_ms, share;
  void add(const Heard& heard, int expected_ms) {
    first_ms.push_back(heard.heard() ? heard.first_sound_ms : 10'000);
    share.push_back(expected_ms > 0 ? std::min(1.0, static_cast<double>(heard.sound_ms) / expected_ms) : 0);
  }
  void report(benchmark::State& state, const std::string& prefix) {
    std::sort(first_ms.begin(), first_ms.end());
    std::sort(share.begin(), share.end());
    if (first_ms.empty()) return;
    state.counters[prefix + "median_ms"] = first_ms[first_ms.size() / 2];
    state.counters[prefix + "worst_ms"] = first_ms.back();
    state.counters[prefix + "heard_share_min"] = share.front();
  }
};

enum class Voice { Cached, Local, Fetched };

// One fresh run of the program: started in a new directory (the word's
// pronunciation cached, or the service refusing so that the local voice
// speaks), its window shown for 2 s, then two double-clicks on the prompt
// label, each heard on the sink. The recorder is started only just before
// the first double-click, and nothing of it is waited for: the server's
// output is left as the program alone leaves it.
struct RunResult {
  bool ok = false;
  Heard first, second;
  int expected_ms = 0;
  std::string error;
};

RunResult fresh_run(Voice voice) {
  RunResult r;
  Setup& s = setup();
  bench::RealProgram program(bench::program_binary(VD_PROGRAM));
  if (!program.ok()) {
    r.error = "cannot copy the program";
    return r;
  }
  const std::string audio = program.dir().toStdString() + "/" + kAudioDirName + "/";
  QProcessEnvironment env;
  // The service answering: "decline" for every word, from a server of our own.
  std::unique_ptr<testing::LocalHttpServer> service;
  if (voice == Voice::Cached) {
    // Every word of the built-in list says "decline": whichever is drawn first.
    files::make_dir(audio);
    for (const std::string& word : builtin_words()) files::write_atomic(pronunciation_path(audio, word), s.mp3);
    r.expected_ms = s.mp3_loud_ms;
  } else if (voice == Voice::Fetched) {
    service = std::make_unique<testing::LocalHttpServer>(
        [&s](const std::string&) { return testing::LocalHttpServer::Reply{.body = s.mp3}; });
    env.insert(QStringLiteral("VOCAB_DRILL_SPEECH_BASE"), QString::fromStdString(service->base()));
    r.expected_ms = s.mp3_loud_ms;
  } else {
    testing::LocalHttpServer gone([](const std::string&) { return testing::LocalHttpServer::Reply{}; });
    env.insert(QStringLiteral("VOCAB_DRILL_SPEECH_BASE"), QString::fromStdString(gone.base()));
  }
  program.start(env);
  const QString window = program.wait_window();
  if (window.isEmpty()) {
    r.error = "the window did not come up";
    return r;
  }
  bench::run_event_loop(2000);
  SinkRecorder recorder(SoundServer::shared().monitor(), 0);
  auto click = Clock::now();
  if (!bench::RealProgram::double_click_label(window)) {
    r.error = "xdotool failed";
    return r;
  }
  click = Clock::now();  // the second click has just gone out
  r.first = recorder.listen(click, 6000, [] { bench::run_event_loop(5); });
  bench::run_event_loop(300);
  click = Clock::now();
  bench::RealProgram::double_click_label(window);
  click = Clock::now();
  r.second = recorder.listen(click, 6000, [] { bench::run_event_loop(5); });
  r.ok = true;
  return r;
}

void BM_FirstPlayInTheProgram(benchmark::State& state, Voice voice) {
  if (voice != Voice::Local && setup().mp3.empty()) return state.SkipWithError("espeak-ng and lame make the MP3");
  if (!bench::Desktop::shared().ready()) return state.SkipWithError("no X display (Xvfb)");
  Figures first, second;
  for (auto _ : state) {
    const RunResult r = fresh_run(voice);
    if (!r.ok) return state.SkipWithError(r.error.c_str());
    // The local voice's clip is not known here: its share is measured
    // against the later play of the same word.
    const int expected = voice == Voice::Local ? r.second.sound_ms : r.expected_ms;
    first.add(r.first, expected);
    second.add(r.second, expected);
    state.SetIterationTime(std::max(r.first.first_sound_ms, 0.0) / 1000);
  }
  first.report(state, "first_");
  second.report(state, "later_");
}
BENCHMARK_CAPTURE(BM_FirstPlayInTheProgram, cached, Voice::Cached)
    ->Iterations(10)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_FirstPlayInTheProgram, local_voice, Voice::Local)
    ->Iterations(10)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_FirstPlayInTheProgram, fetched, Voice::Fetched)
    ->Iterations(10)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vd

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  // Before anything uses sound, in this process and the program's.
  vd::testing::SoundServer& server = vd::testing::SoundServer::shared();
  if (!server.running()) {
    std::fprintf(stderr, "no sound server: %s\n", server.error().c_str());
    return 1;
  }
  // The sink is recorded only around each play of the program's (see
  // fresh_run), so that nothing but the program keeps its output awake.
  server.stop_recorder();
  QApplication app(argc, argv);
  for (const std::string& word : vd::builtin_words()) {
    benchmark::RegisterBenchmark(("BM_Synthesize/" + word).c_str(), vd::BM_Synthesize, word)
        ->Iterations(1)
        ->Repetitions(9)
        ->ComputeStatistics("max", [](const std::vector<double>& v) { return *std::max_element(v.begin(), v.end()); })
        ->DisplayAggregatesOnly(true)
        ->Unit(benchmark::kMillisecond);
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
