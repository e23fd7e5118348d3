#include "json/number.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <locale.h>

#include "json/reader.h"

namespace vd::json {

std::size_t format_number(double d, char* out) {
  if (std::isnan(d)) {
    std::memcpy(out, "NaN", 3);
    return 3;
  }
  char* p = out;
  if (d < 0) {
    *p++ = '-';
    d = -d;
  }
  if (std::isinf(d)) {
    std::memcpy(p, "Infinity", 8);
    return static_cast<std::size_t>(p - out) + 8;
  }
  if (d == 0) {  // -0 included
    out[0] = '0';
    return 1;
  }
  if (d < 9007199254740992.0 && d == std::floor(d)) {
    auto r = std::to_chars(p, out + kNumberBufferSize, static_cast<int64_t>(d));
    return static_cast<std::size_t>(r.ptr - out);
  }
  // Shortest round-trip digits, then the layout of the script language.
  char sci[kNumberBufferSize];
  auto r = std::to_chars(sci, sci + sizeof sci - 1, d, std::chars_format::scientific);
  *r.ptr = '\0';
  char digits[20];
  int k = 0;
  const char* s = sci;
  for (; s < r.ptr && *s != 'e'; ++s)
    if (*s != '.') digits[k++] = *s;
  int exp10 = std::atoi(s + 1);  // after 'e'; atoi takes the sign
  int n = exp10 + 1;             // the decimal point sits after n digits
  if (k <= n && n <= 21) {
    std::memcpy(p, digits, k);
    p += k;
    for (int i = k; i < n; ++i) *p++ = '0';
  } else if (0 < n && n <= 21) {
    std::memcpy(p, digits, n);
    p += n;
    *p++ = '.';
    std::memcpy(p, digits + n, k - n);
    p += k - n;
  } else if (-6 < n && n <= 0) {
    *p++ = '0';
    *p++ = '.';
    for (int i = 0; i < -n; ++i) *p++ = '0';
    std::memcpy(p, digits, k);
    p += k;
  } else {
    *p++ = digits[0];
    if (k > 1) {
      *p++ = '.';
      std::memcpy(p, digits + 1, k - 1);
      p += k - 1;
    }
    *p++ = 'e';
    *p++ = n - 1 < 0 ? '-' : '+';
    auto e = std::to_chars(p, out + kNumberBufferSize, n - 1 < 0 ? 1 - n : n - 1);
    p = e.ptr;
  }
  return static_cast<std::size_t>(p - out);
}

void append_number(std::string& out, double d) {
  char buf[kNumberBufferSize];
  out.append(buf, format_number(d, buf));
}

bool parse_decimal(const char* begin, const char* end, double& out) {
  const char* first = begin < end && *begin == '-' ? begin + 1 : begin;
  if (first == end || !((*first >= '0' && *first <= '9') || *first == '.')) return false;  // no "inf"
  auto r = std::from_chars(begin, end, out, std::chars_format::general);
  if (r.ptr != end) return false;
  if (r.ec == std::errc::result_out_of_range) {
    // Too large or too small for a double: strtod in the C locale knows which.
    static const locale_t c_locale = newlocale(LC_ALL_MASK, "C", nullptr);
    std::string copy(begin, end);
    out = strtod_l(copy.c_str(), nullptr, c_locale);
    return true;
  }
  return r.ec == std::errc();
}

bool text_to_number(StrView s, double& out) {
  uint32_t b = 0, e = s.size;
  while (b < e && is_script_space(s[b])) ++b;
  while (e > b && is_script_space(s[e - 1])) --e;
  if (b == e) {
    out = 0;
    return true;
  }
  std::string digits;
  digits.reserve(e - b);
  for (uint32_t i = b; i < e; ++i) {
    char16_t c = s[i];
    if (c >= 0x80) return false;
    digits += static_cast<char>(c);
  }
  if (digits[0] == '+') digits.erase(0, 1);
  return parse_decimal(digits.data(), digits.data() + digits.size(), out);
}

}  // namespace vd::json
