#include "json/json_document.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "json/number.h"
#include "json/path.h"
#include "json/reader.h"
#include "json/value.h"
#include "json/writer.h"

namespace vd {

using json::Engine;
using json::Path;
using json::Place;
using json::ReadMode;
using json::ReadResult;
using json::Tag;
using json::Value;

namespace {

// A path turned into steps from the root, and where it leads.
struct Resolved {
  Path path;
  bool syntax_ok = false;  // the path is in the path syntax
  Place place;

  bool ok() const { return syntax_ok && place.ok; }
  // The value there, neither null nor undefined.
  bool exists() const { return ok() && place.value && place.value->tag() != Tag::kNull; }
  Value* value() const { return ok() ? place.value : nullptr; }
};

bool starts_with(const Text& text, const Text& prefix) {
  return text.size() >= prefix.size() && text.compare(0, prefix.size(), prefix) == 0;
}

// A path that begins with the document's name and leads to a value is used
// as it stands; any other is taken relative to the root ("x" is name.x, "[1]"
// is name[1], the empty path is the root).
void resolve(Engine& e, const Text& name, const Text& text, Resolved& r, Text* rooted = nullptr) {
  if (starts_with(text, name) && r.path.parse(text, name.size(), false)) {
    r.syntax_ok = true;
    r.place = json::locate(e, r.path);
    if (r.exists()) {
      if (rooted) *rooted = text;
      return;
    }
  }
  r.path.clear();
  if (text.empty()) {
    r.syntax_ok = true;
    if (rooted) *rooted = name;
  } else if (text[0] == '[') {
    r.syntax_ok = r.path.parse(text, 0, false);
    if (rooted) *rooted = name + text;
  } else {
    r.syntax_ok = r.path.parse(text, 0, true);
    if (rooted) *rooted = name + "." + text;
  }
  r.place = r.syntax_ok ? json::locate(e, r.path) : Place{};
}

// Nesting allowed below a path of this many steps.
bool fits(const Path& path, int depth_below) { return static_cast<int>(path.size()) + depth_below <= json::kMaxDepth; }

// Puts the value at the resolved place (taking it over), as the script's
// assignment does; false when that fails. `where` (when given) is where the
// value now lives, or null when the document does not keep it (see
// json::assign_step).
bool assign(Engine& e, const Resolved& r, Value v, int depth, Value** where = nullptr) {
  if (!r.ok() || !fits(r.path, depth)) {
    release(v, &e.keys);
    return false;
  }
  if (r.path.size() == 0) {
    e.set_root(v);
    if (where) *where = &e.root;
    return true;
  }
  Value* parent = r.place.parent;
  return json::assign_step(*parent, r.path[r.path.size() - 1], v, e.keys, where);
}

Value plain_string(const Text& text) {
  bool ascii = std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
  if (ascii) return json::make_ascii(text);
  std::u16string units = gbk::to_utf16(text);
  return json::make_string(units.data(), units.size());
}

Text json_text(const Value* v) {
  Text out;
  if (v) json::write_json(*v, out);
  return out;
}

// Frees a container's own block after its content has been moved elsewhere.
void free_shell(Value& v) {
  if (v.is_object() && v.obj()) {
    std::free(v.obj()->index);
    std::free(v.obj());
  } else if (v.is_array()) {
    std::free(v.arr());
  }
  v = Value::undefined();
}

// Lays `source` (an object, taken over) over `target` (an object): a member
// the target lacks is added at the end; objects over objects merge; arrays
// over arrays append their items; anything else replaces the member.
bool merge(Value& target, Value& source, json::KeyTable& keys) {
  bool ok = true;
  json::Member* members = object_members(source);
  for (uint32_t i = 0, n = object_size(source); i < n; ++i) {
    json::KeyData* key = members[i].key;
    Value& v = members[i].value;
    json::Member* old = json::find_member(target, key);
    if (!old) {
      json::put_member(target, key, v, keys);
      continue;
    }
    keys.release(key);
    if (old->value.is_object() && v.is_object()) {
      ok = merge(old->value, v, keys) && ok;
    } else if (old->value.is_array() && v.is_array()) {
      ok = json::insert_items(old->value, false, array_items(v), array_size(v), keys) && ok;
      free_shell(v);
    } else {
      release(old->value, &keys);
      old->value = v;
    }
  }
  free_shell(source);
  return ok;
}

// The value of an argument given as JSON text (read in `mode`) or as plain
// text.
bool read_argument(Engine& e, const Text& value, bool is_json, ReadMode mode, ReadResult& out) {
  if (!is_json) {
    out.value = plain_string(value);
    return true;
  }
  out = json::read_gbk(value, mode, e.keys);
  return out.ok();
}

// Splits at every separator; an empty last piece is dropped, and the empty
// text has no pieces.
int32_t split_into(std::vector<Text>& pieces, const std::u16string& text, std::u16string_view sep) {
  std::vector<Text> out;
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t end = text.find(sep, pos);
    if (end == std::u16string::npos) end = text.size();
    out.push_back(gbk::from_utf16(std::u16string_view(text).substr(pos, end - pos)));
    pos = end == text.size() ? end : end + sep.size();
  }
  pieces = std::move(out);
  return static_cast<int32_t>(pieces.size());
}

void collect_leaves(const Value& v, bool recursive, std::vector<const Value*>& out) {
  auto visit = [&](const Value& item) {
    if (item.is_container()) {
      if (recursive) collect_leaves(item, recursive, out);
    } else if (item.is_string() || item.tag() == Tag::kNumber || item.is_bool()) {
      out.push_back(&item);
    }
  };
  if (v.is_object()) {
    json::Member* m = object_members(v);
    for (uint32_t i = 0, n = object_size(v); i < n; ++i) visit(m[i].value);
  } else if (v.is_array()) {
    Value* items = array_items(v);
    for (uint32_t i = 0, n = array_size(v); i < n; ++i) visit(items[i]);
  }
}

void fill_error(ScriptError& err, const Text& text, const ReadResult& r) {
  err = ScriptError{};
  if (r.ok()) return;
  switch (r.error) {
    case json::ReadError::kTooDeep:
      err.number = 28;
      err.description = "Nested too deeply";
      break;
    case json::ReadError::kUnknownName:
      err.number = 5009;
      err.description = "Undefined name";
      break;
    default:
      err.number = 1002;
      err.description = "Syntax error";
      break;
  }
  err.source = "JsonDocument";
  std::size_t at = std::min(r.error_offset, text.size());
  std::size_t line_start = text.rfind('\n', at == 0 ? 0 : at - 1);
  line_start = (line_start == Text::npos || at == 0) ? 0 : line_start + 1;
  if (at > 0 && text[at - 1] == '\n') line_start = at;
  std::size_t line_end = text.find('\n', at);
  if (line_end == Text::npos) line_end = text.size();
  err.line = 1 + static_cast<int32_t>(std::count(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(at), '\n'));
  err.column = static_cast<int32_t>(at - line_start);
  err.text = text.substr(line_start, line_end - line_start);
  if (!err.text.empty() && err.text.back() == '\r') err.text.pop_back();
}

}  // namespace

