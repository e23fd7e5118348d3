// GBK text at the widget boundary.
#pragma once

#include <QString>

#include "text/text.h"

namespace vd {

inline QString to_qstring(const Text& gbk) {
  std::u16string u = gbk::to_utf16(gbk);
  return QString(reinterpret_cast<const QChar*>(u.data()), static_cast<qsizetype>(u.size()));
}
inline Text from_qstring(const QString& s) {
  return gbk::from_utf16(
      std::u16string_view(reinterpret_cast<const char16_t*>(s.utf16()), static_cast<size_t>(s.size())));
}

}  // namespace vd
