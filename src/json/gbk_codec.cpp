#include "json/gbk_codec.h"

#include <memory>
#include <vector>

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
  // Decoding: every candidate pair, each followed by a line feed so that an
  // invalid pair (which decodes as U+FFFD plus its second byte) cannot run
  // into the next one.
  std::string probe;
  probe.reserve(126 * 191 * 3 + 128 * 2);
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
  std::u16string decoded = vd::gbk::to_utf16(probe);
  std::size_t pos = 0;
  auto next_piece = [&](char16_t& unit) {
    std::size_t end = decoded.find(u'\n', pos);
    if (end == std::u16string::npos) end = decoded.size();
    bool one = end - pos == 1 && decoded[pos] != 0xFFFD;
    unit = one ? decoded[pos] : 0;
    pos = end + 1;
  };
  for (int i = 0; i < 126 * 191; ++i) next_piece(t.pair[i]);
  for (int i = 0; i < 128; ++i) next_piece(t.single[i]);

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
  for (int b = 0x80; b <= 0xFF; ++b) offer(t.single[b - 0x80], static_cast<uint16_t>(b));
  for (int lead = 0x81; lead <= 0xFE; ++lead)
    for (int trail = 0x40; trail <= 0xFE; ++trail)
      offer(t.pair[(lead - 0x81) * 191 + (trail - 0x40)], static_cast<uint16_t>(lead << 8 | trail));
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
  static const std::unique_ptr<Tables> t = [] {
    auto made = std::make_unique<Tables>();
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
