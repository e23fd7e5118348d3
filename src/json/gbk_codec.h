// Fast GBK <-> UTF-16 for the reader and the writer. Decoding reads the text
// layer's table (text/gbk_table.h); the writer's encoding table is built once
// from it, so a character decodes and encodes here exactly as it does in the
// text layer's conversions, one character at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "text/gbk_table.h"

namespace vd::json::gbk_codec {

struct Tables {
  // The text layer's decoding table.
  const gbk::Table* codes;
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
  if (end - p >= 2) {
    if (char16_t u = gbk::pair_unit(*t.codes, p[0], p[1])) {
      len = 2;
      return u;
    }
  }
  len = 1;
  char16_t u = t.codes->single[*p - 0x80];
  return u ? u : char16_t(0xFFFD);
}

// Appends the UTF-16 form of GBK text (same result as vd::gbk::to_utf16).
void append_utf16(std::u16string& out, std::string_view gbk);

}  // namespace vd::json::gbk_codec
