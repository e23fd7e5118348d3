// Paths into a document: member steps (".name", "['name']", "[\"name\"]") and
// item steps ("[3]"), and where a path leads in a tree.
#pragma once

#include <cstdint>
#include <forward_list>
#include <string>
#include <string_view>

#include "json/value.h"

namespace vd::json {

struct Step {
  bool is_number = false;  // "[n]": the property named by the number n
  double number = 0;
  StrView name;  // a member name (units in the path text or owned by the Path)
};

class Path {
 public:
  Path() = default;
  Path(const Path&) = delete;
  Path& operator=(const Path&) = delete;
  ~Path();

  // Parses the steps of text[pos..] and appends them. With `bare_first`, the
  // first step is a member name without its dot. False when the text is not a
  // sequence of steps.
  bool parse(std::string_view text, std::size_t pos, bool bare_first);
  void push_number(double n);
  void clear();

  std::size_t size() const { return size_; }
  const Step& operator[](std::size_t i) const { return i < kInline ? inline_[i] : more_[i - kInline]; }

 private:
  void push(const Step& s);
  StrView keep(std::u16string units);

  static constexpr std::size_t kInline = 6;
  Step inline_[kInline];
  Step* more_ = nullptr;
  std::size_t more_cap_ = 0;
  std::size_t size_ = 0;
  std::forward_list<std::u16string> owned_;
};

// Where a path leads.
struct Place {
  bool ok = false;          // false: a step was taken from null or undefined
  Value* value = nullptr;   // the value there; null when it is missing
  Value* parent = nullptr;  // the value the last step was taken from; null for the root
};

// Follows the path from the root. The length of an array or of a string is
// reached as its built-in property "length": the value is then e.builtin,
// valid until the next locate.
Place locate(Engine& e, const Path& path);

// True when the step names the property "length".
bool names_length(const Step& step);

// The value that one step from `container` reaches; null when missing.
Value* step_into(const Value& container, const Step& step, const KeyTable& keys);

// Sets what `step` names in `container` (any value but null and undefined)
// to `value`, taking it over, as the script's assignment does. False (the
// value released) when the assignment fails. Otherwise `*where` tells where
// the value now lives, or is null when the document does not keep it: a
// property of a string, a number or a boolean (the script drops it), a
// property of an array that is not an index (the document's text never shows
// one), and an array's length (the value sets the length instead; a value
// that is not a valid length fails).
bool assign_step(Value& container, const Step& step, Value value, KeyTable& keys, Value** where = nullptr);

// The array index that a step names, when it names one.
bool step_index(const Step& step, uint32_t& index);

}  // namespace vd::json
