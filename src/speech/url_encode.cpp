#include <cstddef>

#include "speech/pronunciation.h"

namespace vd {
namespace {

constexpr bool passes_through(unsigned char b) {
  return (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || (b >= '0' && b <= '9') || b == '-' || b == '.' ||
         b == '_' || (b >= 0x27 && b <= 0x2A);  // ' ( ) *
}

}  // namespace

std::string gbk_to_utf8(const Text& text) {
  if (text.empty()) return {};
  return gbk::to_utf8(text);
}

Text url_encode(const Text& text) {
  const std::string bytes = gbk_to_utf8(text);
  const std::size_t n = bytes.size();
  if (n == 0) return {};
  static constexpr char kHex[] = "0123456789ABCDEF";
  // Sized for the worst case up front (every byte escaped); never grows.
  Text out(3 * n + 1, '\0');
  std::size_t pos = 0;
  for (unsigned char b : bytes) {
    if (passes_through(b)) {
      out[pos++] = static_cast<char>(b);
    } else if (b == ' ') {
      out[pos++] = '+';
    } else {
      out[pos++] = '%';
      out[pos++] = kHex[b >> 4];
      out[pos++] = kHex[b & 0x0F];
    }
  }
  out.resize(pos);
  return out;
}

}  // namespace vd
