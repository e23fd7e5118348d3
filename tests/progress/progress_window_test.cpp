// The progress window over a small history, read as a screen reader reads it:
// through the accessible names and descriptions of its figures.
#include "progress/progress_window.h"

#include <QAccessible>
#include <QChartView>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>

#include "core/threads.h"
#include "history_fixture.h"
#include "platform/font.h"
#include "platform/qtext.h"
#include "support/qt_wait.h"
#include "text/texts.h"

namespace vd::progress {
namespace {

using vd::testing::History;
using vd::testing::noon_of;
using vd::testing::pump_until;

constexpr int32_t T = 20800;  // 2026-12-13

QString tr_(const Text& t) { return to_qstring(t); }

QString accessible_name(QWidget* w) { return QAccessible::queryAccessibleInterface(w)->text(QAccessible::Name); }
QString accessible_description(QWidget* w) {
  return QAccessible::queryAccessibleInterface(w)->text(QAccessible::Description);
}

class ProgressWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const int64_t apple = history.word("apple", 10.0, T - 10, T - 1, 1);
    const int64_t bear = history.word("bear", 30.0, T, T + 1, 0);
    const int64_t cat = history.word("cat", 2.0, T, T + 2, 2);
    history.word("dog");
    history.review({apple, T - 60, noon_of(T - 60).now, 10, 1, 3, true});
    history.review({bear, T - 1, noon_of(T - 1).now, 10, 1, 3, true});
    history.review({cat, T - 1, noon_of(T - 1).now + 60, 10, 3, 1, true});
    history.review({cat, T, noon_of(T).now, 120, 2, 1, false});
    history.review({apple, T, noon_of(T).now + 200, 60, 2, 2, false});
    history.review({bear, T, noon_of(T).now + 300, 600, 1, 3, false});  // a pause: not drilling
    history.setting("plan_on", "1");
    history.setting("new_per_day", "5");

