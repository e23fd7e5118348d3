// JsonDocument: one JSON document reached by path expressions such as
// "Vocabulary_database[3].Name". The document's root is held in a value tree
// that `engine` refers to; copies of a document share that tree.
//
// Every text that goes in or comes out is the program's GBK text. Nothing here
// throws: a failing operation gives false, the empty text or 0.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "text/text.h"

namespace vd {

// What a failed load reports when its caller asks (number, source, ...).
struct ScriptError {
  int32_t number = 0;
  Text source;
  Text description;
  Text help_file;
  int32_t help_context = 0;
  Text text;
  int32_t line = 0;
  int32_t column = 0;
};

namespace json {
struct Engine;  // the value tree and whatever the document keeps beside it
}

class JsonDocument {
 public:
  // A new document named "da" holding an empty object.
  JsonDocument();
  ~JsonDocument();
  JsonDocument(const JsonDocument&) = delete;
  JsonDocument& operator=(const JsonDocument&) = delete;
  JsonDocument(JsonDocument&&) noexcept;
  JsonDocument& operator=(JsonDocument&&) noexcept;

  // The operations, in the order of the class's table of operations.
  void destroy();             // drops this object's reference to the engine
  JsonDocument copy() const;  // shares the engine
  void start_engine();        // a fresh engine whose root is an empty object
  bool load(const Text& text, bool as_literal = false, ScriptError* error_out = nullptr);
  bool clear();
  Text to_text() const;
  bool set_value(const Text& path, const Text& value, bool is_json = false);
  bool set_parsed(const Text& path, const Text& json_text);
  bool resolve_path(Text& path) const;
  bool exists(const Text& path) const;
  int32_t type_of(const Text& path) const;
  Text get_text(const Text& path, bool as_json = false) const;
  int32_t member_names(std::vector<Text>& names, const Text& path) const;
  int32_t count(const Text& path) const;
  JsonDocument get_document(const Text& path) const;
  bool append(const Text& value, const Text& path, bool is_json = false, bool at_front = false);
  JsonDocument get_item_document(int32_t index, const Text& path) const;
  Text get_item_text(int32_t index, const Text& path, bool as_json = false) const;
  bool set_item(int32_t index, const Text& path, const Text& value, bool is_json = false);
  bool remove_item(int32_t index, const Text& path);
  bool remove(const Text& path);
  bool set_number(const Text& path, double number);
  double get_number(const Text& path) const;
  Text get_json(const Text& path) const;
  std::shared_ptr<json::Engine> engine_object() const;
  int32_t leaf_values(std::vector<Text>& values, const Text& path, bool recursive = false) const;

  Text name;                             // always "da"
  std::shared_ptr<json::Engine> engine;  // empty after destroy

 private:
  struct NoEngine {};
  explicit JsonDocument(NoEngine);
};

}  // namespace vd
