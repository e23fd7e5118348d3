// The font of every control of the program's windows.
#pragma once

#include <QFont>

namespace vd {

// 霞鹜文楷, 12 pixels, regular.
QFont control_font();

}  // namespace vd
