// The history beside the vocabulary: opened with the program's files, and
// copied with the vocabulary's daily backup, the newest 30 kept.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "app/study_ui.h"
#include "core/shared_state.h"
#include "core/ui.h"
#include "history/history.h"
#include "store/vocab_store.h"
#include "support/fake_ui.h"
#include "support/temp_dir.h"

namespace vd {
namespace {

namespace fs = std::filesystem;

std::vector<std::string> history_backups(const std::string& dir) {
  std::vector<std::string> out;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(dir, ec)) {
    const std::string name = e.path().filename().string();
    if (name.rfind("学习记录-", 0) == 0 && e.path().extension() == ".db") out.push_back(name);
  }
  std::sort(out.begin(), out.end());
  return out;
}

TEST(StudyHistory, IsBackedUpWithTheVocabularysDailyCopy) {
  testing::TempDir dir;
  testing::FakeUi ui;
  set_ui(&ui);
  set_data_dir(dir.path());
  vocab_close();
  vocab_access();  // the vocabulary file exists: the day's first save backs it up
  open_study_history();
  ASSERT_EQ(history().status(), HistoryStatus::kRecording);
  FinishedWord w;
  w.time = w.drawn = 1797156000;
  w.word = "guess";
  w.first_answer = "guess";
  ASSERT_TRUE(history().record(w));

  // Older copies of the history: the newest 30 are kept.
  const std::string backups = dir.path() + "/备份";
  fs::create_directories(backups);
  for (int i = 0; i < 31; ++i) {
    std::ofstream(backups + "/学习记录-200001" + (i < 9 ? "0" : "") + std::to_string(i + 1) + "-000000.db") << "old";
  }
  set_daily_backups(true);
  vocab_access({.save_file = true});
  set_daily_backups(false);

  const std::vector<std::string> kept = history_backups(backups);
  ASSERT_EQ(kept.size(), 30u);
  const std::string newest = backups + "/" + kept.back();
  EXPECT_EQ(kept.front(), "学习记录-20000103-000000.db");  // the two oldest went
  // The copy is named after the vocabulary's, and is a whole database.
  bool vocabulary_copy = false;
  for (const auto& e : fs::directory_iterator(backups)) {
    vocabulary_copy |=
        e.path().filename().string() == "词库-" + kept.back().substr(std::string("学习记录-").size(), 15) + ".json";
  }
  EXPECT_TRUE(vocabulary_copy) << kept.back();
  history().close();
  ASSERT_EQ(history().open(newest), HistoryStatus::kRecording);
  EXPECT_TRUE(history().card("guess"));
  history().close();
  vocab_close();
  set_ui(nullptr);
}

}  // namespace
}  // namespace vd

#include <QApplication>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>

#include "core/threads.h"
#include "support/qt_wait.h"

namespace vd {
namespace {

QWidget* plan_window() {
  for (QWidget* w : QApplication::topLevelWidgets()) {
    if (w->isVisible() && w->findChild<QCheckBox*>(QStringLiteral("plan_on"))) return w;
  }
  return nullptr;
}

// The 学习计划 window shows the settings, keeps what 确定 takes, and changes
// nothing on 取消; a second opening raises the one window.
TEST(StudyHistory, ThePlanWindowSetsThePlan) {
  testing::TempDir dir;
  testing::FakeUi ui;
  set_ui(&ui);
  set_data_dir(dir.path());
  vocab_close();
  ASSERT_EQ(history().open(dir.path() + "/" + kHistoryFileName), HistoryStatus::kRecording);
  history().set_settings({.on = false, .new_per_day = 12, .retention = 0.88});

  open_plan_window();
  QWidget* w = plan_window();
  ASSERT_NE(w, nullptr);
  open_plan_window();
  EXPECT_EQ(plan_window(), w);
  EXPECT_FALSE(w->findChild<QCheckBox*>(QStringLiteral("plan_on"))->isChecked());
  EXPECT_EQ(w->findChild<QSpinBox*>(QStringLiteral("new_per_day"))->value(), 12);
  EXPECT_DOUBLE_EQ(w->findChild<QDoubleSpinBox*>(QStringLiteral("retention"))->value(), 0.88);
  // Today's figures arrive from a worker.
  auto* counts = w->findChild<QLabel*>(QStringLiteral("plan_counts"));
  ASSERT_NE(counts, nullptr);
  EXPECT_TRUE(testing::pump_until([&] { return !counts->text().isEmpty(); }));

  w->findChild<QCheckBox*>(QStringLiteral("plan_on"))->setChecked(true);
  w->findChild<QSpinBox*>(QStringLiteral("new_per_day"))->setValue(30);
  w->findChild<QDialogButtonBox*>()->buttons().at(1)->click();  // 取消
  EXPECT_EQ(history().settings(), (PlanSettings{false, 12, 0.88}));

  open_plan_window();
  w = plan_window();
  ASSERT_NE(w, nullptr);
  w->findChild<QCheckBox*>(QStringLiteral("plan_on"))->setChecked(true);
  w->findChild<QSpinBox*>(QStringLiteral("new_per_day"))->setValue(30);
  for (QAbstractButton* b : w->findChild<QDialogButtonBox*>()->buttons()) {
    if (b->text() == QStringLiteral("确定")) b->click();
  }
  EXPECT_EQ(history().settings(), (PlanSettings{true, 30, 0.88}));
  EXPECT_TRUE(testing::pump_until([] { return plan_window() == nullptr && running_threads() == 0; }));
  history().close();
  vocab_close();
  set_ui(nullptr);
}

}  // namespace
}  // namespace vd
