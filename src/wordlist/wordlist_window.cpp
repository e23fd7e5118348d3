#include "wordlist/wordlist_window.h"

#include <QFont>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

#include <algorithm>

#include "app/ui.h"
#include "platform/qtext.h"
#include "store/vocab_store.h"

namespace vd {
namespace {

const Text kWordsPrefix = "\xB9\xB2";                       // "共"
const Text kWordsSuffix = "\xB8\xF6\xB5\xA5\xB4\xCA";       // "个单词"
const Text kWordLabel = "\xB5\xA5\xB4\xCA";                 // "单词"
const Text kMeaningLabel = "\xD2\xE2\xCB\xBC";              // "意思"
const Text kNewCaption = "\xD0\xC2\xBD\xA8";                // "新建"
const Text kSaveCaption = "\xB1\xA3\xB4\xE6";               // "保存"
const Text kFontFace = "\xCF\xBC\xF0\xCD\xCE\xC4\xBF\xAC";  // "霞鹜文楷"

const Text kNameFrom = "\xB5\xA5\xB4\xCA\xA3\xBA\xD3\xC9";     // "单词：由"
const Text kMeaningFrom = "\xD2\xE2\xCB\xBC\xA3\xBA\xD3\xC9";  // "意思：由"
const Text kChangedTo = "\xB8\xC4\xCE\xAA";                    // "改为"
// "注意：单词含有英文字母以外的字符，答题时只保留字母，这个单词永远答不对"
const Text kNeverAnswerable =
    "\xD7\xA2\xD2\xE2\xA3\xBA\xB5\xA5\xB4\xCA\xBA\xAC\xD3\xD0\xD3\xA2\xCE\xC4\xD7\xD6\xC4\xB8\xD2\xD4\xCD\xE2"
    "\xB5\xC4\xD7\xD6\xB7\xFB\xA3\xAC\xB4\xF0\xCC\xE2\xCA\xB1\xD6\xBB\xB1\xA3\xC1\xF4\xD7\xD6\xC4\xB8\xA3\xAC"
    "\xD5\xE2\xB8\xF6\xB5\xA5\xB4\xCA\xD3\xC0\xD4\xB6\xB4\xF0\xB2\xBB\xB6\xD4";

// "是否保存到本地，取消返回"
const Text kCloseQuestion =
    "\xCA\xC7\xB7\xF1\xB1\xA3\xB4\xE6\xB5\xBD\xB1\xBE\xB5\xD8\xA3\xAC\xC8\xA1\xCF\xFB\xB7\xB5\xBB\xD8";
const Text kCloseTitle = "\xD7\xF6\xB3\xF6\xC4\xE3\xB5\xC4\xD1\xA1\xD4\xF1";  // "做出你的选择"
// "发生了未知错误）"
const Text kUnknownError = "\xB7\xA2\xC9\xFA\xC1\xCB\xCE\xB4\xD6\xAA\xB4\xED\xCE\xF3\xA3\xA9";

// The window is 373 x 193 at 50,50 with its frame. As for the main window,
// the client area is what that leaves inside a fixed single frame (3-pixel
// sides, 23-pixel title bar); the window manager draws its own frame around
// it.
constexpr int kLeft = 50, kTop = 50;
constexpr int kClientWidth = 373 - 2 * 3, kClientHeight = 193 - 23 - 2 * 3;

// The answer box keeps ASCII letters only, so a word with anything else in
// it can never be typed as it is stored.
bool letters_only(const Text& word) {
  return std::all_of(word.begin(), word.end(), [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); });
}

QFont control_font() {
  QFont font(to_qstring(kFontFace));
  font.setPixelSize(12);
  font.setWeight(QFont::Normal);
  return font;
}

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
  标签1 = place(new QLabel(to_qstring(kWordLabel), this), u"标签1", 176, 24, 80, 24);
  编辑框_单词 = place(new QLineEdit(this), u"编辑框_单词", 176, 56, 88, 24);
  标签2 = place(new QLabel(to_qstring(kMeaningLabel), this), u"标签2", 176, 88, 80, 24);
  编辑框_意思 = place(new QLineEdit(this), u"编辑框_意思", 176, 120, 88, 24);
  按钮_新建 = place(new QPushButton(to_qstring(kNewCaption), this), u"按钮_新建", 280, 40, 80, 32);
  按钮_保存 = place(new QPushButton(to_qstring(kSaveCaption), this), u"按钮_保存", 280, 112, 80, 32);