JsonDocument::JsonDocument() : name("da") { start_engine(); }
JsonDocument::JsonDocument(NoEngine) : name("da") {}
JsonDocument::~JsonDocument() = default;
JsonDocument::JsonDocument(JsonDocument&&) noexcept = default;
JsonDocument& JsonDocument::operator=(JsonDocument&&) noexcept = default;

void JsonDocument::destroy() { engine.reset(); }

JsonDocument JsonDocument::copy() const {
  JsonDocument other{NoEngine{}};
  other.name = name;
  other.engine = engine;
  return other;
}

void JsonDocument::start_engine() { engine = std::make_shared<Engine>(); }

bool JsonDocument::load(const Text& text, bool as_literal, ScriptError* error_out) {
  if (!engine) return false;
  start_engine();  // every load starts from a fresh engine
  engine->set_root(Value::null());
  ReadResult r = json::read_gbk(text, as_literal ? ReadMode::kStatement : ReadMode::kEval, engine->keys);
  if (r.ok()) {
    engine->set_root(r.value);
    engine->text_size_hint = text.size();  // what it gives back is about as long as what it read
  }
  if (error_out) fill_error(*error_out, text, r);
  return !engine->root.is_nullish();
}

bool JsonDocument::clear() {
  if (!engine) return false;
  engine->set_root(Value::empty_object());
  return true;
}

