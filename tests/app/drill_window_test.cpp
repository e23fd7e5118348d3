// Whole words drilled through the real main window (offscreen): keystrokes in
// the answer box, the judges on their threads, the real message boxes, the
// rest, the notification-area stand-in and the vocabulary file on disk.
#include <QApplication>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include "app/main_window.h"
#include "app/tray.h"
#include "core/shared_state.h"
#include "core/threads.h"
#include "drill/intake.h"
#include "drill/next_word.h"
#include "platform/qtext.h"
#include "rest/rest.h"
#include "store/vocab_store.h"
#include "support/fake_clock.h"
#include "support/qt_wait.h"

namespace vd {
namespace {

using testing::pump_until;

QMessageBox* open_box() {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible()) return box;
  return nullptr;
}

QString gbk(const char* utf8) { return QString::fromUtf8(utf8); }

class DrillWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    set_data_dir(dir.path().toStdString());
    reset_shared_state();
    g_answer_slot.put({});
    g_rest_thread.set(nullptr);
    vocab_close();
    set_clock(&fake_clock);
    WindowHandlers h;
    h.answer_key_down = [](int key, int mods) { answer_key_down(key, mods); };
    h.tray_event = [](int kind) { tray_icon_event(kind); };
    h.nonstop_clicked = [] { nonstop_box_clicked(); };
    window = std::make_unique<MainWindow>(h);
    ops = std::make_unique<WindowOps>(window.get());
    set_ui(ops.get());
    window->show();
  }
  void TearDown() override {
    if (QMessageBox* box = open_box()) box->close();
    if (auto rest = g_rest_thread.get()) rest->cut_short();
    EXPECT_TRUE(pump_until([] {
      if (QMessageBox* box = open_box()) box->close();
      return running_threads() == 0;
    }));
    set_clock(nullptr);
    vocab_close();
  }

  // Types a word and presses Enter, then waits until the judge has run.
  void answer(const char* word) {
    QTest::keyClicks(window->answer_box, QString::fromLatin1(word));
    QTest::keyClick(window->answer_box, Qt::Key_Return);
  }
  QStringList result_lines() { return window->result_box->toPlainText().split('\n'); }

  QTemporaryDir dir;
  testing::FakeClock fake_clock{1000};
  std::unique_ptr<MainWindow> window;
  std::unique_ptr<WindowOps> ops;
};

