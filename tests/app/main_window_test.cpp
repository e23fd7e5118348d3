// The main window as built, without a display (offscreen platform).
#include <QApplication>
#include <QContextMenuEvent>
#include <QDropEvent>
#include <QFontInfo>
#include <QMenu>
#include <QMimeData>
#include <QTest>
#include <QUrl>
#include <functional>
#include <gtest/gtest.h>

#include "app/main_window.h"
#include "core/random.h"
#include "core/shared_state.h"
#include "core/threads.h"
#include "support/fake_clock.h"
#include "text/text.h"

namespace vd {
namespace {

struct ControlCase {
  const char* name;
  const char* kind;
  QRect geometry;
};

class MainWindowTest : public ::testing::Test {
 protected:
  MainWindow window{WindowHandlers{}};
  WindowOps ops{&window};
};

TEST_F(MainWindowTest, EveryControlStandsAtItsPlaceWithItsFont) {
  const ControlCase cases[] = {
      {"编辑框_结果", "QPlainTextEdit", {8, 8, 320, 152}}, {"标签1", "QLabel", {336, 16, 112, 40}},
      {"选择框_加班", "QCheckBox", {336, 64, 104, 32}},    {"组合框_难度", "QComboBox", {336, 96, 76, 20}},
      {"按钮_信息", "QPushButton", {416, 96, 32, 24}},     {"编辑框1", "QPlainTextEdit", {336, 120, 112, 40}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto* w = window.findChild<QWidget*>(QString::fromUtf8(c.name));
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(w->inherits(c.kind));
    EXPECT_EQ(w->geometry(), c.geometry);
    EXPECT_EQ(w->font().family(), QStringLiteral("霞鹜文楷"));
    EXPECT_EQ(w->font().pixelSize(), 12);
    // The face must really be there, not substituted (fontconfig may answer
    // with its English family name).
    QString used = QFontInfo(w->font()).family();
    EXPECT_TRUE(used == QStringLiteral("霞鹜文楷") || used == QStringLiteral("LXGW WenKai")) << used.toStdString();
  }
}

// The window's own menu comes up on a right click outside its controls or on
// 信息, and nowhere else: the other controls keep their right click.
TEST_F(MainWindowTest, RightClickOutsideTheControlsOpensTheWindowsMenu) {
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  auto* menu = window.findChild<QMenu*>(QStringLiteral(u"菜单_主窗口"));
  ASSERT_NE(menu, nullptr);
  QStringList entries;
  for (QAction* a : menu->actions()) entries << a->text();
  EXPECT_EQ(entries,
            (QStringList{QStringLiteral(u"学习计划…"), QStringLiteral(u"学习进度…"), QStringLiteral(u"错词练习")}));

  struct Case {
    const char* where;
    QWidget* target;
    QPoint at;  // in the target
    bool opens;
  };
  for (const Case& c :
       {Case{"between the controls", &window, {332, 164}, true}, Case{"on 信息", window.info_button, {10, 10}, true},
        Case{"on the label", window.prompt, {10, 10}, false},
        Case{"on the difficulty", window.difficulty, {10, 10}, false}}) {
    SCOPED_TRACE(c.where);
    QContextMenuEvent right_click(QContextMenuEvent::Mouse, c.at, c.target->mapToGlobal(c.at));
    QApplication::sendEvent(c.target, &right_click);
    QTest::qWait(50);
    EXPECT_EQ(menu->isVisible(), c.opens);
    menu->hide();
  }
}

TEST_F(MainWindowTest, CaptionsItemsAndFrame) {
  EXPECT_EQ(window.windowTitle(), QStringLiteral("墨！韵！台！ 又是木舟君出品"));
  EXPECT_EQ(window.prompt->text(), QStringLiteral("标签"));
  EXPECT_EQ(window.nonstop_box->text(), QStringLiteral("不要停下来啊"));
  EXPECT_FALSE(window.nonstop_box->isChecked());
  EXPECT_EQ(window.info_button->text(), QStringLiteral("信息"));
  ASSERT_EQ(window.difficulty->count(), 4);
  const char* items[] = {"Easy", "Normal", "Hard", "Lunatic"};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(window.difficulty->itemText(i), QString::fromUtf8(items[i]));
  EXPECT_EQ(window.difficulty->currentIndex(), 0);
  EXPECT_FALSE(window.difficulty->isEditable());
  EXPECT_TRUE(window.result_box->isReadOnly());
  EXPECT_EQ(window.result_box->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
  EXPECT_FALSE(window.answer_box->isReadOnly());
  EXPECT_EQ(window.answer_box->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
  EXPECT_TRUE(window.result_box->toPlainText().isEmpty());

  Qt::WindowFlags f = window.windowFlags();
  EXPECT_TRUE(f.testFlag(Qt::WindowStaysOnTopHint));
  EXPECT_TRUE(f.testFlag(Qt::WindowMinimizeButtonHint));
  EXPECT_TRUE(f.testFlag(Qt::WindowCloseButtonHint));
  EXPECT_FALSE(f.testFlag(Qt::WindowMaximizeButtonHint));
  EXPECT_EQ(window.minimumSize(), window.maximumSize());  // fixed frame
}

TEST(CanvasWindowTest, HiddenWithItsEmptyCanvas) {
  CanvasWindow canvas;
  EXPECT_FALSE(canvas.isVisible());
  EXPECT_EQ(canvas.size(), QSize(380, 250));
  EXPECT_EQ(canvas.canvas->geometry(), QRect(8, 8, 304, 0));
  EXPECT_EQ(canvas.objectName(), QStringLiteral("窗口_画板"));
}

TEST_F(MainWindowTest, OperationsKeepTheProgramsLineBreaks) {
  ops.set_label(gbk::from_utf8("衰退\r\n字母数：7"));
  EXPECT_EQ(window.prompt->text(), QStringLiteral("衰退\n字母数：7"));
  EXPECT_EQ(ops.label(), gbk::from_utf8("衰退\r\n字母数：7"));

  ops.append_result("gases\r\n2A  2B\r\n");
  ops.append_result("guess\r\n");
  EXPECT_EQ(ops.result_text(), "gases\r\n2A  2B\r\nguess\r\n");
  ops.set_result_text("");
  EXPECT_EQ(ops.result_text(), "");

  window.difficulty->setCurrentIndex(-1);
  EXPECT_EQ(ops.difficulty_index(), -1);
}

TEST_F(MainWindowTest, OperationsFromAnotherThreadRunOnTheUiThread) {
  window.show();
  std::atomic<bool> done{false};
  start_thread([&] {
    ops.set_label("abc");
    ops.set_topmost(false);
    ops.append_result("x");
    done = true;
  });
  QTRY_VERIFY_WITH_TIMEOUT(done.load(), 5000);
  EXPECT_EQ(window.prompt->text(), QStringLiteral("abc"));
  EXPECT_FALSE(window.topmost());
  EXPECT_TRUE(window.isVisible());  // switching always-on-top keeps the window shown
  EXPECT_EQ(window.result_box->toPlainText(), QStringLiteral("x"));
  ASSERT_TRUE(wait_threads_idle(5000));
}

TEST_F(MainWindowTest, EnterReachesTheHandlerWithItsModifiersAndStillGoesToTheBox) {
  std::vector<std::pair<int, int>> keys;
  WindowHandlers h;
  h.answer_key_down = [&](int key, int mods) { keys.emplace_back(key, mods); };
  window.set_handlers(h);
  window.show();
  QTest::keyClick(window.answer_box, Qt::Key_A);
  QTest::keyClick(window.answer_box, Qt::Key_Return);
  QTest::keyClick(window.answer_box, Qt::Key_Return, Qt::ShiftModifier | Qt::ControlModifier);
  std::vector<std::pair<int, int>> enters;
  for (auto k : keys)
    if (k.first == 13) enters.push_back(k);
  ASSERT_EQ(enters.size(), 2u);
  EXPECT_EQ(enters[0], std::make_pair(13, 0));
  EXPECT_EQ(enters[1], std::make_pair(13, 3));
  EXPECT_TRUE(window.answer_box->toPlainText().startsWith(QStringLiteral("a\n")));
}

TEST_F(MainWindowTest, ThePromptPlaysOnALeftDoubleClickAndRepairsOnARightRelease) {
  int played = 0, repaired = 0;
  WindowHandlers h;
  h.label_double_clicked = [&] { ++played; };
  h.label_right_released = [&] { ++repaired; };
  window.set_handlers(h);
  window.show();
  const struct {
    const char* what;
    std::function<void()> act;
    int played, repaired;
  } cases[] = {
      {"left click", [&] { QTest::mouseClick(window.prompt, Qt::LeftButton); }, 0, 0},
      {"left double-click", [&] { QTest::mouseDClick(window.prompt, Qt::LeftButton); }, 1, 0},
      {"right click", [&] { QTest::mouseClick(window.prompt, Qt::RightButton); }, 0, 1},
      {"right press only", [&] { QTest::mousePress(window.prompt, Qt::RightButton); }, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    played = repaired = 0;
    c.act();
    EXPECT_EQ(played, c.played);
    EXPECT_EQ(repaired, c.repaired);
    QTest::mouseRelease(window.prompt, Qt::RightButton);  // leaves no button held for the next case
  }
}

TEST_F(MainWindowTest, WithoutANotificationAreaAStandInWindowBringsTheLearnerBack) {
  if (QSystemTrayIcon::isSystemTrayAvailable()) GTEST_SKIP() << "this desktop has a notification area";
  std::vector<int> kinds;
  WindowHandlers h;
  h.tray_event = [&](int kind) { kinds.push_back(kind); };
  window.set_handlers(h);
  window.tray_put(QStringLiteral("迫不及待了？双击我火速开始"));
  ASSERT_NE(window.tray_stand_in(), nullptr);
  EXPECT_TRUE(window.tray_shown());
  EXPECT_EQ(window.tray_stand_in()->toolTip(), QStringLiteral("迫不及待了？双击我火速开始"));
  // Single and right clicks are kinds 1 and 3, which change nothing.
  QTest::mouseClick(window.tray_stand_in(), Qt::LeftButton);
  QTest::mouseClick(window.tray_stand_in(), Qt::RightButton);
  EXPECT_EQ(kinds, (std::vector<int>{1, 3}));
  QTest::mouseDClick(window.tray_stand_in(), Qt::LeftButton);
  EXPECT_EQ(std::count(kinds.begin(), kinds.end(), 2), 1);
  // Closing it brings the learner back too, instead of leaving no way back.
  kinds.clear();
  window.tray_stand_in()->close();
  EXPECT_EQ(kinds, std::vector<int>{2});
  window.tray_remove();
  EXPECT_FALSE(window.tray_shown());
}

TEST_F(MainWindowTest, LocalFilesDroppedAnywhereOnTheWindowGoToItsHandlerAndTextDoesNot) {
  std::vector<std::vector<std::string>> dropped;
  WindowHandlers h;
  h.files_dropped = [&](const std::vector<std::string>& files) { dropped.push_back(files); };
  window.set_handlers(h);
  QMimeData files;
  files.setUrls({QUrl::fromLocalFile(QStringLiteral("/tmp/a.csv")), QUrl(QStringLiteral("https://example.com/b.csv")),
                 QUrl::fromLocalFile(QStringLiteral("/tmp/单词.txt"))});
  QMimeData text;
  text.setText(QStringLiteral("decline"));
  struct Case {
    const char* what;
    QWidget* target;
    const QMimeData* mime;
    bool handled;
  };
  const Case cases[] = {
      {"files on the window", &window, &files, true},
      {"files on the answer box", window.answer_box->viewport(), &files, true},
      {"files on the result box", window.result_box->viewport(), &files, true},
      {"files on the label", window.prompt, &files, true},
      {"text on the window", &window, &text, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    dropped.clear();
    const QPoint at = c.target->rect().center();
    QDragEnterEvent enter(at, Qt::CopyAction, c.mime, Qt::LeftButton, {});
    QApplication::sendEvent(c.target, &enter);
    EXPECT_EQ(enter.isAccepted(), c.handled);
    QDropEvent drop(at, Qt::CopyAction, c.mime, Qt::LeftButton, {});
    QApplication::sendEvent(c.target, &drop);
    if (c.handled) {
      ASSERT_EQ(dropped.size(), 1u);
      EXPECT_EQ(dropped[0], (std::vector<std::string>{"/tmp/a.csv", "/tmp/单词.txt"}));  // local files only
    } else {
      EXPECT_TRUE(dropped.empty());
    }
  }
  EXPECT_TRUE(window.answer_box->toPlainText().isEmpty());  // no path typed into the answer
}

TEST(ProgramIconTest, IsA256SquareWithADarkLetterOnPinkBrown) {
  QImage img = program_icon_image();
  EXPECT_EQ(img.size(), QSize(256, 256));
  QColor corner = img.pixelColor(4, 4);
  EXPECT_GT(corner.red(), corner.blue());  // pink-brown ground
  EXPECT_GT(corner.lightness(), 100);
  QColor centre = img.pixelColor(128, 150);
  int dark = 0;
  for (int x = 60; x < 200; x += 4)
    if (img.pixelColor(x, 128).lightness() < 60) ++dark;
  EXPECT_GT(dark, 3) << "the letter crosses the middle row";
  (void)centre;
}

TEST(SeedRuleTest, TheClockSeedsTheGeneratorBySecondsAndMinutes) {
  struct Case {
    int minute, second;
    int32_t seed;
  } cases[] = {{34, 56, 56 * 114514 + 34 * 1919810}, {0, 0, 0}, {59, 59, 59 * 114514 + 59 * 1919810}};
  testing::FakeClock fake;
  set_clock(&fake);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.seed);
    EXPECT_EQ(seed_for(c.second, c.minute), c.seed);
    fake.set_time(c.minute, c.second);
    seed_from_clock();
    std::vector<int32_t> from_clock, expected;
    for (int i = 0; i < 8; ++i) from_clock.push_back(rng_draw(1, 1000000));
    rng_seed(c.seed);
    for (int i = 0; i < 8; ++i) expected.push_back(rng_draw(1, 1000000));
    EXPECT_EQ(from_clock, expected);
  }
  set_clock(nullptr);
}

}  // namespace
}  // namespace vd
