#include "text/gbk_table.h"

#include <memory>
#include <string>

#include "text/text.h"

namespace vd::gbk {
namespace {

std::unique_ptr<Table> build() {
  auto t = std::make_unique<Table>();
  // Every code between line breaks, converted in one call: a code that is not
  // a character turns into replacement characters (plus its second byte) and
  // never swallows the line break, which is no trail byte.
  std::string probe;
  probe.reserve(kPairCount * 3 + 128 * 2);
  for (int lead = 0x81; lead <= 0xFE; ++lead)
    for (int trail = 0x40; trail <= 0xFE; ++trail) {
      probe += static_cast<char>(lead);
      probe += static_cast<char>(trail);
      probe += '\n';
    }
  for (int b = 0x80; b <= 0xFF; ++b) {
    probe += static_cast<char>(b);
    probe += '\n';
  }
  const std::u16string decoded = to_utf16(probe);
  // A code is a character when its line decodes to one unit that is not U+FFFD.
  std::size_t pos = 0;
  auto next_line = [&] {
    std::size_t end = decoded.find(u'\n', pos);
    if (end == std::u16string::npos) end = decoded.size();
    char16_t unit = (end - pos == 1 && decoded[pos] != 0xFFFD) ? decoded[pos] : 0;
    pos = end + 1;
    return unit;
  };
  for (char16_t& unit : t->pair) unit = next_line();
  for (char16_t& unit : t->single) unit = next_line();
  return t;
}

}  // namespace

const Table& table() {
  // Never destroyed: the save made while the process ends still reads it.
  static const Table* t = build().release();
  return *t;
}

}  // namespace vd::gbk
