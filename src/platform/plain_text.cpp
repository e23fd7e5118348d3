#include "platform/plain_text.h"

#include <QTextDocument>
#include <QWidget>

namespace vd {

QString plain_tooltip(const QString& text) {
  if (text.isEmpty()) return {};
  return Qt::convertFromPlainText(text, Qt::WhiteSpaceNormal);
}

void set_plain_tooltip(QWidget* widget, const QString& text) {
  widget->setToolTip(plain_tooltip(text));
  widget->setAccessibleDescription(text);
}

}  // namespace vd
