#include "json/writer.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>

#include "json/gbk_codec.h"
#include "json/number.h"
#include "text/text.h"

namespace vd::json {

namespace {

// What the writer does with an ASCII byte: 0 writes it as it is, 1 a short
// escape, 2 a \u escape.
struct AsciiClass {
  unsigned char kind[128];
  char short_form[128];
  constexpr AsciiClass() : kind(), short_form() {
    for (int c = 0; c < 0x20; ++c) kind[c] = 2;
    kind[0x7F] = 2;
    const char pairs[][2] = {{'"', '"'}, {'\\', '\\'}, {'\b', 'b'}, {'\t', 't'}, {'\n', 'n'}, {'\f', 'f'}, {'\r', 'r'}};
    for (auto& p : pairs) {
      kind[static_cast<unsigned char>(p[0])] = 1;
      short_form[static_cast<unsigned char>(p[0])] = p[1];
    }
  }
};
constexpr AsciiClass kAscii;
constexpr char kHex[] = "0123456789abcdef";

// Appends to a std::string through a raw pointer, growing it as needed.
class Sink {
 public:
  static constexpr std::size_t kStep = 64 * 1024;

  explicit Sink(std::string& s) : s_(s), used_(s.size()) {
    if (s_.size() < used_ + 256) s_.resize(used_ + 256);
    p_ = s_.data() + used_;
    end_ = s_.data() + s_.size();
  }
  ~Sink() { s_.resize(static_cast<std::size_t>(p_ - s_.data())); }

  void need(std::size_t n) {
    if (static_cast<std::size_t>(end_ - p_) >= n) return;
    std::size_t used = static_cast<std::size_t>(p_ - s_.data());
    std::size_t size = s_.size() * 2;
    if (size < used + n + 256) size = used + n + 256;
    // Room reserved beforehand is taken in steps before the string grows past
    // it: a resize beyond the capacity would double the capacity as well, and
    // the steps leave the room the text never reaches untouched.
    if (used + n <= s_.capacity()) size = std::min(s_.capacity(), std::max(used + n, s_.size() + kStep));
    s_.resize(size);
    p_ = s_.data() + used;
    end_ = s_.data() + s_.size();
  }
  void put(char c) {
    need(1);
    *p_++ = c;
  }
  void put_unchecked(char c) { *p_++ = c; }
  void put(const char* d, std::size_t n) {
    need(n);
    std::memcpy(p_, d, n);
    p_ += n;
  }
  void put(std::string_view v) { put(v.data(), v.size()); }
  void escape_u(char16_t u) {  // needs 6 bytes of room
    p_[0] = '\\';
    p_[1] = 'u';
    p_[2] = kHex[(u >> 12) & 15];
    p_[3] = kHex[(u >> 8) & 15];
    p_[4] = kHex[(u >> 4) & 15];
    p_[5] = kHex[u & 15];
    p_ += 6;
  }
  // One unit that is not plain ASCII (room for 6 bytes already made).
  void special(char16_t u, const gbk_codec::Tables& t) {
    if (u < 0x80) {
      if (kAscii.kind[u] == 1) {
        p_[0] = '\\';
        p_[1] = kAscii.short_form[u];
        p_ += 2;
      } else {
        escape_u(u);
      }
      return;
    }
    uint16_t code = t.json_code[u];
    if (code == 0) {
      escape_u(u);
    } else if (code < 0x100) {
      *p_++ = static_cast<char>(code);
    } else {
      p_[0] = static_cast<char>(code >> 8);
      p_[1] = static_cast<char>(code & 0xFF);
      p_ += 2;
    }
  }

  void string(StrView s) {
    const gbk_codec::Tables& t = gbk_codec::tables();
    need(s.size * 6u + 2);
    put_unchecked('"');
    if (!s.wide) {
      const unsigned char* u = s.narrow();
      const unsigned char* end = u + s.size;
      while (u < end) {
        const unsigned char* run = u;
        while (u < end && *u < 0x80 && kAscii.kind[*u] == 0) ++u;
        std::memcpy(p_, run, static_cast<std::size_t>(u - run));
        p_ += u - run;
        if (u < end) special(*u++, t);
      }
    } else {
      const char16_t* u = s.units();
      for (uint32_t i = 0; i < s.size; ++i) {
        char16_t c = u[i];
        if (c < 0x80 && kAscii.kind[c] == 0)
          *p_++ = static_cast<char>(c);
        else
          special(c, t);
      }
    }
    put_unchecked('"');
  }

  void number(double d) {
    if (!std::isfinite(d)) {
      put("null", 4);
      return;
    }
    need(kNumberBufferSize);
    p_ += format_number(d, p_);
  }

