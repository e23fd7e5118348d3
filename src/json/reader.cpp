#include "json/reader.h"

#include <algorithm>
#include <iterator>
#include <limits>
#include <memory>
#include <unordered_map>
#include <vector>

#include "json/gbk_codec.h"
#include "json/number.h"

namespace vd::json {

bool is_script_space(char16_t u) {
  switch (u) {
    case 0x09:
    case 0x0A:
    case 0x0B:
    case 0x0C:
    case 0x0D:
    case 0x20:
    case 0xA0:
    case 0x1680:
    case 0x2028:
    case 0x2029:
    case 0x202F:
    case 0x205F:
    case 0x3000:
    case 0xFEFF:
      return true;
    default:
      return u >= 0x2000 && u <= 0x200A;
  }
}

namespace {

// Non-ASCII characters that may stand in an identifier: letters (of every
// kind, letter numbers such as Roman numerals included) anywhere, and digits,
// combining marks and connector punctuation after the first character. Sorted,
// not overlapping; the blocks the GBK code page holds are complete.
struct IdentifierRange {
  char16_t first, last;
  bool may_start;
};
constexpr IdentifierRange kIdentifierRanges[] = {
    {0x00AA, 0x00AA, true},  {0x00B5, 0x00B5, true},  {0x00BA, 0x00BA, true},
    {0x00C0, 0x00D6, true},  {0x00D8, 0x00F6, true},  {0x00F8, 0x02C1, true},  // Latin
    {0x02C6, 0x02D1, true},  {0x02E0, 0x02E4, true},  {0x02EC, 0x02EC, true},  // modifier letters
    {0x02EE, 0x02EE, true},  {0x0300, 0x036F, false},                          // combining marks
    {0x0370, 0x0374, true},  {0x0376, 0x0377, true},  {0x037A, 0x037D, true},
    {0x037F, 0x037F, true},  {0x0386, 0x0386, true},  {0x0388, 0x038A, true},
    {0x038C, 0x038C, true},  {0x038E, 0x03A1, true},  {0x03A3, 0x03F5, true},  // Greek
    {0x03F7, 0x0481, true},  {0x0483, 0x0487, false}, {0x048A, 0x052F, true},  // Cyrillic
    {0x1E00, 0x1EFF, true},  {0x1F00, 0x1FBC, true},                           // Latin, Greek extended
    {0x203F, 0x2040, false}, {0x2054, 0x2054, false},                          // connectors
    {0x2160, 0x2188, true},                                                    // Roman numerals
    {0x3005, 0x3007, true},  {0x3021, 0x3029, true},  {0x3031, 0x3035, true},
    {0x3038, 0x303C, true},  {0x3041, 0x3096, true},  {0x3099, 0x309A, false},  // kana
    {0x309D, 0x309F, true},  {0x30A1, 0x30FA, true},  {0x30FC, 0x30FF, true},
    {0x3105, 0x312F, true},  {0x3131, 0x318E, true},  {0x31A0, 0x31BF, true},   // bopomofo, hangul
    {0x31F0, 0x31FF, true},  {0x3400, 0x4DBF, true},  {0x4E00, 0x9FFF, true},   // CJK ideographs
    {0xA000, 0xA48C, true},  {0xAC00, 0xD7A3, true},                            // Yi, hangul
    {0xF900, 0xFA6D, true},  {0xFA70, 0xFAD9, true},                            // CJK compatibility
    {0xFE33, 0xFE34, false}, {0xFE4D, 0xFE4F, false},                           // connectors
    {0xFF10, 0xFF19, false}, {0xFF21, 0xFF3A, true},  {0xFF3F, 0xFF3F, false},  // full-width
    {0xFF41, 0xFF5A, true},  {0xFF66, 0xFFBE, true},                            // half-width
};

constexpr bool ranges_sorted() {
  for (std::size_t i = 0; i < std::size(kIdentifierRanges); ++i) {
    if (kIdentifierRanges[i].first > kIdentifierRanges[i].last) return false;
    if (i > 0 && kIdentifierRanges[i - 1].last >= kIdentifierRanges[i].first) return false;
  }
  return true;
}
static_assert(ranges_sorted());

constexpr bool is_digit(uint32_t c) { return c >= '0' && c <= '9'; }
constexpr bool is_ident_start(uint32_t c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == '$';
}
constexpr bool is_ident_char(uint32_t c) { return is_ident_start(c) || is_digit(c); }
constexpr int hex_value(uint32_t c) {
  if (c >= '0' && c <= '9') return static_cast<int>(c - '0');
  if (c >= 'a' && c <= 'f') return static_cast<int>(c - 'a' + 10);
  if (c >= 'A' && c <= 'F') return static_cast<int>(c - 'A' + 10);
  return -1;
}

// ASCII characters that end the plain run of a string literal.
struct StopTable {
  bool stop[128] = {};
  constexpr StopTable() { stop['\\'] = stop['\n'] = stop['\r'] = true; }
};
constexpr StopTable kStopTable;
constexpr const bool* kStopsPlainString = kStopTable.stop;

// Objects with more members than this find duplicate names through a map.
constexpr std::size_t kLinearDuplicateScan = 16;

}  // namespace

bool is_identifier_char(char16_t u, bool first) {
  if (u < 0x80) return first ? is_ident_start(u) : is_ident_char(u);
  const IdentifierRange* end = std::end(kIdentifierRanges);
  const IdentifierRange* r = std::upper_bound(std::begin(kIdentifierRanges), end, u,
                                              [](char16_t c, const IdentifierRange& x) { return c < x.first; });
  if (r == std::begin(kIdentifierRanges)) return false;
  --r;
  return u <= r->last && (r->may_start || !first);
}

namespace {

// Reads from GBK bytes (Unit = unsigned char) or from UTF-16 units.
template <class Unit>
class Reader {
 public:
  Reader(const Unit* begin, const Unit* end, KeyTable& keys, std::u16string* buf = nullptr)
      : begin_(begin), p_(begin), end_(end), keys_(keys), buf_(buf ? buf : &own_buf_) {}