Text JsonDocument::to_text() const {
  if (!engine) return {};
  Text out;
  out.reserve(engine->text_size_hint + engine->text_size_hint / 16);
  json::write_json(engine->root, out);
  engine->text_size_hint = out.size();
  return out;
}

bool JsonDocument::set_value(const Text& path, const Text& value, bool is_json) {
  if (!engine) return false;
  Engine& e = *engine;
  Resolved r;
  resolve(e, name, path, r);
  if (!r.ok()) return false;
  if (!is_json) return assign(e, r, plain_string(value), 0);

  const Text& text = value.empty() ? Text("{}") : value;
  if (r.exists() && r.place.value->is_object()) {
    // The merge passes the text as an argument.
    ReadResult src = json::read_gbk(text, ReadMode::kArgument, e.keys);
    if (!src.ok()) return false;
    if (src.nothing) return true;  // only white space and comments: nothing to lay over
    if (src.value.is_object()) {
      if (!fits(r.path, src.depth)) {
        release(src.value, &e.keys);
        return false;
      }
      return merge(*r.place.value, src.value, e.keys);
    }
    release(src.value, &e.keys);
  }
  ReadResult v = json::read_gbk(text, ReadMode::kEval, e.keys);
  if (!v.ok()) return false;
  return assign(e, r, v.value, v.depth);
}

bool JsonDocument::set_parsed(const Text& path, const Text& json_text) {
  if (!engine) return false;
  Engine& e = *engine;
  Resolved r;
  resolve(e, name, path, r);
  if (!r.ok()) return false;
  ReadResult v = json::read_gbk(json_text, ReadMode::kEval, e.keys);
  if (!v.ok()) return false;
  return assign(e, r, v.value, v.depth);
}

bool JsonDocument::resolve_path(Text& path) const {
  if (!engine) return false;
  Resolved r;
  Text rooted;
  resolve(*engine, name, path, r, &rooted);
  path = std::move(rooted);
  return r.exists();
}

bool JsonDocument::exists(const Text& path) const {
  if (!engine) return false;
  Resolved r;
  resolve(*engine, name, path, r);
  return r.exists();
}

int32_t JsonDocument::type_of(const Text& path) const {
  if (!engine) return -1;
  Resolved r;
  resolve(*engine, name, path, r);
  if (!r.ok()) return -1;
  const Value* v = r.value();
  if (!v || v->tag() == Tag::kNull) return 0;
  if (v->is_string()) return 6;
  if (v->is_array()) return 5;
  if (v->is_object()) return 4;
  if (v->tag() == Tag::kNumber) return 2;
  return 1;  // a boolean
}

Text JsonDocument::get_text(const Text& path, bool as_json) const {
  if (!engine) return {};
  Resolved r;
  resolve(*engine, name, path, r);
  const Value* v = r.value();
  if (!v) return {};
  if (as_json) return json_text(v);
  if (v->is_string()) return json::to_plain_text(v->str());
  if (v->tag() == Tag::kNumber) {
    char buf[json::kNumberBufferSize];
    return Text(buf, json::format_number(v->num(), buf));
  }
  std::u16string units;
  if (!json::display_string(*v, units)) return {};
  return gbk::from_utf16(units);
}

