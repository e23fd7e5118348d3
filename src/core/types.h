// The program's text type. Its conversions live in text/text.h.
#pragma once

#include <string>

namespace vd {

// A text in the program's code page, GBK (code page 936). Lengths and
// positions count bytes, so a Chinese character counts two; the empty text
// means "nothing".
using Text = std::string;

}  // namespace vd