  void value(const Value& v) {
    switch (v.tag()) {
      case Tag::kUndefined:
      case Tag::kNull:
        put("null", 4);
        break;
      case Tag::kFalse:
        put("false", 5);
        break;
      case Tag::kTrue:
        put("true", 4);
        break;
      case Tag::kNumber:
        number(v.num());
        break;
      case Tag::kShortNarrow:
      case Tag::kShortWide:
      case Tag::kNarrow:
      case Tag::kWide:
        string(v.str());
        break;
      case Tag::kArray: {
        put('[');
        Value* items = array_items(v);
        for (uint32_t i = 0, n = array_size(v); i < n; ++i) {
          if (i) put(',');
          value(items[i]);
        }
        put(']');
        break;
      }
      case Tag::kObject: {
        put('{');
        Member* m = object_members(v);
        bool first = true;
        for (uint32_t i = 0, n = object_size(v); i < n; ++i) {
          if (m[i].value.tag() == Tag::kUndefined) continue;
          if (!first) put(',');
          first = false;
          put(key_json(m[i].key));
          value(m[i].value);
        }
        put('}');
        break;
      }
    }
  }

 private:
  std::string& s_;
  std::size_t used_;
  char* p_;
  char* end_;
};

void append_units(std::u16string& out, StrView s) {
  if (s.wide)
    out.append(s.units(), s.size);
  else
    out.append(s.narrow(), s.narrow() + s.size);
}

void append_ascii(std::u16string& out, std::string_view s) { out.append(s.begin(), s.end()); }

void display_into(const Value& v, std::u16string& out) {
  switch (v.tag()) {
    case Tag::kUndefined:
    case Tag::kNull:
      break;
    case Tag::kFalse:
      append_ascii(out, "false");
      break;
    case Tag::kTrue:
      append_ascii(out, "true");
      break;
    case Tag::kNumber: {
      char buf[kNumberBufferSize];
      append_ascii(out, std::string_view(buf, format_number(v.num(), buf)));
      break;
    }
    case Tag::kArray: {
      Value* items = array_items(v);
      for (uint32_t i = 0, n = array_size(v); i < n; ++i) {
        if (i) out += u',';
        display_into(items[i], out);
      }
      break;
    }
    case Tag::kObject:
      append_ascii(out, "[object Object]");
      break;
    default:
      append_units(out, v.str());
      break;
  }
}

// The length of a string as the Sink writes it.
std::size_t string_size(StrView s) {
  const gbk_codec::Tables& t = gbk_codec::tables();
  std::size_t size = 2;
  for (uint32_t i = 0; i < s.size; ++i) {
    const char16_t u = s[i];
    if (u < 0x80) {
      static constexpr unsigned char kLength[] = {1, 2, 6};
      size += kLength[kAscii.kind[u]];
    } else {
      const uint16_t code = t.json_code[u];
      size += code == 0 ? 6 : code < 0x100 ? 1 : 2;
    }
  }
  return size;
}

std::size_t value_size(const Value& v) {
  switch (v.tag()) {
    case Tag::kUndefined:
    case Tag::kNull:
    case Tag::kTrue:
      return 4;
    case Tag::kFalse:
      return 5;
    case Tag::kNumber: {
      if (!std::isfinite(v.num())) return 4;
      char buf[kNumberBufferSize];
      return format_number(v.num(), buf);
    }
    case Tag::kShortNarrow:
    case Tag::kShortWide:
    case Tag::kNarrow:
    case Tag::kWide:
      return string_size(v.str());
    case Tag::kArray: {
      const uint32_t n = array_size(v);
      std::size_t size = n ? 1 + n : 2;  // brackets and commas
      const Value* items = array_items(v);
      for (uint32_t i = 0; i < n; ++i) size += value_size(items[i]);
      return size;
    }
    case Tag::kObject: {
      std::size_t size = 1, written = 0;
      Member* m = object_members(v);
      for (uint32_t i = 0, n = object_size(v); i < n; ++i) {
        if (m[i].value.tag() == Tag::kUndefined) continue;
        size += key_json(m[i].key).size() + value_size(m[i].value);
        ++written;
      }
      return size + (written ? written : 1);  // commas and the closing brace
    }
  }
  return 0;
}

}  // namespace

bool write_json(const Value& v, std::string& out) {
  if (v.tag() == Tag::kUndefined) return false;
  Sink sink(out);
  sink.value(v);
  return true;
}

std::size_t json_size(const Value& v) { return v.tag() == Tag::kUndefined ? 0 : value_size(v); }

void write_json_string(StrView s, std::string& out) {
  Sink sink(out);
  sink.string(s);
}

std::string_view key_json(KeyData* k) {
  if (!k->json) {
    std::string text;
    write_json_string(k->view(), text);
    text += ':';
    char* copy = static_cast<char*>(std::malloc(text.size()));
    if (!copy) throw std::bad_alloc();
    std::memcpy(copy, text.data(), text.size());
    k->json = copy;
    k->json_size = static_cast<uint32_t>(text.size());
  }
  return {k->json, k->json_size};
}

bool display_string(const Value& v, std::u16string& out) {
  if (v.is_nullish()) return false;
  display_into(v, out);
  return true;
}

std::string to_plain_text(StrView s) {
  if (!s.wide) {
    const unsigned char* u = s.narrow();
    bool ascii = true;
    for (uint32_t i = 0; i < s.size; ++i)
      if (u[i] >= 0x80) ascii = false;
    if (ascii) return std::string(reinterpret_cast<const char*>(u), s.size);
  }
  return vd::gbk::from_utf16(to_u16(s));
}

}  // namespace vd::json
