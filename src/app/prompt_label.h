// The prompt label 标签1: the drilled word's meaning and, on its last line,
// the letter count. It shows its text as typed (never as HTML); a meaning too
// long for the lines above the count is drawn smaller or shortened
// (platform/prompt_fit.h), while the label's text, its accessible name and
// its tool tip stay the whole prompt. The tool tip shows the whole meaning,
// with a notice about the word's pronunciation under it when there is one.
// It answers its double-click and right-button release. UI thread only.
#pragma once

#include <QLabel>
#include <functional>

#include "platform/prompt_fit.h"

namespace vd {

class PromptLabel : public QLabel {
 public:
  PromptLabel(QWidget* parent, std::function<void()>* double_clicked, std::function<void()>* right_released);

  // The whole prompt: the meaning, a line break and the letter-count line.
  void set_prompt(const QString& text);
  // Shown in the tool tip under the meaning; the empty text takes it away.
  void set_notice(const QString& notice);

  QString meaning() const;
  QString count_line() const;
  // How the meaning is drawn at the label's size and font.
  const PromptFit& fit() const;

 protected:
  void paintEvent(QPaintEvent* e) override;
  void mouseDoubleClickEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;

 private:
  void update_tooltip();

  std::function<void()>* double_clicked_;
  std::function<void()>* right_released_;
  QString notice_;
  // The fit and what it was made for.
  mutable PromptFit fit_{};
  mutable QString fit_text_;
  mutable QFont fit_font_;
  mutable QSize fit_box_;
};

}  // namespace vd
