#include <QEventLoop>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <future>
#include <memory>

#include "core/shared_state.h"
#include "core/threads.h"
#include "core/ui.h"
#include "platform/ui_thread.h"
#include "store/word_store.h"
#include "text/texts.h"
#include "wordlist/wordlist.h"
#include "wordlist/wordlist_window.h"

namespace vd {
namespace {

// The main window; touched on the UI thread only.
QPointer<QWidget> g_parent;

// Creates and shows the window (UI thread); `closed` runs when it is gone.
void open_window(std::function<void()> closed) {
  auto* window = new WordListWindow(g_parent.data());
  // Modal to the main window only: the program's message boxes have no
  // owner, and an application-modal window would block the boxes that the
  // word list itself shows (its report and its closing question).
  window->setWindowModality(Qt::WindowModal);
  QObject::connect(window, &QDialog::finished, window, &QObject::deleteLater);
  QObject::connect(window, &QObject::destroyed, std::move(closed));
  window->show();
}

}  // namespace

void set_wordlist_parent(QWidget* main_window) { g_parent = main_window; }

QWidget* wordlist_parent() { return g_parent.data(); }

void run_wordlist_window() {
  if (on_ui_thread()) {
    QEventLoop loop;
    open_window([&loop] { loop.quit(); });
    loop.exec();
    return;
  }
  auto closed = std::make_shared<std::promise<void>>();
  std::future<void> done = closed->get_future();
  post_to_ui([closed] { open_window([closed] { closed->set_value(); }); });
  done.wait();
}

void statistics_prompt() {
  // One record for all four lines, even if a draw moves the index meanwhile.
  const int32_t index = g_current_index.load();
  const int32_t total = words().draw_count();  // the first store call of a run opens the vocabulary
  const Word word = words().word(index);

  const Text text = texts().stats_head + int_text(total) + texts().stats_word + word.name + texts().stats_meaning +
                    word.meaning + texts().stats_drawn + int_text(word.counters.occurrences) + texts().stats_attempts +
                    int_text(word.counters.guesses) + texts().times;

  ui().set_topmost(false);
  if (ui().message_box(text, Buttons::YesNo) == Answer::Yes) run_wordlist_window();
  ui().set_topmost(true);
}

void info_button_clicked() { start_thread(statistics_prompt); }

}  // namespace vd
