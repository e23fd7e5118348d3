// Helpers shared by the JSON tests.
#pragma once

#include <string>
#include <vector>

#include "json/json_document.h"
#include "text/text.h"

namespace vd::test {

// GBK text from UTF-8 source text.
inline Text G(const char* utf8) { return gbk::from_utf8(utf8); }

inline std::string join(const std::vector<Text>& pieces) {
  std::string out;
  for (std::size_t i = 0; i < pieces.size(); ++i) out += (i ? "|" : "") + pieces[i];
  return out;
}

}  // namespace vd::test