TEST_F(DrillWindowTest, TheWorkedWordThenDontStopModeThenAnAccumulatedRest) {
  vocab_access({});
  pick_next_word();  // decline
  pick_next_word();  // guess
  ASSERT_EQ(g_current_word.get(), "guess");
  ASSERT_EQ(window->prompt->text(), gbk("猜\n字母数：5"));
  window->difficulty->setCurrentIndex(3);  // Lunatic

  answer("gases");
  ASSERT_TRUE(pump_until([&] { return result_lines().size() >= 3; }));
  answer("guess");
  ASSERT_TRUE(pump_until([] { return open_box() != nullptr; })) << "no success box";
  QMessageBox* box = open_box();
  EXPECT_EQ(box->text(), gbk("流批，猜了2就猜出来了。再来2次加深一下记忆罢"));
  EXPECT_EQ(box->windowTitle(), gbk("信息："));
  EXPECT_FALSE(window->topmost()) << "always-on-top is off while the box is open";
  EXPECT_TRUE(window->isEnabled()) << "the box leaves the main window usable";
  EXPECT_EQ(result_lines().mid(0, 4), (QStringList{"gases", "2A  2B", "guess", "5A  0B"}));
  box->button(QMessageBox::Ok)->click();
  ASSERT_TRUE(pump_until([] { return g_attempts.load() == -2; }));
  EXPECT_TRUE(window->topmost());
  EXPECT_EQ(vocab_access({.key = "Number_of_guesses", .index = 1, .as_json = true}), "2");

  answer("guess");
  ASSERT_TRUE(pump_until([&] { return window->result_box->toPlainText().endsWith(gbk("还差1次）\n")); }));
  answer("guess");
  ASSERT_TRUE(pump_until([&] { return !window->isVisible(); })) << "the window goes to the notification area";
  EXPECT_TRUE(window->result_box->toPlainText().endsWith(gbk("干得漂亮！\n那么，一会见")));
  EXPECT_TRUE(pump_until([&] { return window->tray_shown(); }));
  ASSERT_TRUE(pump_until([] { return open_box() != nullptr; })) << "the rest announces itself";
  EXPECT_TRUE(open_box()->text().startsWith(gbk("触发了")));
  // The finished word was saved.
  ASSERT_TRUE(pump_until([&] {
    auto f = QFile(dir.filePath(gbk("词库.json")));
    return f.open(QIODevice::ReadOnly) &&
           f.readAll().contains(
               "\"Name\":\"guess\",\"Meaning\":\"\xB2\xC2\",\"Occurrences\":1,\"Number_of_guesses\":2");
  }));

  // A double-click on the icon ends the rest: its box vanishes, the next word comes.
  ASSERT_NE(window->tray_stand_in(), nullptr) << "offscreen has no notification area";
  QTest::mouseDClick(window->tray_stand_in(), Qt::LeftButton);
  ASSERT_TRUE(pump_until([&] { return window->isVisible() && open_box() == nullptr; }));
  EXPECT_FALSE(window->tray_shown());
  EXPECT_EQ(g_current_word.get(), "vocabulary");
  EXPECT_TRUE(window->result_box->toPlainText().isEmpty());

  // Don't-stop mode: five seconds, then the next word, and one word counted.
  QTest::mouseClick(window->nonstop_box, Qt::LeftButton);
  EXPECT_EQ(window->nonstop_box->text(), gbk("不战斗就没法活下去"));
  answer("vocabulary");
  ASSERT_TRUE(pump_until([] { return open_box() != nullptr; }));
  EXPECT_EQ(open_box()->text(), gbk("流批，猜了1就猜出来了。再来1次加深一下记忆罢"));
  open_box()->button(QMessageBox::Ok)->click();
  ASSERT_TRUE(pump_until([] { return g_attempts.load() == -1; }));
  answer("vocabulary");
  ASSERT_TRUE(pump_until([] { return g_nonstop_count.load() == 1 && g_current_word.get() == "list"; }));
  EXPECT_TRUE(window->isVisible());
  auto sleeps = fake_clock.sleeps();
  EXPECT_NE(std::find(sleeps.begin(), sleeps.end(), 5000), sleeps.end());

  // The next word outside don't-stop mode starts a rest of one minute per such word.
  QTest::mouseClick(window->nonstop_box, Qt::LeftButton);
  EXPECT_EQ(window->nonstop_box->text(), gbk("可以不用再战斗了"));
  answer("list");
  ASSERT_TRUE(pump_until([] { return open_box() != nullptr; }));
  open_box()->button(QMessageBox::Ok)->click();
  ASSERT_TRUE(pump_until([] { return g_attempts.load() == -1; }));
  answer("list");
  ASSERT_TRUE(pump_until([] { return open_box() != nullptr && !open_box()->text().startsWith(gbk("流批")); }));
  EXPECT_EQ(open_box()->text(), gbk("触发了积累休息，共1分钟"));
  EXPECT_EQ(g_nonstop_count.load(), 0);
  QTest::mouseDClick(window->tray_stand_in(), Qt::LeftButton);
  ASSERT_TRUE(pump_until([&] { return window->isVisible() && open_box() == nullptr; }));
}

TEST_F(DrillWindowTest, AnEnterWhileTheSuccessBoxIsOpenCountsAsAFurtherAttempt) {
  vocab_access({});
  pick_next_word();  // decline
  answer("decline");
  ASSERT_TRUE(pump_until([] { return open_box() != nullptr; }));
  answer("xyz");  // judged while the box is open: a second search attempt
  ASSERT_TRUE(pump_until([] { return g_attempts.load() == 2; }));
  open_box()->button(QMessageBox::Ok)->click();
  ASSERT_TRUE(pump_until([] { return g_attempts.load() == -2; }));
  EXPECT_EQ(vocab_access({.key = "Number_of_guesses", .index = 0, .as_json = true}), "2");
}

}  // namespace
}  // namespace vd
