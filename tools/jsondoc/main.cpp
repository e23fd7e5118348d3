// jsondoc: drives one JsonDocument from a line-oriented script, for looking
// into vocabulary files and for comparing this engine with others.
#include <cstdio>
#include <cstring>
#include <functional>
#include <iostream>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "json/json_document.h"
#include "json/number.h"
#include "text/text.h"

namespace {

const char kHelp[] = R"(usage: jsondoc [--help]

Reads operations on one JsonDocument from standard input, one a line, and
answers each line with one line on standard output.

Input: a JSON array in UTF-8, ["op", arg, ...], in strict JSON (double
quotes, JSON escapes, no comments, trailing commas or other script syntax).
Text arguments are JSON strings (converted to GBK; a character with no GBK
form becomes "?"), indexes and numbers are JSON numbers, flags are true or
false. Trailing optional arguments may be left out.

Operations and their arguments ([...] optional):
  new                                  a fresh document
  load          text, [as_literal]
  clear
  to_text
  resolve_path  path
  exists        path
  type_of       path
  get_text      path, [as_json]
  get_json      path
  get_number    path
  count         path
  member_names  path
  leaf_values   path, [recursive]
  set_value     path, value, [is_json]
  set_parsed    path, json
  set_number    path, number
  append        value, path, [is_json], [at_front]
  set_item      index, path, value, [is_json]
  get_item_text index, path, [as_json]
  remove_item   index, path
  remove        path
  get_document       path          answers to_text of the new document
  get_item_document  index, path   answers to_text of the new document

Output, one line for each input line:
  a text         a JSON string in UTF-8 (escaped as JSON.stringify escapes)
  a flag         true or false
  an integer     in decimal
  get_number     printf "%.17g"
  resolve_path   [flag,"resolved path"]
  member_names, leaf_values   [n,["piece",...]]
  a line that is not such an operation: {"error":"..."}
)";

std::string json_string_utf8(const std::string& utf8) {
  std::string out = "\"";
  for (unsigned char c : utf8) {
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\b':
        out += "\\b";
        break;
      case '\f':
        out += "\\f";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        if (c < 0x20) {
          char buf[8];
          std::snprintf(buf, sizeof buf, "\\u%04x", c);
          out += buf;
        } else {
          out += static_cast<char>(c);
        }
    }
  }
  return out + "\"";
}

std::string text_answer(const vd::Text& gbk) { return json_string_utf8(vd::gbk::to_utf8(gbk)); }
std::string flag_answer(bool b) { return b ? "true" : "false"; }
std::string pieces_answer(int32_t n, const std::vector<vd::Text>& pieces) {
  std::string out = "[" + std::to_string(n) + ",[";
  for (std::size_t i = 0; i < pieces.size(); ++i) out += (i ? "," : "") + text_answer(pieces[i]);
  return out + "]]";
}

struct Error {
  std::string message;
};

// One item of an input line.
struct Item {
  enum Kind { kString, kNumber, kBool, kNull, kArray, kObject } kind = kNull;
  std::u16string text;  // kString
  double number = 0;    // kNumber
  bool flag = false;    // kBool
};

// Reads an input line as strict JSON (RFC 8259): one array, strings in double
// quotes with JSON's escapes only and valid UTF-8, numbers in JSON's form,
// white space only where JSON allows it. Unlike the document's own reader it
// takes no single quotes, script escapes, holes, trailing commas, hex or octal
// numbers, comments, unquoted names or global names. Nested arrays and objects
// are read but not kept (no operation takes one).
class StrictJson {
 public:
  explicit StrictJson(std::string_view text) : s_(text) {}

  bool array(std::vector<Item>& items) {
    space();
    if (!eat('[')) return false;
    space();
    if (!eat(']')) {
      do {
        space();
        items.emplace_back();
        if (!value(items.back(), 1)) return false;
        space();
      } while (eat(','));
      if (!eat(']')) return false;
    }
    space();
    return pos_ == s_.size();
  }

 private:
  static constexpr int kMaxDepth = 64;

  bool eat(char c) {
    if (pos_ < s_.size() && s_[pos_] == c) {
      ++pos_;
      return true;
    }
    return false;
  }
  void space() {
    while (pos_ < s_.size() && (s_[pos_] == ' ' || s_[pos_] == '\t' || s_[pos_] == '\n' || s_[pos_] == '\r')) ++pos_;
  }
  bool word(std::string_view w) {
    if (s_.substr(pos_, w.size()) != w) return false;
    pos_ += w.size();
    return true;
  }

  bool value(Item& out, int depth) {
    if (pos_ >= s_.size()) return false;
    switch (s_[pos_]) {
      case '"':
        out.kind = Item::kString;
        return string(out.text);
      case 't':
        out.kind = Item::kBool;
        out.flag = true;
        return word("true");
      case 'f':
        out.kind = Item::kBool;
        out.flag = false;
        return word("false");
      case 'n':
        out.kind = Item::kNull;
        return word("null");
      case '[':
      case '{': {
        if (depth >= kMaxDepth) return false;
        const bool object = s_[pos_++] == '{';
        out.kind = object ? Item::kObject : Item::kArray;
        const char close = object ? '}' : ']';
        space();
        if (eat(close)) return true;
        do {
          space();
          Item inner;
          if (object) {
            std::u16string name;
            if (pos_ >= s_.size() || s_[pos_] != '"' || !string(name)) return false;
            space();
            if (!eat(':')) return false;
            space();
          }
          if (!value(inner, depth + 1)) return false;
          space();
        } while (eat(','));
        return eat(close);
      }
      default:
        out.kind = Item::kNumber;
        return number(out.number);
    }
  }