  列表框_单词列表->setSelectionMode(QAbstractItemView::SingleSelection);
  // Enter in an edit box must not press a button, as a dialog's default
  // button would.
  按钮_新建->setAutoDefault(false);
  按钮_保存->setAutoDefault(false);

  connect(列表框_单词列表, &QListWidget::itemSelectionChanged, this, [this] {
    if (!selecting_from_code_) item_selected();
  });
  connect(按钮_新建, &QPushButton::clicked, this, [this] { new_clicked(); });
  connect(按钮_保存, &QPushButton::clicked, this, [this] { save_clicked(); });

  created();
}

int32_t WordListWindow::selection_index() const {
  const QList<QListWidgetItem*> selected = 列表框_单词列表->selectedItems();
  return selected.isEmpty() ? -1 : 列表框_单词列表->row(selected.first());
}

void WordListWindow::set_caption(const Text& count) { setWindowTitle(to_qstring(kWordsPrefix + count + kWordsSuffix)); }

void WordListWindow::created() {
  const int32_t n = text_to_int(vocab_access({.count_words = true}));
  set_caption(int_text(n));
  for (int32_t i = 0; i < n; ++i) {
    列表框_单词列表->addItem(to_qstring(vocab_access({.key = "Name", .index = i})));
  }
}

void WordListWindow::item_selected() {
  编辑框_单词->setText(to_qstring(vocab_access({.key = "Name", .index = selection_index()})));
  编辑框_意思->setText(to_qstring(vocab_access({.key = "Meaning", .index = selection_index()})));
}

void WordListWindow::new_clicked() {
  列表框_单词列表->addItem(QString());
  const int32_t n = text_to_int(vocab_access({.add_word = true}));
  selecting_from_code_ = true;
  列表框_单词列表->setCurrentRow(n - 1);
  selecting_from_code_ = false;
  编辑框_单词->clear();
  编辑框_意思->clear();
  set_caption(int_text(n));
}

void WordListWindow::save_clicked() {
  const Text old_name = vocab_access({.key = "Name", .index = selection_index()});
  const Text new_name =
      vocab_access({.key = "Name", .index = selection_index(), .value = from_qstring(编辑框_单词->text())});
  Text report = kNameFrom + old_name + kChangedTo + new_name + "\r\n";
  if (QListWidgetItem* item = 列表框_单词列表->item(selection_index())) item->setText(to_qstring(new_name));

  const Text old_meaning = vocab_access({.key = "Meaning", .index = selection_index()});
  const Text new_meaning =
      vocab_access({.key = "Meaning", .index = selection_index(), .value = from_qstring(编辑框_意思->text())});
  report += kMeaningFrom + old_meaning + kChangedTo + new_meaning;

  if (!letters_only(new_name)) report += "\r\n" + kNeverAnswerable;
  ui().message_box(report, Buttons::Ok);
}

bool WordListWindow::may_close() {
  switch (ui().message_box(kCloseQuestion, Buttons::YesNoCancel, kCloseTitle)) {
    case Answer::Yes:
      vocab_access({.save_file = true});
      return true;
    case Answer::No:
      return true;
    case Answer::Cancel:
      return false;
    default:
      // No answer at all: the box could not be shown or was taken away.
      ui().message_box(kUnknownError, Buttons::Ok);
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
