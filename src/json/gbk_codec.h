// Fast GBK <-> UTF-16 for the reader and the writer. The tables are built once
// from the text layer's own conversions (vd::gbk), so a character decodes and
// encodes here exactly as it does there, one character at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace vd::json::gbk_codec {

struct Tables {
  // Two-byte characters: lead 0x81..0xFE, trail 0x40..0xFE; 0 where the pair
  // is not a character.
  char16_t pair[126 * 191];
  // Single bytes 0x80..0xFF that are characters on their own; 0 elsewhere.
  char16_t single[128];
  // For every unit >= 0x80: how the JSON writer writes it. The GBK code (one
  // byte when < 0x100, else lead << 8 | trail) of a character that reads back
  // as itself, or 0 where the writer uses a \u escape instead: the characters
  // that JSON text always escapes, surrogates, and characters with no exact
  // GBK form.
  uint16_t json_code[65536];
};

const Tables& tables();

// Decodes the non-ASCII character at p (p < end, *p >= 0x80) and tells its
// length in bytes. Invalid bytes decode one at a time as U+FFFD.
inline char16_t decode(const Tables& t, const unsigned char* p, const unsigned char* end, int& len) {
  unsigned char b = *p;
  if (b >= 0x81 && b <= 0xFE && end - p >= 2) {
    unsigned char trail = p[1];
    if (trail >= 0x40 && trail <= 0xFE) {
      char16_t u = t.pair[(b - 0x81) * 191 + (trail - 0x40)];
      if (u) {
        len = 2;
        return u;
      }
    }
  }
  len = 1;
  char16_t u = t.single[b - 0x80];
  return u ? u : char16_t(0xFFFD);
}

// Appends the UTF-16 form of GBK text (same result as vd::gbk::to_utf16).
void append_utf16(std::u16string& out, std::string_view gbk);

}  // namespace vd::json::gbk_codec
