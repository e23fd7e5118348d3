#include "platform/message_box.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QMessageBox>
#include <QPointer>
#include <condition_variable>
#include <memory>
#include <mutex>

#include "platform/qtext.h"
#include "platform/ui_thread.h"
#include "text/texts.h"

namespace vd {
namespace {

QMessageBox::StandardButtons standard_buttons(Buttons b) {
  switch (b) {
    case Buttons::Ok:
      return QMessageBox::Ok;
    case Buttons::OkCancel:
      return QMessageBox::Ok | QMessageBox::Cancel;
    case Buttons::YesNo:
      return QMessageBox::Yes | QMessageBox::No;
    case Buttons::YesNoCancel:
      return QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
  }
  return QMessageBox::Ok;
}

Answer answer_of(int button) {
  switch (button) {
    case QMessageBox::Ok:
      return Answer::Ok;
    case QMessageBox::Cancel:
      return Answer::Cancel;
    case QMessageBox::Yes:
      return Answer::Yes;
    case QMessageBox::No:
      return Answer::No;
    default:
      return Answer::None;
  }
}

// Where a box's answer meets the thread that waits for it.
struct Pending {
  std::mutex m;
  std::condition_variable cv;
  bool done = false;
  Answer answer = Answer::None;
  void set(Answer a) {
    {
      std::lock_guard lock(m);
      if (done) return;
      done = true;
      answer = a;
    }
    cv.notify_all();
  }
};

QMessageBox* make_box(const Text& text, Buttons buttons, const Text& title) {
  const Text& shown_title = title.empty() ? texts().box_title : title;
  auto* box =
      new QMessageBox(QMessageBox::NoIcon, to_qstring(shown_title), to_qstring(text), standard_buttons(buttons));
  // The texts carry the learner's words and meanings: shown as typed, never
  // taken for HTML.
  box->setTextFormat(Qt::PlainText);
  box->setAttribute(Qt::WA_DeleteOnClose);
  box->setWindowModality(Qt::NonModal);
  box->setWindowFlag(Qt::WindowStaysOnTopHint, true);
  if (buttons == Buttons::OkCancel || buttons == Buttons::YesNoCancel) box->setEscapeButton(QMessageBox::Cancel);
  if (buttons == Buttons::Ok) box->setEscapeButton(QMessageBox::Ok);
  box->setObjectName("vd_message_box");
  return box;
}

}  // namespace

Answer show_message_box(const Text& text, Buttons buttons, const Text& title, CancelToken* cancel) {
  auto pending = std::make_shared<Pending>();
  QPointer<QMessageBox> shown;
  run_on_ui([&] {
    QMessageBox* box = make_box(text, buttons, title);
    // A box closed by its close button or Escape answers with its escape
    // button; on the close button, Qt records that only after `finished`.
    QObject::connect(box, &QMessageBox::finished, box, [pending, box](int) {
      QAbstractButton* clicked = box->clickedButton();
      if (!clicked) clicked = box->escapeButton();
      pending->set(clicked ? answer_of(box->standardButton(clicked)) : Answer::None);
    });
    QObject::connect(box, &QObject::destroyed, [pending] { pending->set(Answer::None); });
    shown = box;
    box->show();
    box->raise();
    box->activateWindow();
  });
  if (cancel) {
    QPointer<QMessageBox> target = shown;
    cancel->on_cancel([target, pending] {
      pending->set(Answer::None);
      post_to_ui([target] {
        if (target) target->close();
      });
    });
  }
  if (on_ui_thread()) {
    // Sleeps until an event comes: the box's answer is one, and a cancel
    // posts the box's close, which is another.
    while (true) {
      {
        std::lock_guard lock(pending->m);
        if (pending->done) break;
      }
      QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
  } else {
    std::unique_lock lock(pending->m);
    pending->cv.wait(lock, [&] { return pending->done; });
  }
  return pending->answer;
}

void show_notice(const Text& text, const Text& title) {
  post_to_ui([text, title] {
    QMessageBox* box = make_box(text, Buttons::Ok, title);
    box->show();
  });
}

}  // namespace vd