  ~Reader() {
    for (KeyData* k : recent_keys_)
      if (k) keys_.release(k);
    for (Value& v : items_) release(v, &keys_);
    for (Member& m : members_) {
      release(m.value, &keys_);
      keys_.release(m.key);
    }
  }

  ReadResult run(ReadMode mode);
  ReadResult run_program();

  // For the path lexer: one string literal at p_.
  bool string_literal(StrView& out, std::size_t& consumed) {
    bool ok = string(out);
    consumed = static_cast<std::size_t>(p_ - begin_);
    return ok;
  }

 private:
  bool fail(ReadError e) {
    if (error_ == ReadError::kNone) {
      error_ = e;
      error_at_ = p_;
    }
    return false;
  }

  // The character at q (q < end_) and its length in units.
  char16_t char_at(const Unit* q, int& len) const {
    if constexpr (sizeof(Unit) == 1) {
      if (*q < 0x80) {
        len = 1;
        return *q;
      }
      return gbk_codec::decode(gbk_codec::tables(), q, end_, len);
    } else {
      len = 1;
      return *q;
    }
  }

  bool at(char c) const { return p_ < end_ && *p_ == static_cast<Unit>(c); }

  // True when the character at q continues an identifier or a number (which
  // the reader then refuses).
  bool continues_word(const Unit* q) const {
    if (q >= end_) return false;
    if (*q < 0x80) return is_ident_char(*q);
    int len;
    return !is_script_space(char_at(q, len));
  }

  // Skips white space and comments. An unclosed "/*" is left where it stands,
  // and whatever is read next fails on its "/".
  void skip_space() {
    while (p_ < end_) {
      Unit c = *p_;
      if (c == ' ' || c == '\n' || c == '\r' || c == '\t' || c == '\v' || c == '\f') {
        ++p_;
      } else if (c == '/') {
        if (!skip_comment()) return;
      } else if (c >= 0x80) {
        int len;
        if (!is_script_space(char_at(p_, len))) return;
        p_ += len;
      } else {
        return;
      }
    }
  }

  static bool is_line_terminator(Unit c) {
    return c == '\n' || c == '\r' || (sizeof(Unit) == 2 && (c == 0x2028 || c == 0x2029));
  }

  // A comment at p_ (which holds '/'): skipped, or false when there is none.
  // In GBK no trail byte is '*', '/' or a line break, so bytes are compared.
  bool skip_comment() {
    if (end_ - p_ < 2) return false;
    if (p_[1] == '*') {
      for (const Unit* q = p_ + 2; end_ - q >= 2; ++q) {
        if (q[0] == '*' && q[1] == '/') {
          p_ = q + 2;
          return true;
        }
      }
      return false;  // never closed
    }
    if (p_[1] == '/') {
      const Unit* q = p_ + 2;
      while (q < end_ && !is_line_terminator(*q)) ++q;
      if (q == end_) comment_ends_text_ = true;
      p_ = q;
      return true;
    }
    return false;
  }