  bool number(double& out) {
    const std::size_t start = pos_;
    auto digits = [&] {
      std::size_t from = pos_;
      while (pos_ < s_.size() && s_[pos_] >= '0' && s_[pos_] <= '9') ++pos_;
      return pos_ - from;
    };
    eat('-');
    if (eat('0')) {
      if (pos_ < s_.size() && s_[pos_] >= '0' && s_[pos_] <= '9') return false;
    } else if (digits() == 0) {
      return false;
    }
    if (eat('.') && digits() == 0) return false;
    if (eat('e') || eat('E')) {
      if (!eat('+')) eat('-');
      if (digits() == 0) return false;
    }
    return vd::json::parse_decimal(s_.data() + start, s_.data() + pos_, out);
  }

  static int hex(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  }

  // A string at pos_ (which holds '"'), as UTF-16.
  bool string(std::u16string& out) {
    ++pos_;
    for (;;) {
      if (pos_ >= s_.size()) return false;
      const unsigned char c = static_cast<unsigned char>(s_[pos_]);
      if (c == '"') {
        ++pos_;
        return true;
      }
      if (c < 0x20) return false;  // control characters must be escaped
      if (c == '\\') {
        if (++pos_ >= s_.size()) return false;
        const char e = s_[pos_++];
        switch (e) {
          case '"':
            out += u'"';
            break;
          case '\\':
            out += u'\\';
            break;
          case '/':
            out += u'/';
            break;
          case 'b':
            out += u'\b';
            break;
          case 'f':
            out += u'\f';
            break;
          case 'n':
            out += u'\n';
            break;
          case 'r':
            out += u'\r';
            break;
          case 't':
            out += u'\t';
            break;
          case 'u': {
            if (s_.size() - pos_ < 4) return false;
            unsigned unit = 0;
            for (int i = 0; i < 4; ++i) {
              int h = hex(s_[pos_++]);
              if (h < 0) return false;
              unit = unit * 16 + static_cast<unsigned>(h);
            }
            out += static_cast<char16_t>(unit);
            break;
          }
          default:
            return false;
        }
        continue;
      }
      if (c < 0x80) {
        out += static_cast<char16_t>(c);
        ++pos_;
        continue;
      }
      if (!utf8_char(out)) return false;
    }
  }

