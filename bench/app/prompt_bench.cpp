// A new prompt on the real label (offscreen): its text set and the label
// painted, the meaning fitted anew each time. Meanings of 2 characters (the
// built-in words, drawn by the label as they always were), 36 and 200 (word
// books) and 5,000 (a broken file's worst), each made of senses of about six
// characters.
#include <QApplication>
#include <benchmark/benchmark.h>

#include "app/main_window.h"

namespace vd {
namespace {

QString meaning_of(int length, QChar first) {
  QString m;
  while (m.size() < length) m += QString(first) + QStringLiteral("弃遗弃抛；");
  return m.left(length);
}

void BM_NewPrompt(benchmark::State& state) {
  MainWindow window{WindowHandlers{}};
  window.show();
  QApplication::processEvents();
  const int length = static_cast<int>(state.range(0));
  // Two prompts in turn, so that each paint fits a text it has not seen.
  const QString prompts[] = {meaning_of(length, u'放') + QStringLiteral("\n字母数：7"),
                             meaning_of(length, u'抛') + QStringLiteral("\n字母数：8")};
  int i = 0;
  for (auto _ : state) {
    window.prompt->set_prompt(prompts[i ^= 1]);
    window.prompt->repaint();
  }
  state.counters["shortened"] = window.prompt->fit().shortened;
}
BENCHMARK(BM_NewPrompt)->Arg(2)->Arg(36)->Arg(200)->Arg(5000)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace vd