int32_t JsonDocument::member_names(std::vector<Text>& names, const Text& path) const {
  std::u16string joined;
  if (engine) {
    Resolved r;
    resolve(*engine, name, path, r);
    const Value* v = r.value();
    if (v && v->is_object()) {
      json::Member* m = object_members(*v);
      for (uint32_t i = 0, n = object_size(*v); i < n; ++i) {
        if (i) joined += u"\r\n";
        joined += json::to_u16(m[i].key->view());
      }
    }
  }
  return split_into(names, joined, u"\r\n");
}

int32_t JsonDocument::count(const Text& path) const {
  if (!engine) return 0;
  Resolved r;
  resolve(*engine, name, path, r);
  const Value* v = r.value();
  if (!v || !v->is_array()) return 0;
  return static_cast<int32_t>(std::min<uint32_t>(array_size(*v), INT32_MAX));
}

JsonDocument JsonDocument::get_document(const Text& path) const {
  JsonDocument doc;
  Text text;
  if (engine) {
    Resolved r;
    resolve(*engine, name, path, r);
    text = json_text(r.value());
  }
  doc.load(text);
  return doc;
}

bool JsonDocument::append(const Text& value, const Text& path, bool is_json, bool at_front) {
  if (!engine) return false;
  Engine& e = *engine;
  Resolved r;
  resolve(e, name, path, r);
  if (!r.ok()) return false;
  ReadResult item;
  if (!read_argument(e, value, is_json, ReadMode::kArgument, item)) return false;
  // A JSON value with nothing in it (only white space and comments) is an
  // empty argument list: no item is added, though the array is still made.
  const bool none = item.nothing;
  if (!fits(r.path, 1 + item.depth)) {
    release(item.value, &e.keys);
    return false;
  }
  Value* target = r.place.value;
  if (!target || !target->is_array()) {
    Value* made = nullptr;
    bool ok = assign(e, r, Value::empty_array(), 1, &made);
    if (!ok || !made) {
      release(item.value, &e.keys);
      // The document does not keep the new array. As a property of an array
      // the script keeps it and the push succeeds; as a property of a string,
      // a number or a boolean it is dropped and the push fails.
      return ok && r.place.parent->is_array();
    }
    target = made;
  }
  if (none) return true;
  return json::insert_items(*target, at_front, &item.value, 1, e.keys);
}

JsonDocument JsonDocument::get_item_document(int32_t index, const Text& path) const {
  JsonDocument doc;
  Text text;
  if (engine) {
    Resolved r;
    resolve(*engine, name, path, r);
    if (const Value* v = r.value(); v && v->tag() != Tag::kNull) {
      json::Step step;
      step.is_number = true;
      step.number = index;
      text = json_text(json::step_into(*v, step, engine->keys));
    }
  }
  doc.load(text);
  return doc;
}

Text JsonDocument::get_item_text(int32_t index, const Text& path, bool as_json) const {
  if (!engine) return {};
  Resolved r;
  resolve(*engine, name, path, r);
  const Value* v = r.value();
  if (!v || v->tag() == Tag::kNull) return {};
  json::Step step;
  step.is_number = true;
  step.number = index;
  const Value* item = json::step_into(*v, step, engine->keys);
  if (!item || item->tag() == Tag::kUndefined) return {};
  if (as_json) return json_text(item);
  if (!item->is_string()) return {};  // the plain form reads strings only
  return json::to_plain_text(item->str());
}

bool JsonDocument::set_item(int32_t index, const Text& path, const Text& value, bool is_json) {
  if (!engine) return false;
  Engine& e = *engine;
  Resolved r;
  resolve(e, name, path, r);
  Value* target = r.value();
  if (!target || target->tag() == Tag::kNull) return false;
  ReadResult item;
  if (!read_argument(e, value, is_json, ReadMode::kExpression, item)) return false;
  if (target->is_container() && !fits(r.path, 1 + item.depth)) {
    release(item.value, &e.keys);
    return false;
  }
  // On a string, a number or a boolean the assignment succeeds and keeps
  // nothing; so does a negative index on an array.
  json::Step step;
  step.is_number = true;
  step.number = index;
  return json::assign_step(*target, step, item.value, e.keys);
}