  // One well-formed multi-byte UTF-8 character at pos_.
  bool utf8_char(std::u16string& out) {
    const unsigned char c = static_cast<unsigned char>(s_[pos_]);
    std::size_t need;
    char32_t cp, min;
    if (c >= 0xC2 && c <= 0xDF)
      need = 1, cp = c & 0x1F, min = 0x80;
    else if (c >= 0xE0 && c <= 0xEF)
      need = 2, cp = c & 0x0F, min = 0x800;
    else if (c >= 0xF0 && c <= 0xF4)
      need = 3, cp = c & 0x07, min = 0x10000;
    else
      return false;
    if (s_.size() - pos_ <= need) return false;
    for (std::size_t i = 1; i <= need; ++i) {
      const unsigned char cc = static_cast<unsigned char>(s_[pos_ + i]);
      if ((cc & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (cc & 0x3F);
    }
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
    pos_ += need + 1;
    vd::gbk::append_utf16(out, cp);
    return true;
  }

  std::string_view s_;
  std::size_t pos_ = 0;
};

// The arguments of one line.
class Args {
 public:
  explicit Args(const std::string& line_utf8) {
    if (!StrictJson(line_utf8).array(items_)) throw Error{"not a JSON array"};
    if (items_.empty() || items_[0].kind != Item::kString) throw Error{"the first item must be the operation's name"};
  }
  std::string op() const { return vd::gbk::utf16_to_utf8(items_[0].text); }
  int32_t given() const { return static_cast<int32_t>(items_.size()) - 1; }

  // A character with no GBK form becomes "?".
  vd::Text text(int i) const { return vd::gbk::from_utf16(expect(i, Item::kString, "a string").text); }
  double number(int i) const { return expect(i, Item::kNumber, "a number").number; }
  int32_t index(int i) const {
    double d = number(i);
    if (!(d >= INT32_MIN && d <= INT32_MAX) || d != static_cast<int32_t>(d))
      throw Error{"argument " + std::to_string(i) + " must be a 32-bit integer"};
    return static_cast<int32_t>(d);
  }
  bool flag(int i) const {
    if (i > given()) return false;  // left out
    return expect(i, Item::kBool, "true or false").flag;
  }

 private:
  const Item& expect(int i, Item::Kind kind, const char* what) const {
    if (i > given()) throw Error{"argument " + std::to_string(i) + " is missing"};
    if (items_[i].kind != kind) throw Error{"argument " + std::to_string(i) + " must be " + what};
    return items_[i];
  }

  std::vector<Item> items_;
};

struct Op {
  int max_args;
  std::function<std::string(vd::JsonDocument&, const Args&)> run;
};

const std::map<std::string, Op>& ops() {
  using vd::JsonDocument;
  static const std::map<std::string, Op> table = {
      {"new",
       {0,
        [](JsonDocument& d, const Args&) {
          d = JsonDocument();
          return flag_answer(true);
        }}},
      {"load", {2, [](JsonDocument& d, const Args& a) { return flag_answer(d.load(a.text(1), a.flag(2))); }}},
      {"clear", {0, [](JsonDocument& d, const Args&) { return flag_answer(d.clear()); }}},
      {"to_text", {0, [](JsonDocument& d, const Args&) { return text_answer(d.to_text()); }}},
      {"resolve_path",
       {1,
        [](JsonDocument& d, const Args& a) {
          vd::Text path = a.text(1);
          bool found = d.resolve_path(path);
          return "[" + flag_answer(found) + "," + text_answer(path) + "]";
        }}},
      {"exists", {1, [](JsonDocument& d, const Args& a) { return flag_answer(d.exists(a.text(1))); }}},
      {"type_of", {1, [](JsonDocument& d, const Args& a) { return std::to_string(d.type_of(a.text(1))); }}},
      {"get_text", {2, [](JsonDocument& d, const Args& a) { return text_answer(d.get_text(a.text(1), a.flag(2))); }}},
      {"get_json", {1, [](JsonDocument& d, const Args& a) { return text_answer(d.get_json(a.text(1))); }}},
      {"get_number",
       {1,
        [](JsonDocument& d, const Args& a) {
          char buf[40];
          std::snprintf(buf, sizeof buf, "%.17g", d.get_number(a.text(1)));
          return std::string(buf);
        }}},
      {"count", {1, [](JsonDocument& d, const Args& a) { return std::to_string(d.count(a.text(1))); }}},
      {"member_names",
       {1,
        [](JsonDocument& d, const Args& a) {
          std::vector<vd::Text> names;
          int32_t n = d.member_names(names, a.text(1));
          return pieces_answer(n, names);
        }}},
      {"leaf_values",
       {2,
        [](JsonDocument& d, const Args& a) {
          std::vector<vd::Text> values;
          int32_t n = d.leaf_values(values, a.text(1), a.flag(2));
          return pieces_answer(n, values);
        }}},
      {"set_value",
       {3, [](JsonDocument& d, const Args& a) { return flag_answer(d.set_value(a.text(1), a.text(2), a.flag(3))); }}},
      {"set_parsed",
       {2, [](JsonDocument& d, const Args& a) { return flag_answer(d.set_parsed(a.text(1), a.text(2))); }}},
      {"set_number",
       {2, [](JsonDocument& d, const Args& a) { return flag_answer(d.set_number(a.text(1), a.number(2))); }}},
      {"append",
       {4, [](JsonDocument& d,
              const Args& a) { return flag_answer(d.append(a.text(1), a.text(2), a.flag(3), a.flag(4))); }}},
      {"set_item",
       {4, [](JsonDocument& d,
              const Args& a) { return flag_answer(d.set_item(a.index(1), a.text(2), a.text(3), a.flag(4))); }}},
      {"get_item_text",
       {3,
        [](JsonDocument& d, const Args& a) { return text_answer(d.get_item_text(a.index(1), a.text(2), a.flag(3))); }}},
      {"remove_item",
       {2, [](JsonDocument& d, const Args& a) { return flag_answer(d.remove_item(a.index(1), a.text(2))); }}},
      {"remove", {1, [](JsonDocument& d, const Args& a) { return flag_answer(d.remove(a.text(1))); }}},
      {"get_document",
       {1, [](JsonDocument& d, const Args& a) { return text_answer(d.get_document(a.text(1)).to_text()); }}},
      {"get_item_document",
       {2, [](JsonDocument& d,
              const Args& a) { return text_answer(d.get_item_document(a.index(1), a.text(2)).to_text()); }}},
  };
  return table;
}

std::string answer(vd::JsonDocument& doc, const std::string& line) {
  try {
    Args args(line);
    auto it = ops().find(args.op());
    if (it == ops().end()) throw Error{"unknown operation " + args.op()};
    if (args.given() > it->second.max_args) throw Error{"too many arguments"};
    return it->second.run(doc, args);
  } catch (const Error& e) {
    return "{\"error\":" + json_string_utf8(e.message) + "}";
  }
}

}  // namespace

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
      std::fputs(kHelp, stdout);
      return 0;
    }
    std::fprintf(stderr, "jsondoc: unknown argument %s (try --help)\n", argv[i]);
    return 2;
  }
  vd::JsonDocument doc;
  std::string line;
  while (std::getline(std::cin, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::cout << answer(doc, line) << '\n' << std::flush;
  }
  return 0;
}
