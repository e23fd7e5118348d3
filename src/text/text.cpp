#include "text/text.h"

#include <cerrno>
#include <cmath>
#include <iconv.h>
#include <limits>
#include <mutex>
#include <vector>

namespace vd {
namespace {

// Converts in -> out with the descriptor cd. On an invalid or unmappable
// input unit, appends `replacement` and skips the number of input bytes that
// `skip`, told the remaining input, answers.
template <class Skip>
void convert(iconv_t cd, std::string_view in, std::string& out, std::string_view replacement, Skip skip) {
  out.clear();
  iconv(cd, nullptr, nullptr, nullptr, nullptr);
  out.resize(in.size() * 4 + 16);
  char* src = const_cast<char*>(in.data());
  std::size_t src_left = in.size();
  std::size_t used = 0;
  while (src_left > 0) {
    char* dst = out.data() + used;
    std::size_t dst_left = out.size() - used;
    std::size_t r = iconv(cd, &src, &src_left, &dst, &dst_left);
    used = out.size() - dst_left;
    if (r != static_cast<std::size_t>(-1)) break;
    if (errno == E2BIG) {
      out.resize(out.size() * 2);
      continue;
    }
    // EILSEQ or EINVAL (truncated sequence at the end): replace and skip.
    if (out.size() - used < replacement.size() + 16) out.resize(out.size() * 2);
    out.replace(used, replacement.size(), replacement);
    used += replacement.size();
    std::size_t n = std::min<std::size_t>(skip(std::string_view(src, src_left)), src_left);
    src += n;
    src_left -= n;
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
  }
  out.resize(used);
}

// The iconv descriptors of one direction, each lent to one caller at a time:
// iconv_t is not thread-safe, and opening one costs more than converting a
// short text. A pool is never destroyed, so that the save made while the
// process ends (after static and thread-local objects are gone) still
// converts.
class Converters {
 public:
  Converters(const char* to, const char* from) : to_(to), from_(from) {}

  template <class Skip>
  bool run(std::string_view in, std::string& out, std::string_view replacement, Skip skip) {
    iconv_t cd = take();
    if (cd == kNone) {
      out.clear();
      return false;
    }
    convert(cd, in, out, replacement, skip);
    give_back(cd);
    return true;
  }

 private:
  static inline const iconv_t kNone = reinterpret_cast<iconv_t>(-1);
  iconv_t take() {
    {
      std::lock_guard lock(mutex_);
      if (!idle_.empty()) {
        iconv_t cd = idle_.back();
        idle_.pop_back();
        return cd;
      }
    }
    return iconv_open(to_, from_);
  }
  void give_back(iconv_t cd) {
    std::lock_guard lock(mutex_);
    idle_.push_back(cd);
  }