    const std::string path = history.path();
    const std::vector<WordText> vocabulary{{"apple", "苹果"}, {"bear", "熊"}, {"cat", "猫"}, {"dog", "狗"}};
    window = std::make_unique<ProgressWindow>(
        [path, vocabulary] { return read_figures(path, vocabulary, noon_of(T)); },
        [path](int32_t day) { return read_day_reviews(path, day); },
        [this](std::vector<std::string> names) { practised.push_back(std::move(names)); });
    window->show();
    ASSERT_TRUE(pump_until([&] { return window->loaded(); }));
  }
  void TearDown() override {
    window.reset();
    wait_threads_idle(10'000);
  }
  template <class W>
  W* child(const char16_t* name) {
    W* w = window->findChild<W*>(QString::fromUtf16(name));
    EXPECT_NE(w, nullptr) << QString::fromUtf16(name).toStdString();
    return w;
  }

  History history;
  std::unique_ptr<ProgressWindow> window;
  std::vector<std::vector<std::string>> practised;
};

TEST_F(ProgressWindowTest, FiguresAreReadableByName) {
  struct Case {
    const char16_t* label;
    QString name;
  };
  const std::vector<Case> table{
      {u"标签_今日完成", tr_(texts().progress_finished).arg(3).arg(3).arg(0)},
      {u"标签_今日一次答对", tr_(texts().progress_right_first).arg("33%")},
      {u"标签_今日练习时间", tr_(texts().progress_minutes).arg(3)},  // 120 + 60 s; the 600 s left out
      {u"标签_连续学习", tr_(texts().progress_streak).arg(2)},
      {u"标签_新词", tr_(texts().progress_stand_new).arg(1)},
      {u"标签_学习中", tr_(texts().progress_stand_learning).arg(2)},
      {u"标签_已掌握", tr_(texts().progress_stand_mature).arg(1)},
      // apple: t = S = 10 days, 90 %; bear and cat reviewed today, 100 %.
      {u"标签_记忆保持率", tr_(texts().progress_retrievability).arg("96.7%")},
      {u"标签_今天到期", tr_(texts().progress_due_today).arg(1)},  // apple, overdue
      {u"标签_还可学新词", tr_(texts().progress_new_left).arg(1)},
  };
  for (const Case& c : table) {
    auto* label = child<QLabel>(c.label);
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(accessible_name(label), c.name) << QString::fromUtf16(c.label).toStdString();
    EXPECT_TRUE(label->isVisible());
  }
  EXPECT_FALSE(child<QLabel>(u"标签_读取中")->isVisible());
  EXPECT_EQ(window->font().family(), control_font().family());
}

TEST_F(ProgressWindowTest, ChartsDescribeTheirDays) {
  auto* daily = child<QChartView>(u"图表_每日练习");
  auto* forecast = child<QChartView>(u"图表_复习预测");
  EXPECT_EQ(accessible_name(daily), tr_(texts().progress_charts));
  EXPECT_EQ(accessible_description(daily), tr_(texts().progress_chart_summary).arg(30).arg(5).arg(2).arg(3).arg("40%"));
  QTest::mouseClick(child<QRadioButton>(u"单选_90天"), Qt::LeftButton);
  EXPECT_EQ(accessible_description(daily), tr_(texts().progress_chart_summary).arg(90).arg(6).arg(3).arg(3).arg("50%"));
  // apple overdue, bear due tomorrow, cat the day after.
  EXPECT_EQ(accessible_description(forecast), tr_(texts().progress_forecast_summary).arg(3).arg(1).arg(1).arg(1));
}

TEST_F(ProgressWindowTest, CalendarTellsADayAndListsItsWords) {
  auto* calendar = window->findChild<CalendarView*>();
  ASSERT_NE(calendar, nullptr);
  EXPECT_EQ(calendar->tip_of(T - 1), tr_(texts().progress_calendar_tip).arg("2026-12-12").arg(2).arg(2).arg(0).arg(1));
  const QString summary = tr_(texts().progress_calendar_summary).arg(3).arg(6).arg(3);
  EXPECT_EQ(accessible_description(calendar), summary + "\n" + calendar->tip_of(T));
  const QPoint at = calendar->cell_of(T - 1).center();
  EXPECT_EQ(calendar->day_at(at), T - 1);
  QTest::mouseClick(calendar, Qt::LeftButton, {}, at);
  auto* table = child<QTableWidget>(u"表格_当天单词");
  ASSERT_TRUE(pump_until([&] { return table->isVisible(); }));
  ASSERT_EQ(table->rowCount(), 2);
  EXPECT_EQ(table->item(0, 0)->text(), "bear");
  EXPECT_EQ(table->item(1, 0)->text(), "cat");
  EXPECT_EQ(table->item(1, 3)->text(), tr_(texts().progress_rating_again));
  EXPECT_EQ(accessible_name(child<QLabel>(u"标签_当天单词")), tr_(texts().progress_day_words).arg("2026-12-12").arg(2));
}

// From the keyboard: the arrows choose a day (a column is a week), the
// description reads its counts, Enter lists its words.
TEST_F(ProgressWindowTest, CalendarDaysChosenByKeyboard) {
  auto* calendar = window->findChild<CalendarView*>();
  ASSERT_NE(calendar, nullptr);
  struct Step {
    Qt::Key key;
    int32_t day;
  };
  for (const Step& s : {Step{Qt::Key_Down, T}, Step{Qt::Key_Right, T}, Step{Qt::Key_Up, T - 1},
                        Step{Qt::Key_Left, T - 8}, Step{Qt::Key_Right, T - 1}, Step{Qt::Key_Home, 20430},
                        Step{Qt::Key_Up, 20430}, Step{Qt::Key_End, T}, Step{Qt::Key_Up, T - 1}}) {
    QTest::keyClick(calendar, s.key);
    EXPECT_EQ(calendar->chosen_day(), s.day) << s.key;
    EXPECT_TRUE(accessible_description(calendar).endsWith(calendar->tip_of(s.day))) << s.key;
  }
  QTest::keyClick(calendar, Qt::Key_Return);
  auto* heading = child<QLabel>(u"标签_当天单词");
  ASSERT_TRUE(pump_until([&] { return heading->isVisible(); }));
  EXPECT_EQ(accessible_name(heading), tr_(texts().progress_day_words).arg("2026-12-12").arg(2));
}

TEST_F(ProgressWindowTest, HardestWordsSortAndPractise) {
  auto* table = child<QTableWidget>(u"表格_最难的单词");
  ASSERT_EQ(table->rowCount(), 2);  // bear was always Good
  auto column = [&](int c) {
    QStringList out;
    for (int r = 0; r < table->rowCount(); ++r) out << table->item(r, c)->text();
    return out;
  };
  EXPECT_EQ(column(0), (QStringList{"cat", "apple"}));
  EXPECT_EQ(column(1), (QStringList{"猫", "苹果"}));
  EXPECT_EQ(column(2), (QStringList{"2", "0"}));  // Again grades
  table->sortByColumn(3, Qt::DescendingOrder);    // the share right at the first answer
  EXPECT_EQ(column(0), (QStringList{"apple", "cat"}));

  auto* practise = child<QPushButton>(u"按钮_练习这些词");
  ASSERT_TRUE(practise->isEnabled());
  QTest::mouseClick(practise, Qt::LeftButton);
  table->selectRow(1);
  QTest::mouseClick(practise, Qt::LeftButton);
  ASSERT_EQ(practised.size(), 2u);
  EXPECT_EQ(practised[0], (std::vector<std::string>{"apple", "cat"}));
  EXPECT_EQ(practised[1], (std::vector<std::string>{"cat"}));
}

TEST_F(ProgressWindowTest, SavesTheChartsAsPng) {
  const std::string file = history.path() + ".png";
  ASSERT_TRUE(window->save_charts(QString::fromStdString(file)));
  QImage image(QString::fromStdString(file), "PNG");
  ASSERT_FALSE(image.isNull());
  auto* daily = child<QChartView>(u"图表_每日练习");
  EXPECT_GE(image.height(), 2 * daily->height());
  EXPECT_FALSE(window->save_charts(QString::fromStdString(history.path() + "/no/such/dir/x.png")));
}

}  // namespace
}  // namespace vd::progress
