// jsondoc: drives one JsonDocument from a line-oriented script, for looking
// into vocabulary files and for comparing this engine with others.
#include <cstdio>
#include <cstring>
#include <functional>
#include <iostream>
#include <map>
#include <string>
#include <vector>

#include "json/json_document.h"
#include "text/text.h"

namespace {

const char kHelp[] = R"(usage: jsondoc [--help]

Reads operations on one JsonDocument from standard input, one a line, and
answers each line with one line on standard output.

Input: a JSON array in UTF-8, ["op", arg, ...]. Text arguments are JSON
strings (converted to GBK; a character with no GBK form becomes "?"), indexes
and numbers are JSON numbers, flags are true or false. Trailing optional
arguments may be left out.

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
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\b': out += "\\b"; break;
      case '\f': out += "\\f"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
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

// The arguments of one line, read through a JsonDocument of their own.
class Args {
 public:
  explicit Args(const std::string& line_utf8) {
    if (!line_.load(vd::gbk::from_utf8(line_utf8), true) || line_.type_of("") != 5)
      throw Error{"not a JSON array"};
    size_ = line_.count("");
    if (size_ == 0 || line_.type_of("[0]") != 6) throw Error{"the first item must be the operation's name"};
  }
  std::string op() const { return line_.get_text("[0]"); }
  int32_t given() const { return size_ - 1; }

  vd::Text text(int i) const {
    expect(i, 6, "a string");
    return line_.get_text(item(i));
  }
  double number(int i) const {
    expect(i, 2, "a number");
    return line_.get_number(item(i));
  }
  int32_t index(int i) const {
    double d = number(i);
    if (!(d >= INT32_MIN && d <= INT32_MAX) || d != static_cast<int32_t>(d))
      throw Error{"argument " + std::to_string(i) + " must be a 32-bit integer"};
    return static_cast<int32_t>(d);
  }
  bool flag(int i) const {
    if (i > given()) return false;  // left out
    expect(i, 1, "true or false");
    return line_.get_text(item(i)) == "true";
  }

 private:
  static std::string item(int i) { return "[" + std::to_string(i) + "]"; }
  void expect(int i, int32_t type, const char* what) const {
    if (i > given()) throw Error{"argument " + std::to_string(i) + " is missing"};
    if (line_.type_of(item(i)) != type) throw Error{"argument " + std::to_string(i) + " must be " + what};
  }

  vd::JsonDocument line_;
  int32_t size_ = 0;
};

struct Op {
  int max_args;
  std::function<std::string(vd::JsonDocument&, const Args&)> run;
};

const std::map<std::string, Op>& ops() {
  using vd::JsonDocument;
  static const std::map<std::string, Op> table = {
      {"new", {0, [](JsonDocument& d, const Args&) { d = JsonDocument(); return flag_answer(true); }}},
      {"load", {2, [](JsonDocument& d, const Args& a) { return flag_answer(d.load(a.text(1), a.flag(2))); }}},
      {"clear", {0, [](JsonDocument& d, const Args&) { return flag_answer(d.clear()); }}},
      {"to_text", {0, [](JsonDocument& d, const Args&) { return text_answer(d.to_text()); }}},
      {"resolve_path", {1, [](JsonDocument& d, const Args& a) {
         vd::Text path = a.text(1);
         bool found = d.resolve_path(path);
         return "[" + flag_answer(found) + "," + text_answer(path) + "]";
       }}},
      {"exists", {1, [](JsonDocument& d, const Args& a) { return flag_answer(d.exists(a.text(1))); }}},
      {"type_of", {1, [](JsonDocument& d, const Args& a) { return std::to_string(d.type_of(a.text(1))); }}},
      {"get_text", {2, [](JsonDocument& d, const Args& a) { return text_answer(d.get_text(a.text(1), a.flag(2))); }}},
      {"get_json", {1, [](JsonDocument& d, const Args& a) { return text_answer(d.get_json(a.text(1))); }}},
      {"get_number", {1, [](JsonDocument& d, const Args& a) {
         char buf[40];
         std::snprintf(buf, sizeof buf, "%.17g", d.get_number(a.text(1)));
         return std::string(buf);
       }}},
      {"count", {1, [](JsonDocument& d, const Args& a) { return std::to_string(d.count(a.text(1))); }}},
      {"member_names", {1, [](JsonDocument& d, const Args& a) {
         std::vector<vd::Text> names;
         int32_t n = d.member_names(names, a.text(1));
         return pieces_answer(n, names);
       }}},
      {"leaf_values", {2, [](JsonDocument& d, const Args& a) {
         std::vector<vd::Text> values;
         int32_t n = d.leaf_values(values, a.text(1), a.flag(2));
         return pieces_answer(n, values);
       }}},
      {"set_value", {3, [](JsonDocument& d, const Args& a) {
         return flag_answer(d.set_value(a.text(1), a.text(2), a.flag(3)));
       }}},
      {"set_parsed", {2, [](JsonDocument& d, const Args& a) { return flag_answer(d.set_parsed(a.text(1), a.text(2))); }}},
      {"set_number", {2, [](JsonDocument& d, const Args& a) { return flag_answer(d.set_number(a.text(1), a.number(2))); }}},
      {"append", {4, [](JsonDocument& d, const Args& a) {
         return flag_answer(d.append(a.text(1), a.text(2), a.flag(3), a.flag(4)));
       }}},
      {"set_item", {4, [](JsonDocument& d, const Args& a) {
         return flag_answer(d.set_item(a.index(1), a.text(2), a.text(3), a.flag(4)));
       }}},
      {"get_item_text", {3, [](JsonDocument& d, const Args& a) {
         return text_answer(d.get_item_text(a.index(1), a.text(2), a.flag(3)));
       }}},
      {"remove_item", {2, [](JsonDocument& d, const Args& a) { return flag_answer(d.remove_item(a.index(1), a.text(2))); }}},
      {"remove", {1, [](JsonDocument& d, const Args& a) { return flag_answer(d.remove(a.text(1))); }}},
      {"get_document", {1, [](JsonDocument& d, const Args& a) { return text_answer(d.get_document(a.text(1)).to_text()); }}},
      {"get_item_document", {2, [](JsonDocument& d, const Args& a) {
         return text_answer(d.get_item_document(a.index(1), a.text(2)).to_text());
       }}},
  };
  return table;
}

std::string answer(vd::JsonDocument& doc, const std::string& line) {
  try {
    Args args(line);
    auto it = ops().find(args.op());
    if (it == ops().end()) throw Error{"unknown operation " + vd::gbk::to_utf8(args.op())};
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
