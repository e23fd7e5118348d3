// Telling a file's encoding: a byte-order mark when there is one; else UTF-8
// when every byte sequence is valid UTF-8; else GBK/GB18030 when uchardet
// says so, or when the text decodes strictly as GB18030 and its two-byte
// characters lie, nearly all, where GB2312 keeps its symbols and common
// characters (as Chinese text does, and Latin text read as GBK does not).
// Anything else is refused rather than guessed.
#include <QStringDecoder>
#include <iconv.h>
#include <uchardet/uchardet.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <memory>

#include "wordbook/internal.h"

namespace vd::wordbook::detail {
namespace {

bool starts_with(std::string_view s, std::string_view prefix) { return s.substr(0, prefix.size()) == prefix; }

// The whole text decoded by Qt's UTF decoder; nothing when it holds an
// invalid sequence.
bool decode_utf(std::string_view bytes, QStringDecoder::Encoding encoding, QString& out) {
  QStringDecoder decoder(encoding, QStringDecoder::Flag::Stateless);
  out = decoder.decode(QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())));
  return !decoder.hasError();
}

bool valid_utf8(std::string_view bytes) {
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  const auto* end = p + bytes.size();
  while (p < end) {
    if (*p < 0x80) {
      ++p;
      continue;
    }
    int n;
    uint32_t cp;
    if ((*p & 0xE0) == 0xC0) {
      n = 1;
      cp = *p & 0x1F;
    } else if ((*p & 0xF0) == 0xE0) {
      n = 2;
      cp = *p & 0x0F;
    } else if ((*p & 0xF8) == 0xF0) {
      n = 3;
      cp = *p & 0x07;
    } else {
      return false;
    }
    if (end - p <= n) return false;
    for (int i = 1; i <= n; ++i) {
      if ((p[i] & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (p[i] & 0x3F);
    }
    static const uint32_t kMin[] = {0, 0x80, 0x800, 0x10000};
    if (cp < kMin[n] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
    p += n + 1;
  }
  return true;
}

bool chinese_charset(std::string name) {
  std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::toupper(c); });
  return name == "GB18030" || name == "GB2312" || name == "GBK" || name == "EUC-CN" || name == "CP936";
}

std::string detector_guess(std::string_view bytes) {
  std::unique_ptr<std::remove_pointer_t<uchardet_t>, void (*)(uchardet_t)> ud(uchardet_new(), uchardet_delete);
  if (!ud) return {};
  if (uchardet_handle_data(ud.get(), bytes.data(), bytes.size()) != 0) return {};
  uchardet_data_end(ud.get());
  const char* name = uchardet_get_charset(ud.get());
  return name ? name : "";
}

// Nearly all two-byte characters in GB2312's symbol rows (A1-A9) or its
// character rows (B0-F7), both bytes from A1 up.
bool looks_like_gb2312_text(std::string_view bytes) {
  std::size_t pairs = 0, common = 0;
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  const auto* end = p + bytes.size();
  while (p < end) {
    if (*p < 0x80) {
      ++p;
      continue;
    }
    if (end - p < 2) return false;
    ++pairs;
    const unsigned char lead = p[0], trail = p[1];
    if (((lead >= 0xA1 && lead <= 0xA9) || (lead >= 0xB0 && lead <= 0xF7)) && trail >= 0xA1 && trail <= 0xFE) {
      ++common;
    }
    // A four-byte GB18030 sequence has a digit as its second byte.
    p += (trail >= 0x30 && trail <= 0x39 && end - p >= 4) ? 4 : 2;
  }
  return pairs > 0 && common * 10 >= pairs * 9;
}

// Strict GB18030 -> UTF-8; false on any invalid or cut-off sequence.
bool decode_gb18030(std::string_view bytes, std::string& utf8) {
  iconv_t cd = iconv_open("UTF-8", "GB18030");
  if (cd == reinterpret_cast<iconv_t>(-1)) return false;
  // A character of one, two or four bytes takes at most one and a half times
  // as many in UTF-8.
  utf8.assign(bytes.size() + bytes.size() / 2 + 16, '\0');
  char* in = const_cast<char*>(bytes.data());
  std::size_t in_left = bytes.size();
  char* outp = utf8.data();
  std::size_t out_left = utf8.size();
  const std::size_t done = iconv(cd, &in, &in_left, &outp, &out_left);
  iconv_close(cd);
  if (done == static_cast<std::size_t>(-1) || in_left != 0) return false;
  utf8.resize(utf8.size() - out_left);
  return true;
}

bool is_text_space(char32_t c) { return c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

// Units that no word list holds: control characters other than white space,
// lone surrogates, U+FFFF/U+FFFE. A text with more than a few is binary data
// that happened to decode.
bool mostly_text(const QString& text) {
  qsizetype bad = 0;
  const qsizetype n = text.size();
  for (qsizetype i = 0; i < n; ++i) {
    const char16_t u = text[i].unicode();
    if (u < 0x20) {
      if (!is_text_space(u)) ++bad;
    } else if (u >= 0xD800 && u <= 0xDBFF) {
      if (i + 1 < n && text[i + 1].unicode() >= 0xDC00 && text[i + 1].unicode() <= 0xDFFF) {
        ++i;
      } else {
        ++bad;
      }
    } else if ((u >= 0xDC00 && u <= 0xDFFF) || u == 0xFFFF || u == 0xFFFE) {
      ++bad;
    }
  }
  return bad <= std::max<qsizetype>(8, n / 1000);
}

// The same for valid UTF-8 (which holds no surrogates), counting UTF-16 units.
bool mostly_text(std::string_view utf8) {
  std::size_t bad = 0, units = 0;
  each_code_point(utf8, [&](char32_t c, int) {
    units += c >= 0x10000 ? 2 : 1;
    if ((c < 0x20 && !is_text_space(c)) || c == 0xFFFF || c == 0xFFFE) ++bad;
  });
  return bad <= std::max<std::size_t>(8, units / 1000);
}

constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";

// A text decoded from UTF-16 goes on in UTF-8 (a lone half of a surrogate
// pair becoming "?", as Qt's conversion makes it).
void take_utf16(Decoded& d, QString text) {
  const QByteArray utf8 = text.toUtf8();
  d.converted.assign(utf8.constData(), static_cast<std::size_t>(utf8.size()));
  d.is_converted = true;
  qsizetype i = 0;
  while (i < text.size() && text[i].isSpace()) ++i;
  if (i < text.size() && text[i] == u'<') d.utf16_xml = std::move(text);
}

}  // namespace

Decoded decode(std::string_view bytes) {
  Decoded d;
  if (starts_with(bytes, kUtf8Bom)) {
    d.encoding = Encoding::kUtf8Bom;
    std::string_view rest = bytes.substr(3);
    if (!valid_utf8(rest)) {
      d.error = ReadError::kUnknownEncoding;
      d.detail = "invalid byte sequence";
      return d;
    }
    // Qt's decoder, which read these files before, dropped a second mark too.
    if (starts_with(rest, kUtf8Bom)) rest.remove_prefix(3);
    d.own = rest;
  } else if (starts_with(bytes, std::string_view("\xFF\xFE\0\0", 4)) ||
             starts_with(bytes, std::string_view("\0\0\xFE\xFF", 4))) {
    d.error = ReadError::kUnknownEncoding;
    d.detail = "UTF-32";
    return d;
  } else if (starts_with(bytes, "\xFF\xFE") || starts_with(bytes, "\xFE\xFF")) {
    const bool le = bytes[0] == '\xFF';
    d.encoding = le ? Encoding::kUtf16Le : Encoding::kUtf16Be;
    QString text;
    if (bytes.size() % 2 != 0 ||
        !decode_utf(bytes.substr(2), le ? QStringDecoder::Utf16LE : QStringDecoder::Utf16BE, text)) {
      d.error = ReadError::kUnknownEncoding;
      d.detail = "invalid byte sequence";
      return d;
    }
    if (!mostly_text(text)) {
      d.error = ReadError::kBinary;
      return d;
    }
    take_utf16(d, std::move(text));
    return d;
  } else if (bytes.find('\0') != std::string_view::npos) {
    d.error = ReadError::kBinary;
    return d;
  } else if (valid_utf8(bytes)) {
    d.encoding = Encoding::kUtf8;
    d.own = bytes;
  } else {
    const std::string guess = detector_guess(bytes);
    if (!(chinese_charset(guess) || looks_like_gb2312_text(bytes)) || !decode_gb18030(bytes, d.converted)) {
      d.converted = {};
      d.error = ReadError::kUnknownEncoding;
      d.detail = guess;
      return d;
    }
    d.encoding = Encoding::kGb18030;
    d.is_converted = true;
    if (starts_with(d.converted, kUtf8Bom)) d.converted.erase(0, 3);  // as Qt's reading of it dropped it
  }
  if (!mostly_text(d.text())) {
    d.error = ReadError::kBinary;
    d.own = {};
    d.converted = {};
    d.is_converted = false;
  }
  return d;
}

}  // namespace vd::wordbook::detail
