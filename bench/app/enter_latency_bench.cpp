// Enter-to-hint latency on the real main window (offscreen): from the Enter
// key event in the answer box to the hint line standing in the result box.
// The intake's 10 ms event dispatch is part of it; the rest should be far
// below a frame. Reports the median and the 99th percentile over 1,000
// answers per run.
#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <vector>

#include "app/main_window.h"
#include "core/shared_state.h"
#include "core/threads.h"
#include "drill/intake.h"
#include "drill/next_word.h"
#include "store/vocab_store.h"

namespace vd {
namespace {

void BM_EnterToHint(benchmark::State& state) {
  QTemporaryDir dir;
  set_data_dir(dir.path().toStdString());
  reset_shared_state();
  vocab_close();
  WindowHandlers h;
  h.answer_key_down = [](int key, int mods) { answer_key_down(key, mods); };
  MainWindow window(h);
  WindowOps ops(&window);
  set_ui(&ops);
  window.show();
  vocab_access({});
  pick_next_word();  // decline
  window.difficulty->setCurrentIndex(state.range(0));

  std::vector<double> ms;
  for (auto _ : state) {
    ms.clear();
    for (int i = 0; i < 1000; ++i) {
      window.result_box->clear();
      QTest::keyClicks(window.answer_box, QStringLiteral("delicne"));  // wrong: stays in the search
      QElapsedTimer t;
      t.start();
      QTest::keyClick(window.answer_box, Qt::Key_Return);
      while (window.result_box->document()->blockCount() < 3) QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
      ms.push_back(t.nsecsElapsed() / 1e6);
    }
  }
  wait_threads_idle(10000);
  std::sort(ms.begin(), ms.end());
  state.counters["median_ms"] = ms[ms.size() / 2];
  state.counters["p99_ms"] = ms[ms.size() * 99 / 100];
  state.counters["max_ms"] = ms.back();
  set_ui(nullptr);
  vocab_close();
}
BENCHMARK(BM_EnterToHint)->Arg(0)->Arg(2)->Arg(3)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vd