  void skip_space_and_semicolons() {
    for (skip_space(); at(';'); skip_space()) ++p_;
  }

  bool word(const char* w, std::size_t n) {
    if (static_cast<std::size_t>(end_ - p_) < n) return fail(ReadError::kUnknownName);
    for (std::size_t i = 0; i < n; ++i)
      if (p_[i] != static_cast<Unit>(w[i])) return fail(ReadError::kUnknownName);
    if (continues_word(p_ + n)) return fail(ReadError::kUnknownName);
    p_ += n;
    return true;
  }

  bool value(Value& out, int depth);
  bool object(Value& out, int depth);
  bool array(Value& out, int depth);
  bool string(StrView& out);
  bool escape();
  bool number(Value& out, bool negative);
  bool member_name(KeyData*& key, std::size_t position);

  // Records repeat their member names in the same order, so the name last
  // seen at a position is tried before the table.
  KeyData* intern(StrView s, std::size_t position) {
    KeyData*& last = recent_keys_[position % kRecentKeys];
    if (last && last->view() == s) {
      KeyTable::add_ref(last);
      return last;
    }
    if (last) keys_.release(last);
    last = keys_.acquire(s);
    KeyTable::add_ref(last);  // the cache's own reference
    return last;
  }
  static constexpr std::size_t kRecentKeys = 8;
  KeyData* recent_keys_[kRecentKeys] = {};

