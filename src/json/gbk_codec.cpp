#include "json/gbk_codec.h"

#include <memory>
#include <vector>

#include "text/gbk_table.h"
#include "text/text.h"

namespace vd::json::gbk_codec {

namespace {

// Characters that JSON text writes as \u escapes whatever the code page holds.
bool always_escaped(char16_t u) {
  return (u >= 0x7F && u <= 0x9F) || u == 0xAD || (u >= 0x600 && u <= 0x604) || u == 0x70F || u == 0x17B4 ||
         u == 0x17B5 || (u >= 0x200C && u <= 0x200F) || (u >= 0x2028 && u <= 0x202F) || (u >= 0x2060 && u <= 0x206F) ||
         u == 0xFEFF || u >= 0xFFF0 || (u >= 0xD800 && u <= 0xDFFF);
}

void build(Tables& t) {
  t.codes = &gbk::table();
  const gbk::Table& codes = *t.codes;

  // Encoding: the inverse of the decoding, so that every character written as
  // itself reads back as itself. Where several codes decode to one character,
  // the text layer's own choice is taken.
  std::fill(std::begin(t.json_code), std::end(t.json_code), uint16_t{0});
  std::vector<char16_t> shared;
  auto offer = [&](char16_t u, uint16_t code) {
    if (u < 0x80) return;
    if (t.json_code[u] == 0)
      t.json_code[u] = code;
    else
      shared.push_back(u);
  };
  for (int b = 0x80; b <= 0xFF; ++b) offer(codes.single[b - 0x80], static_cast<uint16_t>(b));
  for (int lead = 0x81; lead <= 0xFE; ++lead)
    for (int trail = 0x40; trail <= 0xFE; ++trail)
      offer(codes.pair[gbk::pair_index(lead, trail)], static_cast<uint16_t>(lead << 8 | trail));
  for (char16_t u : shared) {
    std::string bytes = vd::gbk::from_utf16(std::u16string(1, u));
    uint16_t code = 0;
    if (bytes.size() == 1) code = static_cast<unsigned char>(bytes[0]);
    if (bytes.size() == 2)
      code = static_cast<uint16_t>(static_cast<unsigned char>(bytes[0]) << 8 | static_cast<unsigned char>(bytes[1]));
    int len;
    auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    if (code && bytes[0] & 0x80 && decode(t, p, p + bytes.size(), len) == u && len == int(bytes.size()))
      t.json_code[u] = code;
  }
  for (uint32_t u = 0x80; u <= 0xFFFF; ++u)
    if (always_escaped(static_cast<char16_t>(u))) t.json_code[u] = 0;
}

}  // namespace

const Tables& tables() {
  // Never destroyed: the save made while the process ends still writes with it.
  static const Tables* t = [] {
    auto* made = new Tables;
    build(*made);
    return made;
  }();
  return *t;
}

void append_utf16(std::u16string& out, std::string_view gbk) {
  const Tables& t = tables();
  auto* p = reinterpret_cast<const unsigned char*>(gbk.data());
  auto* end = p + gbk.size();
  while (p < end) {
    if (*p < 0x80) {
      out += static_cast<char16_t>(*p++);
      continue;
    }
    int len;
    out += decode(t, p, end, len);
    p += len;
  }
}

}  // namespace vd::json::gbk_codec
