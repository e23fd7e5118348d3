// The local voice and the double-click, measured on a real sound server (a
// PulseAudio server of the benchmark's own, its null sink recorded):
//
// - Synthesize/<word>: flite's time for each of the 34 built-in words
//   (aggregates over repetitions: median and max); SynthesizeAllWords: the
//   median and the worst word.
// - DoubleClickToSound/<case>: from the double-click to the first sound on
//   the sink (the iteration time, manual), and the share of the clip heard
//   (heard_share: loud time heard / loud time of the clip). cached_first is
//   the first double-click of a fresh run, each in a process of its own
//   started as the program starts (the player prepared, then a pause for the
//   window to come up); cached_later the following ones; service_down a word
//   not cached with the service refusing connections (the local voice, its
//   synthesis included: each iteration a word not said before).
//
// The sink's recording arrives in 10 ms pieces, so the times include up to
// about 20 ms of the recorder's own delay. Needs espeak-ng and lame (for the
// cached MP3) and pulseaudio (scripts/setup test).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QEventLoop>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "core/shared_state.h"
#include "core/ui.h"
#include "platform/files.h"
#include "platform/player.h"
#include "speech/local_voice.h"
#include "speech/pronunciation.h"
#include "store/vocab_store.h"
#include "support/fake_ui.h"
#include "support/local_http_server.h"
#include "support/sound_server.h"

namespace vd {
namespace {

using testing::FakeUi;
using testing::Heard;
using testing::SinkRecorder;
using testing::SoundServer;
using Clock = SinkRecorder::Clock;

constexpr const char* kChildFlag = "--first-play-child";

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

// ---- From the double-click to the sink.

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

// Listens to the sink after `click` (running the event loop meanwhile) and
// reports the case's figures.
struct Figures {
  std::vector<double> first_ms, share;
  void add(const Heard& heard, int expected_ms) {
    first_ms.push_back(heard.heard() ? heard.first_sound_ms : 10'000);
    share.push_back(expected_ms > 0 ? static_cast<double>(heard.sound_ms) / expected_ms : 0);
  }
  void report(benchmark::State& state) {
    std::sort(first_ms.begin(), first_ms.end());
    std::sort(share.begin(), share.end());
    if (first_ms.empty()) return;
    state.counters["median_ms"] = first_ms[first_ms.size() / 2];
    state.counters["worst_ms"] = first_ms.back();
    state.counters["heard_share_min"] = share.front();
    state.counters["heard_share_median"] = share[share.size() / 2];
  }
};

// Runs a real event loop for a few ms, as the program's does: queued events
// (the sound output's feeding among them) are handled back to back.
void run_event_loop(int ms) {
  QEventLoop loop;
  QTimer::singleShot(ms, &loop, &QEventLoop::quit);
  loop.exec();
}

Heard listen_after(Clock::time_point click) {
  return SoundServer::shared().recorder().listen(click, 6000, [] { run_event_loop(5); });
}

// A program's state for the pronunciation: a cache directory, a window
// without a display, the word on the prompt.
struct Program {
  QTemporaryDir dir;
  FakeUi ui;
  Program() {
    reset_shared_state();
    g_audio_dir.set(dir.path().toStdString() + "/");
    set_ui(&ui);
  }
  ~Program() { set_ui(nullptr); }
};

void BM_DoubleClickToSound_CachedFirst(benchmark::State& state) {
  Setup& s = setup();
  if (s.mp3.empty()) return state.SkipWithError("espeak-ng and lame make the MP3");
  Figures figures;
  for (auto _ : state) {
    QProcess child;
    child.start(QCoreApplication::applicationFilePath(),
                {kChildFlag, s.dir.path() + "/decline.mp3"});  // inherits PULSE_SERVER
    if (!child.waitForReadyRead(20'000)) return state.SkipWithError("the child did not click");
    const long long ticks = std::stoll(child.readLine().trimmed().toStdString());
    const Heard heard = listen_after(Clock::time_point(Clock::duration(ticks)));
    child.waitForFinished(10'000);
    figures.add(heard, s.mp3_loud_ms);
    state.SetIterationTime(std::max(heard.first_sound_ms, 0.0) / 1000);
  }
  figures.report(state);
}
BENCHMARK(BM_DoubleClickToSound_CachedFirst)->Iterations(10)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_DoubleClickToSound_CachedLater(benchmark::State& state) {
  Setup& s = setup();
  if (s.mp3.empty()) return state.SkipWithError("espeak-ng and lame make the MP3");
  Program program;
  files::write_atomic(pronunciation_path(g_audio_dir.get(), "decline"), s.mp3);
  g_current_word.set("decline");
  Player::instance().prepare();
  label_double_clicked();  // the run's first play
  listen_after(Clock::now());
  Figures figures;
  for (auto _ : state) {
    const auto click = Clock::now();
    label_double_clicked();
    const Heard heard = listen_after(click);
    figures.add(heard, s.mp3_loud_ms);
    state.SetIterationTime(std::max(heard.first_sound_ms, 0.0) / 1000);
  }
  figures.report(state);
}
BENCHMARK(BM_DoubleClickToSound_CachedLater)->Iterations(10)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_DoubleClickToSound_ServiceDown(benchmark::State& state) {
  Program program;
  std::string refusing;
  {
    testing::LocalHttpServer gone([](const std::string&) { return testing::LocalHttpServer::Reply{}; });
    refusing = gone.base();
  }
  setenv("VOCAB_DRILL_SPEECH_BASE", refusing.c_str(), 1);
  Player::instance().prepare();
  voice::prepare();
  const std::vector<std::string> words = builtin_words();
  size_t next = 0;
  Figures figures;
  for (auto _ : state) {
    const std::string word = words[next++ % words.size()];
    g_current_word.set(word);
    const auto click = Clock::now();
    label_double_clicked();
    const Heard heard = listen_after(click);
    const auto clip = voice::synthesize(word);
    figures.add(heard, clip ? loud_ms(*clip) : 0);
    state.SetIterationTime(std::max(heard.first_sound_ms, 0.0) / 1000);
    run_event_loop(50);
  }
  figures.report(state);
  unsetenv("VOCAB_DRILL_SPEECH_BASE");
}
BENCHMARK(BM_DoubleClickToSound_ServiceDown)->Iterations(12)->UseManualTime()->Unit(benchmark::kMillisecond);

// The child of CachedFirst: starts as the program does (the player prepared
// once the event loop runs, then a pause while the window would come up),
// prints the moment of its double-click on a cached word and plays it.
int first_play_child(const std::string& mp3) {
  Program program;
  files::write_atomic(pronunciation_path(g_audio_dir.get(), "decline"), files::read(mp3).value_or(""));
  g_current_word.set("decline");
  prepare_pronunciation();
  run_event_loop(800);
  const auto click = Clock::now();
  std::printf("%lld\n", static_cast<long long>(click.time_since_epoch().count()));
  std::fflush(stdout);
  label_double_clicked();
  run_event_loop(2500);
  return 0;
}

}  // namespace
}  // namespace vd

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  const bool child = argc == 3 && std::strcmp(argv[1], vd::kChildFlag) == 0;
  if (!child) {
    // Before anything uses sound, in this process and its children.
    vd::testing::SoundServer& server = vd::testing::SoundServer::shared();
    if (!server.running()) {
      std::fprintf(stderr, "no sound server: %s\n", server.error().c_str());
      return 1;
    }
    server.recorder().wait_ready();
  }
  QApplication app(argc, argv);
  if (child) return vd::first_play_child(argv[2]);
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
