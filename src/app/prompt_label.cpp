#include "app/prompt_label.h"

#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>

#include "platform/plain_text.h"

namespace vd {

PromptLabel::PromptLabel(QWidget* parent, std::function<void()>* double_clicked, std::function<void()>* right_released)
    : QLabel(parent), double_clicked_(double_clicked), right_released_(right_released) {
  setTextFormat(Qt::PlainText);
}

void PromptLabel::set_prompt(const QString& text) {
  setText(text);
  setAccessibleName(text);
  update_tooltip();
}

void PromptLabel::set_notice(const QString& notice) {
  notice_ = notice;
  update_tooltip();
}

QString PromptLabel::meaning() const {
  const qsizetype end = text().lastIndexOf(u'\n');
  return end < 0 ? text() : text().left(end);
}

QString PromptLabel::count_line() const {
  const qsizetype end = text().lastIndexOf(u'\n');
  return end < 0 ? QString() : text().mid(end + 1);
}

void PromptLabel::update_tooltip() {
  const QString whole = meaning();
  set_plain_tooltip(this, notice_.isEmpty() ? whole : whole.isEmpty() ? notice_ : whole + u'\n' + notice_);
}

const PromptFit& PromptLabel::fit() const {
  const QSize box = contentsRect().size();
  if (fit_text_ != text() || fit_font_ != font() || fit_box_ != box || fit_.pixel_size == 0) {
    fit_ = fit_prompt(meaning(), count_line(), font(), box);
    fit_text_ = text();
    fit_font_ = font();
    fit_box_ = box;
  }
  return fit_;
}

void PromptLabel::paintEvent(QPaintEvent* e) {
  const PromptFit& f = fit();
  const int own_size = font().pixelSize() > 0 ? font().pixelSize() : fontInfo().pixelSize();
  if (!f.shortened && f.pixel_size == own_size) {
    QLabel::paintEvent(e);  // the whole prompt fits as it is
    return;
  }
  QPainter p(this);
  drawFrame(&p);
  const QRect box = contentsRect();
  QFont smaller = font();
  smaller.setPixelSize(f.pixel_size);
  const int meaning_height =
      QFontMetrics(smaller).boundingRect(QRect(0, 0, box.width(), 1 << 20), prompt_text_flags(), f.meaning).height();
  p.setFont(smaller);
  style()->drawItemText(&p, QRect(box.left(), box.top(), box.width(), meaning_height), prompt_text_flags(), palette(),
                        isEnabled(), f.meaning, foregroundRole());
  p.setFont(font());
  style()->drawItemText(&p, QRect(box.left(), box.top() + meaning_height, box.width(), box.height() - meaning_height),
                        prompt_text_flags(), palette(), isEnabled(), count_line(), foregroundRole());
}

void PromptLabel::mouseDoubleClickEvent(QMouseEvent* e) {
  if (e->button() == Qt::LeftButton && *double_clicked_) (*double_clicked_)();
}

void PromptLabel::mouseReleaseEvent(QMouseEvent* e) {
  if (e->button() == Qt::RightButton && *right_released_) (*right_released_)();
  QLabel::mouseReleaseEvent(e);
}

}  // namespace vd
