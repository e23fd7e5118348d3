// The word-list window 窗口_词库: every word of the vocabulary in a list box,
// the selected word's form and meaning in two edit boxes, a button that
// appends an empty word and one that writes the edit boxes into the selected
// word. Every read and change goes through the word store; the window holds
// nothing of the vocabulary: the list box has a row per record and reads a
// row's text from the store only when the row is shown (WordRows), so that a
// list of 100,000 words opens as fast as one of 34. UI thread only.
//
// Beyond those: the list's context menu imports word lists (with a preview)
// and exports the vocabulary, files dropped on the window are imported, and
// an import made while the window is open appends its words to the list.
#pragma once

#include <QDialog>

#include <cstdint>

#include "text/text.h"

class QAction;
class QLabel;
class QLineEdit;
class QListView;
class QMenu;
class QPushButton;

namespace vd {

class WordRows;

class WordListWindow : public QDialog {
  Q_OBJECT

 public:
  explicit WordListWindow(QWidget* parent = nullptr);

  // The selected item of the list, which is also the record index; -1 when
  // nothing is selected.
  int32_t selection_index() const;

  // Escape and the close button both end here: the closing question decides
  // whether the window goes.
  void reject() override;

 private:
  void created();
  void item_selected();
  void new_clicked();
  void save_clicked();
  bool may_close();
  void set_caption(const Text& count);
  void vocabulary_grown();
  void select_row(int32_t row);

  QListView* 列表框_单词列表;
  WordRows* rows_;
  QLabel* 标签1;
  QLineEdit* 编辑框_单词;
  QLabel* 标签2;
  QLineEdit* 编辑框_意思;
  QPushButton* 按钮_新建;
  QPushButton* 按钮_保存;
  // The list's context menu: 导入单词表… and 导出单词表….
  QMenu* 菜单_单词列表;
  QAction* 菜单项_导入;
  QAction* 菜单项_导出;

  bool selecting_from_code_ = false;
  bool asking_to_close_ = false;
};

}  // namespace vd
