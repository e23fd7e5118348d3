#include "platform/font.h"

#include "platform/qtext.h"
#include "text/texts.h"

namespace vd {

QFont control_font() {
  QFont font(to_qstring(texts().font_name));
  font.setPixelSize(12);
  font.setWeight(QFont::Normal);
  return font;
}

}  // namespace vd
