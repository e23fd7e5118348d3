// The Qt-backed layers: code run on the UI thread, the message boxes a worker
// waits for, and atomic file writes.
#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <gtest/gtest.h>

#include <atomic>
#include <sys/resource.h>
#include <sys/stat.h>

#include "core/threads.h"
#include "platform/files.h"
#include "platform/message_box.h"
#include "platform/ui_thread.h"
#include "support/qt_wait.h"
#include "text/texts.h"

namespace vd {
namespace {

using testing::pump_until;

QMessageBox* open_box() {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible()) return box;
  return nullptr;
}

TEST(UiThreadTest, RunsOnTheUiThreadAndWaitsForIt) {
  QThread* ui_thread = QThread::currentThread();
  std::atomic<bool> ran_on_ui{false}, returned{false};
  int value = 0;
  start_thread([&] {
    EXPECT_FALSE(on_ui_thread());
    value = call_on_ui([&] {
      ran_on_ui = QThread::currentThread() == ui_thread;
      return 42;
    });
    returned = true;
  });
  ASSERT_TRUE(pump_until([&] { return returned.load(); }));
  EXPECT_TRUE(ran_on_ui);
  EXPECT_EQ(value, 42);
  ASSERT_TRUE(pump_until([] { return running_threads() == 0; }));
}

struct BoxCase {
  const char* name;
  Buttons buttons;
  std::function<void(QMessageBox*)> answer;
  Answer expected;
};
void PrintTo(const BoxCase& c, std::ostream* os) { *os << c.name; }

class WorkerBoxTest : public ::testing::TestWithParam<BoxCase> {};

TEST_P(WorkerBoxTest, OnlyTheWorkerWaitsAndGetsTheAnswer) {
  const BoxCase& c = GetParam();
  QWidget main_window;
  main_window.show();
  std::atomic<bool> done{false};
  Answer answer = Answer::None;
  start_thread([&] {
    answer = show_message_box(gbk::from_utf8("你好"), c.buttons);
    done = true;
  });
  ASSERT_TRUE(pump_until([] { return open_box() != nullptr; }));
  QMessageBox* box = open_box();
  EXPECT_EQ(box->text(), QStringLiteral("你好"));
  EXPECT_EQ(box->windowTitle(), QStringLiteral("信息："));
  EXPECT_EQ(box->parentWidget(), nullptr);
  EXPECT_EQ(box->windowModality(), Qt::NonModal);
  EXPECT_EQ(box->icon(), QMessageBox::NoIcon);
  EXPECT_TRUE(main_window.isEnabled());
  EXPECT_FALSE(done.load()) << "the worker waits for the answer";
  c.answer(box);
  ASSERT_TRUE(pump_until([&] { return done.load(); }));
  EXPECT_EQ(answer, c.expected);
  ASSERT_TRUE(pump_until([] { return running_threads() == 0 && open_box() == nullptr; }));
}

void press(QMessageBox* box, QMessageBox::StandardButton b) { box->button(b)->click(); }
void escape(QMessageBox* box) { QTest::keyClick(box, Qt::Key_Escape); }
void close_button(QMessageBox* box) { box->close(); }

INSTANTIATE_TEST_SUITE_P(
    Boxes, WorkerBoxTest,
    ::testing::Values(BoxCase{"Ok", Buttons::Ok, [](QMessageBox* b) { press(b, QMessageBox::Ok); }, Answer::Ok},
                      BoxCase{"OkByEscape", Buttons::Ok, escape, Answer::Ok},
                      BoxCase{"Yes", Buttons::YesNo, [](QMessageBox* b) { press(b, QMessageBox::Yes); }, Answer::Yes},
                      BoxCase{"No", Buttons::YesNo, [](QMessageBox* b) { press(b, QMessageBox::No); }, Answer::No},
                      BoxCase{"CancelByEscape", Buttons::OkCancel, escape, Answer::Cancel},
                      BoxCase{"CancelByCloseButton", Buttons::YesNoCancel, close_button, Answer::Cancel},
                      BoxCase{"NoOfThree", Buttons::YesNoCancel, [](QMessageBox* b) { press(b, QMessageBox::No); },
                              Answer::No}),
    [](const ::testing::TestParamInfo<BoxCase>& i) { return std::string(i.param.name); });

TEST(WorkerBoxTest, ACancelTokenClosesTheBoxAndWakesTheWorker) {
  CancelToken token;
  std::atomic<bool> done{false};
  Answer answer = Answer::Ok;
  start_thread([&] {
    answer = show_message_box("x", Buttons::Ok, texts().box_title, &token);
    done = true;
  });
  ASSERT_TRUE(pump_until([] { return open_box() != nullptr; }));
  token.cancel();
  ASSERT_TRUE(pump_until([&] { return done.load() && open_box() == nullptr; }));
  EXPECT_EQ(answer, Answer::None);
  ASSERT_TRUE(pump_until([] { return running_threads() == 0; }));
}

TEST(UiBoxTest, OnTheUiThreadTheBoxWaitsInALocalEventLoop) {
  QTimer::singleShot(50, [] {
    if (QMessageBox* box = open_box()) box->button(QMessageBox::Cancel)->click();
  });
  EXPECT_EQ(show_message_box("y", Buttons::OkCancel, "t"), Answer::Cancel);
}

TEST(UiBoxTest, TheUiThreadSleepsWhileItsBoxIsOpen) {
  // A box left open for a long time must not keep a core busy.
  auto thread_cpu_ms = [] {
    rusage u{};
    getrusage(RUSAGE_THREAD, &u);
    return (u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1000.0 + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1000.0;
  };
  QElapsedTimer wall;
  double cpu_at_start = 0;
  QTimer::singleShot(0, [&] {
    wall.start();
    cpu_at_start = thread_cpu_ms();
  });
  double cpu_used = -1;
  qint64 wall_used = 0;
  QTimer::singleShot(600, [&] {
    cpu_used = thread_cpu_ms() - cpu_at_start;
    wall_used = wall.elapsed();
    if (QMessageBox* box = open_box()) box->button(QMessageBox::Ok)->click();
  });
  EXPECT_EQ(show_message_box("z", Buttons::Ok), Answer::Ok);
  ASSERT_GE(cpu_used, 0);
  EXPECT_LT(cpu_used, wall_used / 3.0) << "the UI thread spun while the box was open";
}

TEST(FilesTest, AtomicWriteReplacesTheWholeFileOrNothing) {
  QTemporaryDir dir;
  std::string path = dir.filePath("f.json").toStdString();
  ASSERT_TRUE(files::write_atomic(path, "old"));
  ASSERT_TRUE(files::write_atomic(path, std::string(100000, 'n')));
  EXPECT_EQ(files::read(path).value_or(""), std::string(100000, 'n'));
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 1) << "no temporary file is left";

  // A directory that cannot be written: the write fails and the old file stays.
  if (geteuid() != 0) {
    chmod(dir.path().toLocal8Bit().constData(), 0500);
    EXPECT_FALSE(files::write_atomic(path, "new"));
    EXPECT_EQ(files::read(path).value_or("").size(), 100000u);
    chmod(dir.path().toLocal8Bit().constData(), 0700);
  }
  EXPECT_FALSE(files::write_atomic(dir.filePath("missing/f").toStdString(), "x"));
  EXPECT_FALSE(files::read(dir.filePath("missing/f").toStdString()).has_value());
}

}  // namespace
}  // namespace vd
