#include "app/study_ui.h"

#include <QCheckBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>
#include <algorithm>
#include <filesystem>

#include "core/shared_state.h"
#include "core/threads.h"
#include "core/ui.h"
#include "drill/next_word.h"
#include "drill/study.h"
#include "history/history.h"
#include "platform/font.h"
#include "platform/qtext.h"
#include "platform/ui_thread.h"
#include "store/vocab_store.h"
#include "text/texts.h"

namespace vd {
namespace {

namespace fs = std::filesystem;

constexpr int kKeptHistoryBackups = 30;
constexpr const char* kHistoryBackupPrefix = "学习记录-";

// The vocabulary's daily copy is 备份/词库-STAMP.json; the history's goes
// beside it as 备份/学习记录-STAMP.db, and the newest 30 of those are kept.
void back_up_history(const std::string& vocabulary_copy) {
  // File names are bytes (UTF-8) on this platform.
  const fs::path copy(vocabulary_copy);
  const std::string stem = copy.stem().string();
  const std::size_t dash = stem.find('-');
  const std::string stamp = dash == std::string::npos ? stem : stem.substr(dash + 1);
  const fs::path target = copy.parent_path() / (std::string(kHistoryBackupPrefix) + stamp + ".db");
  history().back_up_to(target.string());

  std::vector<fs::path> kept;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(copy.parent_path(), ec)) {
    const std::string name = entry.path().filename().string();
    if (name.rfind(kHistoryBackupPrefix, 0) == 0 && entry.path().extension() == ".db") kept.push_back(entry.path());
  }
  std::sort(kept.begin(), kept.end());
  for (std::size_t i = 0; i + kKeptHistoryBackups < kept.size(); ++i) fs::remove(kept[i], ec);
}

class PlanWindow : public QDialog {
 public:
  PlanWindow() {
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(to_qstring(texts().plan_title));
    setFont(control_font());
    const PlanSettings s = history().settings();

    enable_ = new QCheckBox(to_qstring(texts().plan_enable), this);
    enable_->setObjectName(QStringLiteral("plan_on"));
    enable_->setChecked(s.on);
    per_day_ = new QSpinBox(this);
    per_day_->setObjectName(QStringLiteral("new_per_day"));
    per_day_->setRange(0, kMaxNewPerDay);
    per_day_->setValue(s.new_per_day);
    retention_ = new QDoubleSpinBox(this);
    retention_->setObjectName(QStringLiteral("retention"));
    retention_->setRange(kMinRetention, kMaxRetention);
    retention_->setSingleStep(0.01);
    retention_->setDecimals(2);
    retention_->setValue(s.retention);
    auto* explain = new QLabel(to_qstring(texts().plan_explain), this);
    explain->setWordWrap(true);
    explain->setTextFormat(Qt::PlainText);
    counts_ = new QLabel(this);
    counts_->setTextFormat(Qt::PlainText);
    counts_->setObjectName(QStringLiteral("plan_counts"));

    auto* form = new QFormLayout;
    form->addRow(to_qstring(texts().plan_new_per_day), per_day_);
    form->addRow(to_qstring(texts().plan_retention), retention_);
    auto* buttons = new QDialogButtonBox(this);
    buttons->addButton(to_qstring(texts().plan_ok), QDialogButtonBox::AcceptRole);
    buttons->addButton(to_qstring(texts().plan_cancel), QDialogButtonBox::RejectRole);
    connect(buttons, &QDialogButtonBox::accepted, this, [this] {
      history().set_settings({enable_->isChecked(), per_day_->value(), retention_->value()});
      accept();
    });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(enable_);
    layout->addLayout(form);
    layout->addWidget(explain);
    layout->addWidget(counts_);
    layout->addWidget(buttons);
    setMinimumWidth(360);

    // Today's figures need the vocabulary, which another thread may hold.
    QPointer<QLabel> counts = counts_;
    start_thread([counts] {
      const Text line = plan_status_line(/*even_when_off=*/true);
      run_on_ui([&] {
        if (counts) counts->setText(to_qstring(line).trimmed());
      });
    });
  }

 private:
  QCheckBox* enable_;
  QSpinBox* per_day_;
  QDoubleSpinBox* retention_;
  QLabel* counts_;
};

QPointer<PlanWindow> g_plan_window;

}  // namespace

void open_study_history() {
  history().open(history_file_path());
  set_daily_backup_hook(back_up_history);
}

void open_plan_window() {
  // A window answered a moment ago is closed but not yet deleted: a new one.
  if (!g_plan_window || !g_plan_window->isVisible()) {
    g_plan_window = new PlanWindow;
    g_plan_window->show();
  }
  g_plan_window->raise();
  g_plan_window->activateWindow();
}

void start_error_drill(std::vector<std::string> names) {
  start_thread([names = std::move(names)]() mutable {
    history().flush();
    if (names.empty()) names = missed_words(history_file_path());
    if (!start_error_run(names)) {
      ui().notify(texts().error_drill_none);
      return;
    }
    // During a rest the run begins with the word the rest's end draws.
    if (!ui().window_visible()) return;
    g_attempts = 0;  // the word on the label goes back undrilled
    pick_next_word();
  });
}

}  // namespace vd
