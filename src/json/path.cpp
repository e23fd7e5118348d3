#include "json/path.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "json/gbk_codec.h"
#include "json/number.h"
#include "json/reader.h"

namespace vd::json {

namespace {

constexpr bool is_ident_start(unsigned char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == '$';
}
constexpr bool is_ident_char(unsigned char c) { return is_ident_start(c) || (c >= '0' && c <= '9'); }

// An identifier in text[pos..]: letters, '$' and '_', and after the first
// character digits too (is_identifier_char; GBK characters are decoded first,
// so a Chinese character is a letter and full-width punctuation is not).
bool parse_identifier(std::string_view text, std::size_t& pos, bool& plain, std::u16string& units) {
  auto* b = reinterpret_cast<const unsigned char*>(text.data());
  auto* end = b + text.size();
  const unsigned char* p = b + pos;
  plain = true;
  units.clear();
  const gbk_codec::Tables* t = nullptr;
  bool first = true;
  while (p < end) {
    if (*p < 0x80) {
      if (!(first ? is_ident_start(*p) : is_ident_char(*p))) break;
      units += static_cast<char16_t>(*p++);
    } else {
      if (!t) t = &gbk_codec::tables();
      int len;
      char16_t u = gbk_codec::decode(*t, p, end, len);
      if (!is_identifier_char(u, first)) break;
      units += u;
      plain = false;
      p += len;
    }
    first = false;
  }
  if (first) return false;
  pos = static_cast<std::size_t>(p - b);
  return true;
}

}  // namespace

Path::~Path() { std::free(more_); }

void Path::clear() {
  size_ = 0;
  owned_.clear();
}

void Path::push(const Step& s) {
  if (size_ < kInline) {
    inline_[size_++] = s;
    return;
  }
  std::size_t i = size_ - kInline;
  if (i == more_cap_) {
    more_cap_ = more_cap_ ? more_cap_ * 2 : 8;
    auto* grown = static_cast<Step*>(std::realloc(more_, sizeof(Step) * more_cap_));
    if (!grown) throw std::bad_alloc();
    more_ = grown;
  }
  more_[i] = s;
  ++size_;
}

void Path::push_number(double n) {
  Step s;
  s.is_number = true;
  s.number = n;
  push(s);
}

StrView Path::keep(std::u16string units) {
  owned_.push_front(std::move(units));
  const std::u16string& u = owned_.front();
  return {u.data(), static_cast<uint32_t>(u.size()), true};
}

bool Path::parse(std::string_view text, std::size_t pos, bool bare_first) {
  std::u16string scratch;
  bool dot = bare_first;
  while (pos < text.size() || dot) {
    if (!dot) {
      if (text[pos] == '.') {
        ++pos;
        dot = true;
        continue;
      }
      if (text[pos] != '[') return false;
      ++pos;
      if (pos >= text.size()) return false;
      Step s;
      if (text[pos] == '"' || text[pos] == '\'') {
        StrView name;
        if (!lex_string_literal(text, pos, scratch, name)) return false;
        s.name = keep(to_u16(name));
      } else {
        std::size_t start = pos;
        if (text[pos] == '-') ++pos;
        std::size_t digits = pos;
        while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9') ++pos;
        std::size_t n = pos - digits;
        if (n == 0 || (n > 1 && text[digits] == '0')) return false;  // "[]", "[01]"
        s.is_number = true;
        if (!parse_decimal(text.data() + start, text.data() + pos, s.number)) return false;
      }
      if (pos >= text.size() || text[pos] != ']') return false;
      ++pos;
      push(s);
      continue;
    }
    // A member name after a dot (or the bare first one).
    dot = false;
    std::size_t start = pos;
    bool plain;
    if (!parse_identifier(text, pos, plain, scratch)) return false;
    Step s;
    if (plain)
      s.name = {text.data() + start, static_cast<uint32_t>(pos - start), false};
    else
      s.name = keep(scratch);
    push(s);
  }
  return true;
}

bool names_length(const Step& step) {
  static const StrView length = StrView::ascii("length");
  return !step.is_number && step.name == length;
}

Place locate(Engine& e, const Path& path) {
  Place place;
  Value* cur = &e.root;
  for (std::size_t i = 0; i < path.size(); ++i) {
    if (!cur || cur->is_nullish()) return place;  // a step from null or undefined
    place.parent = cur;
    Value* next = step_into(*cur, path[i], e.keys);
    if (!next && (cur->is_array() || cur->is_string()) && names_length(path[i])) {
      e.builtin = Value::number(cur->is_array() ? array_size(*cur) : cur->str().size);
      next = &e.builtin;
    }
    cur = next;
  }
  place.ok = true;
  place.value = (cur && cur->tag() != Tag::kUndefined) ? cur : nullptr;
  return place;
}

bool step_index(const Step& step, uint32_t& index) {
  if (step.is_number) {
    double d = step.number;
    if (!(d >= 0 && d <= 4294967294.0) || d != std::floor(d)) return false;
    index = static_cast<uint32_t>(d);
    return true;
  }
  // A name that is the canonical decimal form of an index.
  if (step.name.size == 0 || step.name.size > 10) return false;
  uint64_t v = 0;
  for (uint32_t i = 0; i < step.name.size; ++i) {
    char16_t c = step.name[i];
    if (c < '0' || c > '9') return false;
    v = v * 10 + (c - '0');
  }
  if (step.name.size > 1 && step.name[0] == '0') return false;
  if (v > 4294967294u) return false;
  index = static_cast<uint32_t>(v);
  return true;
}

namespace {

// The member name a step stands for (a number names the member spelled as
// the number's string form).
StrView step_name(const Step& step, char* buf) {
  if (!step.is_number) return step.name;
  return StrView::ascii(std::string_view(buf, format_number(step.number, buf)));
}

}  // namespace

Value* step_into(const Value& container, const Step& step, const KeyTable& keys) {
  if (container.is_object()) {
    char buf[kNumberBufferSize];
    Member* m = find_member(container, keys, step_name(step, buf));
    return m ? &m->value : nullptr;
  }
  if (container.is_array()) {
    uint32_t i;
    if (!step_index(step, i) || i >= array_size(container)) return nullptr;
    return array_items(container) + i;
  }
  return nullptr;
}

namespace {

// The array length that assigning `v` sets: a whole number from 0 to
// 2^32 - 1, given as a number, a decimal text, a boolean or null. Any other
// value is no length (the script raises an error). Objects and arrays, which
// the script would first turn into texts, are refused.
bool array_length_of(const Value& v, uint32_t& n) {
  double d;
  switch (v.tag()) {
    case Tag::kNumber:
      d = v.num();
      break;
    case Tag::kTrue:
      d = 1;
      break;
    case Tag::kFalse:
    case Tag::kNull:
      d = 0;
      break;
    default:
      if (!v.is_string() || !text_to_number(v.str(), d)) return false;
  }
  if (!(d >= 0 && d <= 4294967295.0) || d != std::floor(d)) return false;
  n = static_cast<uint32_t>(d);
  return true;
}

}  // namespace

bool assign_step(Value& container, const Step& step, Value value, KeyTable& keys, Value** where) {
  Value* slot = nullptr;
  bool ok = true;
  uint32_t i;
  if (container.is_object()) {
    char buf[kNumberBufferSize];
    KeyData* key = keys.acquire(step_name(step, buf));
    put_member(container, key, value, keys);
    slot = &find_member(container, key)->value;
  } else if (container.is_array() && step_index(step, i)) {
    if (!put_item(container, i, value, keys)) return false;  // put_item released it
    slot = array_items(container) + i;
  } else if (container.is_array() && names_length(step)) {
    ok = array_length_of(value, i) && set_array_length(container, i, keys);
    release(value, &keys);
  } else {
    release(value, &keys);  // a property that the document does not keep
  }
  if (where) *where = slot;
  return ok;
}

}  // namespace vd::json
