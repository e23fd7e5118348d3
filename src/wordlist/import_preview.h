// The preview of an import, a window of its own: what reading the files
// found (per file its format and encoding, the numbers, the first skipped
// lines) and, on tabs, the new words, the words already there, the meanings
// that differ, the phrases and the skipped lines. 导入 accepts it (with or
// without replacing the meanings that differ), 取消 and Escape reject it;
// the preview itself changes nothing. UI thread only.
#pragma once

#include <QDialog>
#include <memory>

#include "wordbook/wordbook.h"

class QCheckBox;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;

namespace vd {

class ImportPreview : public QDialog {
  Q_OBJECT

 public:
  ImportPreview(std::shared_ptr<const wordbook::ImportPlan> plan, QWidget* parent = nullptr);

  const wordbook::ImportPlan& plan() const { return *plan_; }
  // Whether the meanings that differ are to be replaced by the file's.
  bool replace_differing() const;
  // The learner ticked 选择框_学习计划 (offered for a book of 100 new words or more).
  bool turn_plan_on() const;
  static constexpr std::size_t kPlanOfferWords = 100;

 private:
  std::shared_ptr<const wordbook::ImportPlan> plan_;
  QPlainTextEdit* 编辑框_摘要;
  QTabWidget* 分页_内容;
  QCheckBox* 选择框_替换释义;
  QCheckBox* 选择框_学习计划 = nullptr;
  QPushButton* 按钮_导入;
  QPushButton* 按钮_取消;
};

}  // namespace vd