bool JsonDocument::remove_item(int32_t index, const Text& path) {
  if (!engine) return false;
  Resolved r;
  resolve(*engine, name, path, r);
  Value* target = r.value();
  if (!target || !target->is_array()) return false;
  int64_t size = array_size(*target);
  int64_t start = index < 0 ? std::max<int64_t>(size + index, 0) : std::min<int64_t>(index, size);
  if (start < size) json::erase_item(*target, static_cast<uint32_t>(start), engine->keys);
  return true;
}

bool JsonDocument::remove(const Text& path) {
  if (!engine) return false;
  Engine& e = *engine;
  Resolved r;
  resolve(e, name, path, r);
  if (!r.ok() || r.path.size() == 0) return false;  // the root cannot be removed
  Value& parent = *r.place.parent;
  const json::Step& last = r.path[r.path.size() - 1];
  // A built-in length cannot be deleted: the delete says false.
  if ((parent.is_array() || parent.is_string()) && json::names_length(last)) return false;
  if (parent.is_object()) {
    char buf[json::kNumberBufferSize];
    json::StrView key =
        last.is_number ? json::StrView::ascii(std::string_view(buf, json::format_number(last.number, buf))) : last.name;
    json::erase_member(parent, e.keys.find(key), e.keys);
  } else if (uint32_t i; parent.is_array() && json::step_index(last, i) && i < array_size(parent)) {
    release(array_items(parent)[i], &e.keys);  // leaves a hole
  }
  return true;
}

bool JsonDocument::set_number(const Text& path, double number) {
  if (!engine) return false;
  // Thirteen significant digits, as "%.13g" writes them.
  char buf[64];
  auto res = std::to_chars(buf, buf + sizeof buf, number, std::chars_format::general, 13);
  Engine& e = *engine;
  Resolved r;
  resolve(e, name, path, r);
  if (!r.ok()) return false;
  ReadResult v =
      json::read_gbk(std::string_view(buf, static_cast<std::size_t>(res.ptr - buf)), ReadMode::kExpression, e.keys);
  if (!v.ok()) return false;  // not finite
  return assign(e, r, v.value, 0);
}

double JsonDocument::get_number(const Text& path) const {
  if (!engine) return 0;
  Resolved r;
  resolve(*engine, name, path, r);
  const Value* v = r.value();
  if (!v) return 0;
  switch (v->tag()) {
    case Tag::kNumber:
      return v->num();
    case Tag::kTrue:
      return -1;
    case Tag::kFalse:
      return 0;
    default:
      break;
  }
  double d;
  if (!v->is_string() || !json::text_to_number(v->str(), d)) return 0;
  return d;
}

Text JsonDocument::get_json(const Text& path) const { return get_text(path, true); }

std::shared_ptr<json::Engine> JsonDocument::engine_object() const { return engine; }

int32_t JsonDocument::leaf_values(std::vector<Text>& values, const Text& path, bool recursive) const {
  static const std::u16string separator = u"[2020\u5E747\u670820\u65E520\u65F60\u52060\u79D2]";
  std::u16string joined;
  if (engine) {
    Resolved r;
    resolve(*engine, name, path, r);
    if (const Value* v = r.value()) {
      std::vector<const Value*> leaves;
      collect_leaves(*v, recursive, leaves);
      for (std::size_t i = 0; i < leaves.size(); ++i) {
        if (i) joined += separator;
        json::display_string(*leaves[i], joined);
      }
    }
  }
  return split_into(values, joined, separator);
}

}  // namespace vd