  const char* to_;
  const char* from_;
  std::mutex mutex_;
  std::vector<iconv_t> idle_;
};

Converters& gbk_to_utf16() {
  static Converters* pool = new Converters("UTF-16LE", "CP936");
  return *pool;
}

Converters& utf16_to_gbk() {
  static Converters* pool = new Converters("CP936", "UTF-16LE");
  return *pool;
}

bool all_ascii(std::string_view s) {
  for (unsigned char c : s)
    if (c >= 0x80) return false;
  return true;
}

constexpr char kReplacementUtf16[] = {'\xFD', '\xFF'};  // U+FFFD, little endian

std::u16string bytes_to_u16(const std::string& bytes) {
  std::u16string r(bytes.size() / 2, u'\0');
  for (std::size_t i = 0; i < r.size(); ++i)
    r[i] = static_cast<char16_t>(static_cast<unsigned char>(bytes[2 * i]) |
                                 (static_cast<unsigned char>(bytes[2 * i + 1]) << 8));
  return r;
}

// UTF-16 -> UTF-8 by hand: it never fails, and lone surrogates become U+FFFD.
void append_utf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

}  // namespace

namespace gbk {

std::u16string to_utf16(std::string_view gbk) {
  if (all_ascii(gbk)) return std::u16string(gbk.begin(), gbk.end());
  std::string out;
  gbk_to_utf16().run(gbk, out, std::string_view(kReplacementUtf16, 2), [](std::string_view) { return 1; });
  return bytes_to_u16(out);
}

Text from_utf16(std::u16string_view utf16) {
  bool ascii = true;
  for (char16_t c : utf16)
    if (c >= 0x80) ascii = false;
  if (ascii) return Text(utf16.begin(), utf16.end());
  // Lone surrogates are not valid input for iconv; pass it well-formed UTF-16
  // with each of them replaced by a character that maps to "?" below.
  std::string bytes;
  bytes.reserve(utf16.size() * 2);
  for (std::size_t i = 0; i < utf16.size(); ++i) {
    char16_t c = utf16[i];
    bool high = c >= 0xD800 && c <= 0xDBFF;
    bool low = c >= 0xDC00 && c <= 0xDFFF;
    if (high && i + 1 < utf16.size() && utf16[i + 1] >= 0xDC00 && utf16[i + 1] <= 0xDFFF) {
      bytes += static_cast<char>(c & 0xFF);
      bytes += static_cast<char>(c >> 8);
      c = utf16[++i];
    } else if (high || low) {
      c = 0xFFFD;
    }
    bytes += static_cast<char>(c & 0xFF);
    bytes += static_cast<char>(c >> 8);
  }
  Text out;
  // GBK covers the BMP only, so a surrogate pair is one unmappable unit of 4 bytes.
  utf16_to_gbk().run(bytes, out, "?", [](std::string_view rest) -> std::size_t {
    unsigned char hi = rest.size() > 1 ? static_cast<unsigned char>(rest[1]) : 0;
    return (hi >= 0xD8 && hi <= 0xDB) ? 4 : 2;
  });
  return out;
}

std::string to_utf8(std::string_view gbk) {
  if (all_ascii(gbk)) return std::string(gbk);
  return utf16_to_utf8(to_utf16(gbk));
}

Text from_utf8(std::string_view utf8) {
  if (all_ascii(utf8)) return Text(utf8);
  return from_utf16(utf8_to_utf16(utf8));
}

void append_utf16(std::u16string& out, char32_t cp) {
  if (cp >= 0x10000) {
    cp -= 0x10000;
    out += static_cast<char16_t>(0xD800 + (cp >> 10));
    out += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
  } else {
    out += static_cast<char16_t>(cp);
  }
}

std::u16string utf8_to_utf16(std::string_view s) {
  std::u16string out;
  out.reserve(s.size());
  std::size_t i = 0;
  while (i < s.size()) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    char32_t cp = 0xFFFD;
    std::size_t len = 1;
    if (c < 0x80) {
      cp = c;
    } else if (c >= 0xC2 && c <= 0xF4) {
      std::size_t need = c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
      char32_t v = c & (need == 2 ? 0x1F : need == 3 ? 0x0F : 0x07);
      std::size_t k = 1;
      for (; k < need && i + k < s.size(); ++k) {
        unsigned char cc = static_cast<unsigned char>(s[i + k]);
        if ((cc & 0xC0) != 0x80) break;
        v = (v << 6) | (cc & 0x3F);
      }
      if (k == need) {
        bool overlong = (need == 3 && v < 0x800) || (need == 4 && v < 0x10000);
        bool bad = overlong || v > 0x10FFFF || (v >= 0xD800 && v <= 0xDFFF);
        if (!bad) cp = v;
        len = need;
      } else {
        len = k;
      }
    }
    append_utf16(out, cp);
    i += len;
  }
  return out;
}

std::string utf16_to_utf8(std::u16string_view s) {
  std::string out;
  out.reserve(s.size() * 3);
  for (std::size_t i = 0; i < s.size(); ++i) {
    char32_t c = s[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF) {
      c = 0x10000 + ((c - 0xD800) << 10) + (s[i + 1] - 0xDC00);
      ++i;
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      c = 0xFFFD;
    }
    append_utf8(out, c);
  }
  return out;
}

}  // namespace gbk

int32_t text_to_int(std::string_view t) {
  std::size_t i = 0;
  while (i < t.size() && t[i] == ' ') ++i;
  bool negative = false;
  if (i < t.size() && (t[i] == '+' || t[i] == '-')) {
    negative = t[i] == '-';
    ++i;
  }
  int64_t value = 0;
  constexpr int64_t kLimit = int64_t{std::numeric_limits<int32_t>::max()} + 1;
  while (i < t.size()) {
    int digit;
    unsigned char c = static_cast<unsigned char>(t[i]);
    if (c >= '0' && c <= '9') {
      digit = c - '0';
      i += 1;
    } else if (c == 0xA3 && i + 1 < t.size() && static_cast<unsigned char>(t[i + 1]) >= 0xB0 &&
               static_cast<unsigned char>(t[i + 1]) <= 0xB9) {
      digit = static_cast<unsigned char>(t[i + 1]) - 0xB0;
      i += 2;
    } else {
      break;
    }
    value = value * 10 + digit;
    if (value > kLimit) value = kLimit;  // keeps the sum bounded; saturates below
  }
  if (negative) value = -value;
  if (value > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
  if (value < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(value);
}

int32_t trunc_to_int32(double v) {
  if (std::isnan(v)) return 0;
  if (v >= 2147483647.0) return std::numeric_limits<int32_t>::max();
  if (v <= -2147483648.0) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(v);
}

Text int_text(int64_t value) { return std::to_string(value); }

}  // namespace vd