  const Unit* begin_;
  const Unit* p_;
  const Unit* end_;
  KeyTable& keys_;
  std::u16string own_buf_;
  std::u16string* buf_;
  std::vector<Value> items_;     // items of the arrays being read
  std::vector<Member> members_;  // members of the objects being read
  ReadError error_ = ReadError::kNone;
  const Unit* error_at_ = nullptr;
  int max_depth_ = 0;
  bool comment_ends_text_ = false;  // a "//" comment runs to the end of the text
};

template <class Unit>
bool Reader<Unit>::value(Value& out, int depth) {
  if (p_ >= end_) return fail(ReadError::kSyntax);
  switch (*p_) {
    case '{':
      return object(out, depth);
    case '[':
      return array(out, depth);
    case '"':
    case '\'': {
      StrView s;
      if (!string(s)) return false;
      out = make_string(s);
      return true;
    }
    case '-':
      ++p_;
      skip_space();
      if (p_ < end_ && (is_digit(*p_) || *p_ == '.')) return number(out, true);
      if (at('I') || at('N')) {
        if (!value(out, depth)) return false;
        out = Value::number(-out.num());
        return true;
      }
      return fail(ReadError::kSyntax);
    case 't':
      if (!word("true", 4)) return false;
      out = Value::boolean(true);
      return true;
    case 'f':
      if (!word("false", 5)) return false;
      out = Value::boolean(false);
      return true;
    case 'n':
      if (!word("null", 4)) return false;
      out = Value::null();
      return true;
    // Global names whose reading runs nothing.
    case 'N':
      if (!word("NaN", 3)) return false;
      out = Value::number(std::numeric_limits<double>::quiet_NaN());
      return true;
    case 'I':
      if (!word("Infinity", 8)) return false;
      out = Value::number(std::numeric_limits<double>::infinity());
      return true;
    case 'u':
      if (!word("undefined", 9)) return false;
      out = Value::undefined();
      return true;
    default:
      if (is_digit(*p_) || *p_ == '.') return number(out, false);
      return fail(*p_ < 0x80 && is_ident_start(*p_) ? ReadError::kUnknownName : ReadError::kSyntax);
  }
}

template <class Unit>
bool Reader<Unit>::member_name(KeyData*& key, std::size_t position) {
  if (p_ >= end_) return fail(ReadError::kSyntax);
  Unit c = *p_;
  if (c == '"' || c == '\'') {
    StrView s;
    if (!string(s)) return false;
    key = intern(s, position);
    return true;
  }
  int len;
  if (c < 0x80 ? is_ident_start(c) : is_identifier_char(char_at(p_, len), true)) {
    const Unit* start = p_;
    while (p_ < end_ && *p_ < 0x80 && is_ident_char(*p_)) ++p_;
    if (p_ == end_ || *p_ < 0x80) {  // ASCII only: view it where it stands
      if (continues_word(p_)) return fail(ReadError::kSyntax);
      key = keys_.acquire({start, static_cast<uint32_t>(p_ - start), sizeof(Unit) == 2});
      return true;
    }
    std::u16string& buf = *buf_;
    buf.assign(start, p_);
    bool first = p_ == start;
    while (p_ < end_) {
      char16_t u = char_at(p_, len);
      if (!is_identifier_char(u, first)) break;
      buf += u;
      p_ += len;
      first = false;
    }
    if (continues_word(p_)) return fail(ReadError::kSyntax);
    key = keys_.acquire({buf.data(), static_cast<uint32_t>(buf.size()), true});
    return true;
  }
  if (c < 0x80 && (is_digit(c) || c == '.')) {
    Value n;
    if (!number(n, false)) return false;
    char buf[kNumberBufferSize];
    std::size_t len = format_number(n.num(), buf);
    key = keys_.acquire(StrView::ascii(std::string_view(buf, len)));
    return true;
  }
  return fail(ReadError::kSyntax);
}

template <class Unit>
bool Reader<Unit>::object(Value& out, int depth) {
  if (depth >= kMaxDepth) return fail(ReadError::kTooDeep);
  max_depth_ = std::max(max_depth_, depth + 1);
  ++p_;  // '{'
  const std::size_t start = members_.size();
  std::unique_ptr<std::unordered_map<KeyData*, std::size_t>> seen;  // large objects only
  skip_space();
  while (!at('}')) {
    KeyData* key;
    if (!member_name(key, members_.size() - start)) return false;
    skip_space();
    if (!at(':')) {
      keys_.release(key);
      return fail(ReadError::kSyntax);
    }
    ++p_;
    skip_space();
    Value v;
    if (!value(v, depth + 1)) {
      keys_.release(key);
      return false;
    }
    // A name given twice keeps its first place and takes the last value.
    std::size_t count = members_.size() - start;
    Member* dup = nullptr;
    if (count <= kLinearDuplicateScan) {
      for (std::size_t i = start; i < members_.size(); ++i)
        if (members_[i].key == key) dup = &members_[i];
    } else {
      if (!seen) {
        seen = std::make_unique<std::unordered_map<KeyData*, std::size_t>>();
        for (std::size_t i = start; i < members_.size(); ++i) seen->emplace(members_[i].key, i);
      }
      auto it = seen->find(key);
      if (it != seen->end())
        dup = &members_[it->second];
      else
        seen->emplace(key, members_.size());
    }
    if (dup) {
      release(dup->value, &keys_);
      dup->value = v;
      keys_.release(key);
    } else {
      members_.push_back(Member{key, v});
    }
    skip_space();
    if (at(',')) {
      ++p_;
      skip_space();
      continue;
    }
    if (!at('}')) return fail(ReadError::kSyntax);
  }
  ++p_;  // '}'
  out = make_object(members_.data() + start, static_cast<uint32_t>(members_.size() - start));
  members_.resize(start);
  return true;
}

template <class Unit>
bool Reader<Unit>::array(Value& out, int depth) {
  if (depth >= kMaxDepth) return fail(ReadError::kTooDeep);
  max_depth_ = std::max(max_depth_, depth + 1);
  ++p_;  // '['
  const std::size_t start = items_.size();
  for (;;) {
    skip_space();
    if (p_ >= end_) return fail(ReadError::kSyntax);
    if (*p_ == ']') break;
    if (items_.size() - start >= kMaxArrayLength) return fail(ReadError::kTooDeep);
    if (*p_ == ',') {  // a hole
      items_.push_back(Value::undefined());
      ++p_;
      continue;
    }
    Value v;
    if (!value(v, depth + 1)) return false;
    items_.push_back(v);
    skip_space();
    if (at(',')) {
      ++p_;
      continue;
    }
    if (!at(']')) return fail(ReadError::kSyntax);
  }
  ++p_;  // ']'
  out = make_array(items_.data() + start, static_cast<uint32_t>(items_.size() - start));
  items_.resize(start);
  return true;
}

template <class Unit>
bool Reader<Unit>::string(StrView& out) {
  const Unit quote = *p_++;
  const Unit* start = p_;
  // Plain ASCII without escapes: view it where it stands.
  while (p_ < end_) {
    Unit c = *p_;
    if (c == quote) {
      out = {start, static_cast<uint32_t>(p_ - start), sizeof(Unit) == 2};
      ++p_;
      return true;
    }
    if (c >= 0x80 || kStopsPlainString[c]) break;
    ++p_;
  }
  std::u16string& buf = *buf_;
  buf.assign(start, p_);
  for (;;) {
    if (p_ >= end_) return fail(ReadError::kSyntax);
    Unit c = *p_;
    if (c == quote) {
      ++p_;
      out = {buf.data(), static_cast<uint32_t>(buf.size()), true};
      return true;
    }
    if (c == '\n' || c == '\r') return fail(ReadError::kSyntax);
    if (c == '\\') {
      ++p_;
      if (!escape()) return false;
      continue;
    }
    if (c < 0x80) {
      buf += static_cast<char16_t>(c);
      ++p_;
      continue;
    }
    int len;
    char16_t u = char_at(p_, len);
    if (u == 0x2028 || u == 0x2029) return fail(ReadError::kSyntax);
    buf += u;
    p_ += len;
  }
}

template <class Unit>
bool Reader<Unit>::escape() {
  std::u16string& buf = *buf_;
  if (p_ >= end_) return fail(ReadError::kSyntax);
  Unit c = *p_;
  switch (c) {
    case 'b':
      buf += u'\b';
      ++p_;
      return true;
    case 'f':
      buf += u'\f';
      ++p_;
      return true;
    case 'n':
      buf += u'\n';
      ++p_;
      return true;
    case 'r':
      buf += u'\r';
      ++p_;
      return true;
    case 't':
      buf += u'\t';
      ++p_;
      return true;
    case 'v':
      buf += u'\v';
      ++p_;
      return true;
    case 'x':
    case 'u': {
      int digits = c == 'x' ? 2 : 4;
      if (end_ - p_ <= digits) return fail(ReadError::kSyntax);
      uint32_t unit = 0;
      for (int i = 1; i <= digits; ++i) {
        int h = hex_value(p_[i]);
        if (h < 0) return fail(ReadError::kSyntax);
        unit = unit * 16 + static_cast<uint32_t>(h);
      }
      buf += static_cast<char16_t>(unit);
      p_ += digits + 1;
      return true;
    }
    case '\r':  // a line continuation stands for nothing
      ++p_;
      if (at('\n')) ++p_;
      return true;
    case '\n':
      ++p_;
      return true;
    default:
      break;
  }
  if (c >= '0' && c <= '7') {  // old-style octal: \0, \12, \377
    uint32_t unit = c - '0';
    int max_digits = c <= '3' ? 3 : 2;
    ++p_;
    for (int n = 1; n < max_digits && p_ < end_ && *p_ >= '0' && *p_ <= '7'; ++n, ++p_) unit = unit * 8 + (*p_ - '0');
    buf += static_cast<char16_t>(unit);
    return true;
  }
  // Any other character stands for itself.
  int len;
  char16_t u = char_at(p_, len);
  p_ += len;
  if (u != 0x2028 && u != 0x2029) buf += u;
  return true;
}

template <class Unit>
bool Reader<Unit>::number(Value& out, bool negative) {
  const Unit* start = p_;
  double v = 0;
  if (*p_ == '0' && end_ - p_ > 1 && (p_[1] == 'x' || p_[1] == 'X')) {
    p_ += 2;
    const Unit* digits = p_;
    while (p_ < end_ && hex_value(*p_) >= 0) v = v * 16 + hex_value(*p_++);
    if (p_ == digits) return fail(ReadError::kSyntax);
  } else {
    bool octal = *p_ == '0' && end_ - p_ > 1 && is_digit(p_[1]);
    bool plain_int = true;
    int64_t whole = 0;
    int count = 0;
    while (p_ < end_ && is_digit(*p_)) {
      if (*p_ > '7') octal = false;
      whole = count < 18 ? whole * 10 + (*p_ - '0') : whole;
      ++count;
      ++p_;
    }
    if (octal) {  // old-style octal integer: 017 is 15
      v = 0;
      for (const Unit* q = start; q < p_; ++q) v = v * 8 + (*q - '0');
    } else {
      if (at('.')) {
        plain_int = false;
        ++p_;
        while (p_ < end_ && is_digit(*p_)) ++p_, ++count;
      }
      if (count == 0) return fail(ReadError::kSyntax);
      if (p_ < end_ && (*p_ == 'e' || *p_ == 'E')) {
        plain_int = false;
        ++p_;
        if (p_ < end_ && (*p_ == '+' || *p_ == '-')) ++p_;
        const Unit* digits = p_;
        while (p_ < end_ && is_digit(*p_)) ++p_;
        if (p_ == digits) return fail(ReadError::kSyntax);
      }
      if (plain_int && count <= 15) {
        v = static_cast<double>(whole);
      } else {
        std::string text(start, p_);  // ASCII digits either way
        if (!parse_decimal(text.data(), text.data() + text.size(), v)) return fail(ReadError::kSyntax);
      }
    }
  }
  if (continues_word(p_)) return fail(ReadError::kSyntax);
  out = Value::number(negative ? -v : v);
  return true;
}

template <class Unit>
ReadResult Reader<Unit>::run(ReadMode mode) {
  ReadResult r;
  skip_space();
  const Unit* value_start = p_;
  Value v = Value::undefined();
  const bool wrapped = mode == ReadMode::kEval || mode == ReadMode::kArgument;
  if (p_ == end_) {
    if (wrapped)
      r.nothing = true;
    else
      fail(ReadError::kSyntax);
  } else if (value(v, 0)) {
    skip_space();
    if (mode == ReadMode::kStatement) skip_space_and_semicolons();
    if (p_ != end_) fail(ReadError::kSyntax);
  }
  // The text stands inside "eval(...)" or "f(...)": a line comment at its end
  // hides the closing parenthesis.
  if (wrapped && comment_ends_text_) fail(ReadError::kSyntax);
  if (error_ != ReadError::kNone) {
    release(v, &keys_);
    r.error = error_;
    r.error_offset = static_cast<std::size_t>(error_at_ - begin_);
    return r;
  }
  r.depth = max_depth_;
  if (mode == ReadMode::kEval && v.is_string()) {
    // eval of a string runs it as a script: read its content once more.
    std::u16string source = to_u16(v.str());
    release(v, &keys_);
    Reader<char16_t> inner(source.data(), source.data() + source.size(), keys_);
    r = inner.run_program();
    if (!r.ok()) r.error_offset = static_cast<std::size_t>(value_start - begin_);
    return r;
  }
  r.value = v;
  return r;
}

template <class Unit>
ReadResult Reader<Unit>::run_program() {
  ReadResult r;
  Value v = Value::undefined();
  skip_space_and_semicolons();
  if (at('{')) {  // a block statement; only an empty one
    ++p_;
    skip_space();
    if (at('}'))
      ++p_;
    else
      fail(ReadError::kSyntax);
  } else if (p_ < end_) {
    value(v, 0);
  }
  if (error_ == ReadError::kNone) {
    skip_space_and_semicolons();
    if (p_ != end_) fail(ReadError::kSyntax);
  }
  if (error_ != ReadError::kNone) {
    release(v, &keys_);
    r.error = error_;
    r.error_offset = static_cast<std::size_t>(error_at_ - begin_);
    return r;
  }
  r.value = v;
  r.depth = max_depth_;
  return r;
}

}  // namespace

ReadResult read_gbk(std::string_view text, ReadMode mode, KeyTable& keys) {
  auto* b = reinterpret_cast<const unsigned char*>(text.data());
  Reader<unsigned char> reader(b, b + text.size(), keys);
  return reader.run(mode);
}

ReadResult read_utf16(std::u16string_view text, ReadMode mode, KeyTable& keys) {
  Reader<char16_t> reader(text.data(), text.data() + text.size(), keys);
  return reader.run(mode);
}

bool lex_string_literal(std::string_view text, std::size_t& pos, std::u16string& buf, StrView& out) {
  if (pos >= text.size() || (text[pos] != '"' && text[pos] != '\'')) return false;
  auto* b = reinterpret_cast<const unsigned char*>(text.data());
  KeyTable unused;
  Reader<unsigned char> reader(b + pos, b + text.size(), unused, &buf);
  std::size_t consumed = 0;
  if (!reader.string_literal(out, consumed)) return false;
  pos += consumed;
  return true;
}

}  // namespace vd::json
