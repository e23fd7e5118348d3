// The program's text: GBK (code page 936) bytes. Lengths and positions count
// bytes; a Chinese character counts two. Conversions to and from UTF-16 and
// UTF-8 go through glibc iconv ("CP936"), so the mapping is the platform's.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/types.h"

namespace vd {

// Text (GBK bytes) is defined with the other shared types in core/types.h.

namespace gbk {

// GBK -> UTF-16. A byte sequence that is not valid GBK becomes U+FFFD (one per
// offending byte); nothing throws.
std::u16string to_utf16(std::string_view gbk);
// UTF-16 -> GBK. A character without a GBK form (or a lone surrogate) becomes "?".
Text from_utf16(std::u16string_view utf16);
// GBK -> UTF-8 and back, with the same rules.
std::string to_utf8(std::string_view gbk);
Text from_utf8(std::string_view utf8);

// Appends one code point (at most U+10FFFF) as UTF-16: a surrogate pair above U+FFFF.
void append_utf16(std::u16string& out, char32_t cp);

// UTF-8 <-> UTF-16 (invalid UTF-8 becomes U+FFFD).
std::u16string utf8_to_utf16(std::string_view utf8);
std::string utf16_to_utf8(std::u16string_view utf16);

// True when the byte starts a two-byte GBK character (0x81..0xFE).
constexpr bool is_lead_byte(unsigned char b) { return b >= 0x81 && b <= 0xFE; }
// Length in bytes of the character starting at pos (1 or 2; 1 at the end).
inline std::size_t char_length(std::string_view s, std::size_t pos) {
  return (is_lead_byte(static_cast<unsigned char>(s[pos])) && pos + 1 < s.size()) ? 2 : 1;
}

}  // namespace gbk

// The program's text-to-integer rule: leading spaces skipped, an optional sign,
// then decimal digits (ASCII or full-width ０-９ in their GBK form A3B0..A3B9);
// whatever follows is ignored; no digits gives 0. Values beyond the 32-bit
// range saturate to INT32_MIN / INT32_MAX.
int32_t text_to_int(std::string_view text);

// Truncation toward zero of a double into a signed 32-bit integer, saturating
// outside the range; NaN gives 0.
int32_t trunc_to_int32(double value);

// Decimal text of an integer.
Text int_text(int64_t value);

}  // namespace vd
