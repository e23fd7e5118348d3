#include "wordlist/wordlist_window.h"

#include <QFont>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>

#include "core/ui.h"
#include "history/history.h"
#include "platform/font.h"
#include "platform/plain_text.h"
#include "platform/qtext.h"
#include "progress/progress_window.h"
#include "store/word_store.h"
#include "text/texts.h"
#include "wordlist/file_drop.h"
#include "wordlist/word_books.h"

namespace vd {
namespace {

// The window is 373 x 193 at 50,50 with its frame. As for the main window,
// the client area is what that leaves inside a fixed single frame (3-pixel
// sides, 23-pixel title bar); the window manager draws its own frame around
// it.
constexpr int kLeft = 50, kTop = 50;
constexpr int kClientWidth = 373 - 2 * 3, kClientHeight = 193 - 23 - 2 * 3;

template <class W>
W* place(W* widget, const char16_t* name, int x, int y, int w, int h) {
  widget->setObjectName(QString::fromUtf16(name));
  widget->setGeometry(x, y, w, h);
  widget->setFont(control_font());
  return widget;
}

}  // namespace

WordListWindow::WordListWindow(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                          Qt::MSWindowsFixedSizeDialogHint) {
  setObjectName(QStringLiteral(u"窗口_词库"));
  setFixedSize(kClientWidth, kClientHeight);
  move(kLeft, kTop);

  列表框_单词列表 = place(new QListWidget(this), u"列表框_单词列表", 8, 8, 160, 152);
  标签1 = place(new QLabel(to_qstring(texts().word_label), this), u"标签1", 176, 24, 80, 24);
  编辑框_单词 = place(new QLineEdit(this), u"编辑框_单词", 176, 56, 88, 24);
  标签2 = place(new QLabel(to_qstring(texts().meaning_label), this), u"标签2", 176, 88, 80, 24);
  编辑框_意思 = place(new QLineEdit(this), u"编辑框_意思", 176, 120, 88, 24);
  按钮_新建 = place(new QPushButton(to_qstring(texts().new_caption), this), u"按钮_新建", 280, 40, 80, 32);
  按钮_保存 = place(new QPushButton(to_qstring(texts().save_caption), this), u"按钮_保存", 280, 112, 80, 32);

  列表框_单词列表->setSelectionMode(QAbstractItemView::SingleSelection);
  // Enter in an edit box must not press a button, as a dialog's default
  // button would.
  按钮_新建->setAutoDefault(false);
  按钮_保存->setAutoDefault(false);

  connect(列表框_单词列表, &QListWidget::itemSelectionChanged, this, [this] {
    if (!selecting_from_code_) item_selected();
  });
  // A meaning longer than its box shows whole in the box's tool tip.
  connect(编辑框_意思, &QLineEdit::textChanged, this,
          [this](const QString& meaning) { set_plain_tooltip(编辑框_意思, meaning); });
  connect(按钮_新建, &QPushButton::clicked, this, [this] { new_clicked(); });
  connect(按钮_保存, &QPushButton::clicked, this, [this] { save_clicked(); });

  菜单_单词列表 = new QMenu(this);
  菜单_单词列表->setObjectName(QStringLiteral(u"菜单_单词列表"));
  菜单项_导入 = 菜单_单词列表->addAction(to_qstring(texts().import_action));
  菜单项_导入->setObjectName(QStringLiteral(u"菜单项_导入"));
  菜单项_导出 = 菜单_单词列表->addAction(to_qstring(texts().export_action));
  菜单项_导出->setObjectName(QStringLiteral(u"菜单项_导出"));
  connect(菜单项_导入, &QAction::triggered, this, [this] { choose_import_files(this); });
  connect(菜单项_导出, &QAction::triggered, this, [this] { choose_export_file(this); });
  QAction* progress = 菜单_单词列表->addAction(to_qstring(texts().progress_action));
  progress->setObjectName(QStringLiteral(u"菜单项_学习进度"));
  connect(progress, &QAction::triggered, this, [] { open_progress_window(); });
  列表框_单词列表->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(列表框_单词列表, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& at) { 菜单_单词列表->popup(列表框_单词列表->viewport()->mapToGlobal(at)); });
  accept_file_drops(this, [this](const std::vector<std::string>& files) { start_import(files, this); });
  connect(&import_events(), &ImportEvents::applied, this, [this] { vocabulary_grown(); });

  created();
}

int32_t WordListWindow::selection_index() const {
  const QList<QListWidgetItem*> selected = 列表框_单词列表->selectedItems();
  return selected.isEmpty() ? -1 : 列表框_单词列表->row(selected.first());
}

void WordListWindow::set_caption(const Text& count) {
  setWindowTitle(to_qstring(texts().words_prefix + count + texts().words_suffix));
}

void WordListWindow::created() {
  const int32_t n = words().size();
  set_caption(int_text(n));
  for (int32_t i = 0; i < n; ++i) {
    列表框_单词列表->addItem(to_qstring(words().name(i)));
  }
}

// An import appends its new words at the end of the vocabulary: the list
// takes them in the same order, so that item k still shows record k.
void WordListWindow::vocabulary_grown() {
  const int32_t n = words().size();
  for (int32_t i = 列表框_单词列表->count(); i < n; ++i) 列表框_单词列表->addItem(to_qstring(words().name(i)));
  set_caption(int_text(n));
}

void WordListWindow::item_selected() {
  编辑框_单词->setText(to_qstring(words().name(selection_index())));
  编辑框_意思->setText(to_qstring(words().meaning(selection_index())));
}

void WordListWindow::new_clicked() {
  列表框_单词列表->addItem(QString());
  const int32_t n = words().add_empty();
  selecting_from_code_ = true;
  列表框_单词列表->setCurrentRow(n - 1);
  selecting_from_code_ = false;
  编辑框_单词->clear();
  编辑框_意思->clear();
  set_caption(int_text(n));
}

void WordListWindow::save_clicked() {
  const Text old_name = words().name(selection_index());
  const Text new_name = words().set_name(selection_index(), from_qstring(编辑框_单词->text()));
  // The word keeps its reviews and memory under its corrected spelling.
  if (new_name != old_name) history().rename(gbk::to_utf8(old_name), gbk::to_utf8(new_name));
  Text report = texts().name_from + old_name + texts().changed_to + new_name + "\r\n";
  if (QListWidgetItem* item = 列表框_单词列表->item(selection_index())) item->setText(to_qstring(new_name));

  const Text old_meaning = words().meaning(selection_index());
  const Text new_meaning = words().set_meaning(selection_index(), from_qstring(编辑框_意思->text()));
  report += texts().meaning_from + old_meaning + texts().changed_to + new_meaning;

  ui().message_box(report, Buttons::Ok);
}

bool WordListWindow::may_close() {
  switch (ui().message_box(texts().close_question, Buttons::YesNoCancel, texts().close_title)) {
    case Answer::Yes:
      words().save();
      return true;
    case Answer::No:
      return true;
    case Answer::Cancel:
      return false;
    default:
      // No answer at all: the box could not be shown or was taken away.
      ui().message_box(texts().unknown_error, Buttons::Ok);
      return false;
  }
}

void WordListWindow::reject() {
  // While the question is open the window still takes input; a second
  // Escape must not ask again.
  if (asking_to_close_) return;
  asking_to_close_ = true;
  const bool close = may_close();
  asking_to_close_ = false;
  if (close) QDialog::reject();
}

}  // namespace vd
