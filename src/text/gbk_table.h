// The platform's GBK mapping as a table: the UTF-16 unit of every two-byte
// code and of every single high byte. It is built once, on first use (from
// any thread), from gbk::to_utf16, so a character decodes here exactly as the
// text layer's conversions decode it. Decoders that need the bytes behind
// each unit (the regular expressions), or speed (the JSON reader and
// writer), read it instead of converting whole texts.
#pragma once

#include <array>
#include <cstddef>

namespace vd::gbk {

// Two-byte codes: lead byte 0x81..0xFE, trail byte 0x40..0xFE.
inline constexpr int kTrailCount = 0xFE - 0x40 + 1;                 // 191
inline constexpr int kPairCount = (0xFE - 0x81 + 1) * kTrailCount;  // 126 * 191

struct Table {
  // Per two-byte code, at pair_index: its unit, or 0 where the code is not a
  // character of the platform's table (a user-defined area, a hole, a trail
  // byte 0x7F).
  std::array<char16_t, kPairCount> pair;
  // Per single byte 0x80..0xFF, at byte - 0x80: its unit, or 0 where the byte
  // is no character on its own.
  std::array<char16_t, 128> single;
};

const Table& table();

// True when the two bytes have the form of a two-byte code (whether or not
// the code is a character).
constexpr bool is_pair(unsigned char lead, unsigned char trail) {
  return lead >= 0x81 && lead <= 0xFE && trail >= 0x40 && trail <= 0xFE;
}
constexpr std::size_t pair_index(unsigned char lead, unsigned char trail) {
  return static_cast<std::size_t>(lead - 0x81) * kTrailCount + (trail - 0x40);
}

// The unit of a two-byte code; 0 when the bytes are no code or the code is
// not a character.
inline char16_t pair_unit(const Table& t, unsigned char lead, unsigned char trail) {
  return is_pair(lead, trail) ? t.pair[pair_index(lead, trail)] : char16_t{0};
}

}  // namespace vd::gbk
