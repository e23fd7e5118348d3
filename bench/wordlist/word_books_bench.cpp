// A 20,000-word import as the learner sees it (offscreen): from start_import
// to the preview on the screen (reading and planning on a worker, then the
// window), from 导入 to the word list showing every new word, and the
// preview of a 100,000-word plan alone (its tables make rows only when they
// are looked at); the word-list window's opening over 34, 20,000 and 100,000
// words.
#include <QApplication>
#include <QElapsedTimer>
#include <QListView>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <benchmark/benchmark.h>
#include <fstream>
#include <memory>
#include <string>

#include "core/shared_state.h"
#include "core/threads.h"
#include "core/ui.h"
#include "store/vocab_store.h"
#include "store/word_store.h"
#include "support/fake_ui.h"
#include "wordbook/wordbook.h"
#include "wordlist/import_preview.h"
#include "wordlist/word_books.h"
#include "wordlist/wordlist_window.h"

namespace vd {
namespace {

std::string csv_text(int n) {
  std::string t = "word,meaning\n";
  for (int i = 0; i < n; ++i)
    t += "word" + std::to_string(i) + ",\"n. 词汇，单词；装置 " + std::to_string(i % 97) + "\"\n";
  return t;
}

template <class P>
void wait_for(P pred) {
  while (!pred()) QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
}

void BM_ImportThroughTheWindow(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  testing::FakeUi fake;
  set_ui(&fake);
  double to_preview = 0, to_list = 0;
  for (auto _ : state) {
    state.PauseTiming();
    QTemporaryDir dir;
    set_data_dir(dir.path().toStdString());
    vocab_close();
    vocab_access({});
    const std::string path = dir.filePath(QStringLiteral("list.csv")).toStdString();
    std::ofstream(path, std::ios::binary) << csv_text(n);
    auto window = std::make_unique<WordListWindow>();
    window->show();
    auto* list = window->findChild<QListView*>(QStringLiteral(u"列表框_单词列表"));
    state.ResumeTiming();

    QElapsedTimer t;
    t.start();
    start_import({path}, window.get());
    wait_for([] { return open_preview() && open_preview()->isVisible(); });
    QCoreApplication::processEvents();  // painted
    to_preview += t.nsecsElapsed() / 1e6;

    t.restart();
    QTest::mouseClick(open_preview()->findChild<QPushButton*>(QStringLiteral(u"按钮_导入")), Qt::LeftButton);
    wait_for([&] { return list->model()->rowCount() == 34 + n; });
    to_list += t.nsecsElapsed() / 1e6;

    state.PauseTiming();
    wait_threads_idle(10000);
    window.reset();
    vocab_close();
    state.ResumeTiming();
  }
  state.counters["to_preview_ms"] = to_preview / state.iterations();
  state.counters["apply_to_list_ms"] = to_list / state.iterations();
  set_ui(nullptr);
}
BENCHMARK(BM_ImportThroughTheWindow)->Arg(20000)->Iterations(3)->Unit(benchmark::kMillisecond);

void BM_PreviewOfALargePlan(benchmark::State& state) {
  auto plan = std::make_shared<wordbook::ImportPlan>();
  plan->ok = true;
  for (int i = 0; i < state.range(0); ++i)
    plan->new_words.push_back({"word" + std::to_string(i), "词汇", "list.csv", i + 2});
  for (auto _ : state) {
    ImportPreview preview(plan);
    preview.show();
    QCoreApplication::processEvents();
  }
}
BENCHMARK(BM_PreviewOfALargePlan)->Arg(100000)->Unit(benchmark::kMillisecond);

// The word-list window over a vocabulary of n words: from its creation to
// its first paint (what follows 是 in the statistics box).
void BM_WordListWindowOpens(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  testing::FakeUi fake;
  set_ui(&fake);
  QTemporaryDir dir;
  set_data_dir(dir.path().toStdString());
  {
    std::string t = "{\"Total_number_of_guesses\":0,\"Vocabulary_database\":[";
    for (int i = 0; i < n; ++i) {
      t += std::string(i ? "," : "") + "{\"Name\":\"word" + std::to_string(i) +
           "\",\"Meaning\":\"n. \xB4\xCA\xBB\xE3\xA3\xBB\xD7\xB0\xD6\xC3\",\"Occurrences\":1,"
           "\"Number_of_guesses\":2,\"last_time\":3}";
    }
    std::ofstream(vocab_file_path(), std::ios::binary) << t << "]}";
  }
  vocab_close();
  vocab_access({});
  for (auto _ : state) {
    auto window = std::make_unique<WordListWindow>();
    window->show();
    QCoreApplication::processEvents();  // painted
    state.PauseTiming();
    window.reset();
    QCoreApplication::processEvents();
    state.ResumeTiming();
  }
  vocab_close();
  set_ui(nullptr);
}
BENCHMARK(BM_WordListWindowOpens)->Arg(34)->Arg(20000)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vd
