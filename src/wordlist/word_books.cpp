#include "wordlist/word_books.h"

#include <QApplication>
#include <QFileDialog>
#include <QPointer>
#include <atomic>
#include <memory>
#include <utility>

#include "core/threads.h"
#include "core/ui.h"
#include "history/history.h"
#include "platform/qtext.h"
#include "platform/ui_thread.h"
#include "text/texts.h"
#include "wordbook/wordbook.h"
#include "wordlist/import_preview.h"
#include "wordlist/wordlist.h"

namespace vd {
namespace {

using wordbook::ImportPlan;
constexpr wordbook::Language kChinese = wordbook::Language::kChinese;

// From start_import until the plan is refused, cancelled or applied.
std::atomic<bool> g_running{false};
// The preview on the screen (UI thread).
QPointer<ImportPreview> g_preview;

QString text(const Text& t) { return to_qstring(t); }

// The window a preview opens over when nobody says which: a modal window
// (the word list), else the main window while it is shown (not in a rest).
QWidget* front_window() {
  QWidget* modal = QApplication::activeModalWidget();
  // A file dialog goes soon, and would take a preview made its child with it.
  while (qobject_cast<QFileDialog*>(modal)) modal = modal->parentWidget();
  if (modal) return modal;
  QWidget* main = wordlist_parent();
  return main && main->isVisible() ? main : nullptr;
}

void bring_forward(QWidget* w) {
  w->show();
  w->raise();
  w->activateWindow();
}

// Worker thread: the import as one piece of store work and one save, then
// the windows are told and the learner is told.
void apply(const std::shared_ptr<const ImportPlan>& plan, bool replace_differing) {
  const wordbook::ImportResult result = wordbook::apply_import(*plan, replace_differing);
  post_to_ui([] { emit import_events().applied(); });
  g_running = false;
  ui().message_box(gbk::from_utf8(wordbook::result_summary(result, kChinese)), Buttons::Ok);
}

// UI thread: the preview of a plan whose files were all read.
void show_preview(std::shared_ptr<const ImportPlan> plan, QWidget* owner) {
  // Like the program's boxes, the preview is not to open under the main
  // window, which stays on top: that is switched off first (the window is
  // shown again with the new setting) and put back when the preview goes.
  const bool topmost = ui().topmost();
  ui().set_topmost(false);
  auto* preview = new ImportPreview(plan, owner);
  preview->setAttribute(Qt::WA_DeleteOnClose);
  preview->setWindowModality(owner ? Qt::WindowModal : Qt::NonModal);
  g_preview = preview;
  // A preview that goes without an answer (its window taken away) is a cancel.
  auto answered = std::make_shared<bool>(false);
  QObject::connect(preview, &QObject::destroyed, [answered] {
    if (!*answered) g_running = false;
  });
  QObject::connect(preview, &QDialog::finished, preview, [preview, plan, topmost, answered](int result) {
    *answered = true;
    const bool replace = preview->replace_differing();
    ui().set_topmost(topmost);
    if (result != QDialog::Accepted) {
      g_running = false;
      return;
    }
    if (preview->turn_plan_on()) {
      PlanSettings s = history().settings();
      s.on = true;
      history().set_settings(s);
    }
    start_thread([plan, replace] { apply(plan, replace); });
  });
  bring_forward(preview);
}

}  // namespace

ImportEvents& import_events() {
  static auto* events = new ImportEvents;  // lives as long as the program
  return *events;
}

bool import_running() { return g_running; }

ImportPreview* open_preview() { return g_preview.data(); }

bool start_import(const std::vector<std::string>& paths, QWidget* parent) {
  if (paths.empty()) return false;
  if (g_running.exchange(true)) {
    if (g_preview) bring_forward(g_preview);
    return false;
  }
  QPointer<QWidget> owner = parent ? parent : front_window();
  start_thread([paths, owner] {
    auto plan = std::make_shared<const ImportPlan>(wordbook::plan_import(paths));
    if (!plan->ok) {
      g_running = false;
      ui().message_box(texts().nothing_imported + "\r\n" + gbk::from_utf8(wordbook::plan_error_text(*plan, kChinese)),
                       Buttons::Ok);
      return;
    }
    post_to_ui([plan, owner] { show_preview(plan, owner.data()); });
  });
  return true;
}

void choose_import_files(QWidget* parent) {
  auto* dialog = new QFileDialog(parent, text(texts().import_dialog_title));
  dialog->setObjectName(QStringLiteral(u"文件框_导入"));
  // Qt's own dialog, the same on every desktop (and driven by keys alike).
  dialog->setOption(QFileDialog::DontUseNativeDialog);
  dialog->setFileMode(QFileDialog::ExistingFiles);
  dialog->setNameFilters({text(texts().word_list_files), text(texts().csv_files), text(texts().tsv_files),
                          text(texts().anki_files), text(texts().word_book_files), text(texts().kvtml_files),
                          text(texts().all_files)});
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  QPointer<QWidget> owner = parent;
  QObject::connect(dialog, &QFileDialog::filesSelected, dialog, [owner](const QStringList& files) {
    std::vector<std::string> paths;
    for (const QString& f : files) paths.push_back(f.toStdString());
    start_import(paths, owner.data());
  });
  dialog->open();
}

void choose_export_file(QWidget* parent) {
  auto* dialog = new QFileDialog(parent, text(texts().export_dialog_title));
  dialog->setObjectName(QStringLiteral(u"文件框_导出"));
  dialog->setOption(QFileDialog::DontUseNativeDialog);
  dialog->setAcceptMode(QFileDialog::AcceptSave);
  dialog->setFileMode(QFileDialog::AnyFile);
  // A name typed without an extension takes the chosen filter's.
  const QStringList filters = {text(texts().csv_files), text(texts().tsv_files), text(texts().anki_files),
                               text(texts().word_book_files)};
  const QStringList suffixes = {QStringLiteral("csv"), QStringLiteral("tsv"), QStringLiteral("txt"),
                                QStringLiteral("json")};
  dialog->setNameFilters(filters);
  dialog->setDefaultSuffix(suffixes[0]);
  QObject::connect(dialog, &QFileDialog::filterSelected, dialog, [dialog, filters, suffixes](const QString& f) {
    const qsizetype i = filters.indexOf(f);
    if (i >= 0) dialog->setDefaultSuffix(suffixes[i]);
  });
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  QObject::connect(dialog, &QFileDialog::fileSelected, dialog,
                   [](const QString& file) { export_to(file.toStdString()); });
  dialog->open();
}

void export_to(const std::string& path) {
  start_thread([path] {
    const std::optional<wordbook::ExportFormat> format = wordbook::export_format_for(path);
    if (!format) {
      ui().message_box(texts().unknown_export_extension, Buttons::Ok);
      return;
    }
    const wordbook::ExportResult result = wordbook::export_vocabulary(path, *format);
    ui().message_box(gbk::from_utf8(wordbook::export_summary(result, kChinese)), Buttons::Ok);
  });
}

}  // namespace vd
