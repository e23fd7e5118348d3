#include <QEventLoop>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <future>
#include <memory>

#include "app/shared_state.h"
#include "app/threads.h"
#include "app/ui.h"
#include "platform/ui_thread.h"
#include "store/vocab_store.h"
#include "wordlist/wordlist.h"
#include "wordlist/wordlist_window.h"

namespace vd {
namespace {

// "按是打开单词操作，否返回\r\n已经猜测了"
const Text kLine1 =
    "\xB0\xB4\xCA\xC7\xB4\xF2\xBF\xAA\xB5\xA5\xB4\xCA\xB2\xD9\xD7\xF7\xA3\xAC\xB7\xF1\xB7\xB5\xBB\xD8\r\n"
    "\xD2\xD1\xBE\xAD\xB2\xC2\xB2\xE2\xC1\xCB";
// "次单词了哦，加油！\r\n单词："
const Text kAfterTotal =
    "\xB4\xCE\xB5\xA5\xB4\xCA\xC1\xCB\xC5\xB6\xA3\xAC\xBC\xD3\xD3\xCD\xA3\xA1\r\n\xB5\xA5\xB4\xCA\xA3\xBA";
const Text kBeforeMeaning = "\r\n\xD2\xE2\xCB\xBC\xA3\xBA";           // "\r\n意思："
const Text kBeforeDrawn = "\r\n\xB9\xB2\xD3\xF6\xB5\xBD";             // "\r\n共遇到"
const Text kBeforeAttempts = "\xB4\xCE\r\n\xB9\xB2\xB2\xC2\xB2\xE2";  // "次\r\n共猜测"
const Text kTimes = "\xB4\xCE";                                       // "次"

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
  const Text total = vocab_access({.total = 1});
  const Text word = vocab_access({.key = "Name", .index = index});
  const Text meaning = vocab_access({.key = "Meaning", .index = index});
  const Text drawn = vocab_access({.key = "Occurrences", .index = index, .as_json = true});
  const Text attempts = vocab_access({.key = "Number_of_guesses", .index = index, .as_json = true});

  const Text text = kLine1 + total + kAfterTotal + word + kBeforeMeaning + meaning + kBeforeDrawn + drawn +
                    kBeforeAttempts + attempts + kTimes;

  ui().set_topmost(false);
  if (ui().message_box(text, Buttons::YesNo) == Answer::Yes) run_wordlist_window();
  ui().set_topmost(true);
}

void info_button_clicked() { start_thread(statistics_prompt); }

}  // namespace vd
