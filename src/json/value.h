// The value tree behind JsonDocument.
//
// A Value is 16 bytes: a tag and either a number, a pointer to heap data, or a
// short string kept in place. A longer string keeps its length beside its
// pointer, so that its heap block holds its units and nothing else. Strings are sequences of UTF-16 code units; a
// string whose units all fit in one byte is kept one byte per unit ("narrow"),
// any other two bytes per unit ("wide"). That choice is canonical, so two equal
// strings always have the same form.
//
// Values are plain data: copying a Value copies the reference, and `release`
// frees what it owns. The tree is a tree (no value is reachable twice), so the
// owner of the root owns everything.
//
// Objects keep their members in creation order. Member names are interned per
// engine (KeyTable), so a member lookup compares pointers, and a large object
// gets a hash index beside its member array.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace vd::json {

// Deepest nesting of arrays and objects that a document may hold. The reader
// refuses deeper texts and writes that would go deeper fail, so every
// recursive walk over a tree stays within this many levels.
inline constexpr int kMaxDepth = 512;
// Longest array that a write may make (holes included).
inline constexpr uint32_t kMaxArrayLength = 1u << 24;

enum class Tag : uint8_t {
  kUndefined,  // a missing value; an array hole
  kNull,
  kFalse,
  kTrue,
  kNumber,
  kShortNarrow,  // up to 14 one-byte units in place
  kShortWide,    // up to 7 two-byte units in place
  kNarrow,       // heap units, one byte each; the length in the value
  kWide,         // heap units, two bytes each; the length in the value
  kArray,        // ArrayData*, null for an empty array
  kObject,       // ObjectData*, null for an empty object
};

// A read-only view of a string's code units.
struct StrView {
  const void* data = nullptr;
  uint32_t size = 0;
  bool wide = false;

  char16_t operator[](uint32_t i) const {
    return wide ? static_cast<const char16_t*>(data)[i]
                : static_cast<char16_t>(static_cast<const unsigned char*>(data)[i]);
  }
  const unsigned char* narrow() const { return static_cast<const unsigned char*>(data); }
  const char16_t* units() const { return static_cast<const char16_t*>(data); }
  static StrView ascii(std::string_view s) { return {s.data(), static_cast<uint32_t>(s.size()), false}; }
};

bool operator==(const StrView& a, const StrView& b);
std::u16string to_u16(StrView s);
uint32_t hash_units(StrView s);
// True when every unit fits in one byte.
bool fits_narrow(const char16_t* units, std::size_t n);

struct KeyData {
  uint32_t refs;
  uint32_t hash;
  uint32_t size;
  bool wide;
  uint32_t json_size;  // length of `json`, 0 until it is first needed
  char* json;          // the name as serialized, with quotes and the colon
  // units follow
  StrView view() const { return {this + 1, size, wide}; }
};

struct Value;
struct ArrayData;
struct ObjectData;

struct alignas(8) Value {
  unsigned char raw[16];

  Tag tag() const { return static_cast<Tag>(raw[0]); }
  void set_tag(Tag t) { raw[0] = static_cast<unsigned char>(t); }

  static Value make(Tag t) {
    Value v;
    std::memset(v.raw, 0, sizeof v.raw);
    v.set_tag(t);
    return v;
  }
  static Value undefined() { return make(Tag::kUndefined); }
  static Value null() { return make(Tag::kNull); }
  static Value boolean(bool b) { return make(b ? Tag::kTrue : Tag::kFalse); }
  static Value number(double d) {
    Value v = make(Tag::kNumber);
    std::memcpy(v.raw + 8, &d, sizeof d);
    return v;
  }
  static Value empty_array() { return make(Tag::kArray); }
  static Value empty_object() { return make(Tag::kObject); }

  double num() const {
    double d;
    std::memcpy(&d, raw + 8, sizeof d);
    return d;
  }
  template <class T>
  T* ptr() const {
    T* p;
    std::memcpy(&p, raw + 8, sizeof p);
    return p;
  }
  template <class T>
  void set_ptr(T* p) {
    std::memcpy(raw + 8, &p, sizeof p);
  }
  // The length of a heap string.
  uint32_t heap_size() const {
    uint32_t n;
    std::memcpy(&n, raw + 4, sizeof n);
    return n;
  }
  void set_heap_size(uint32_t n) { std::memcpy(raw + 4, &n, sizeof n); }
  ArrayData* arr() const { return ptr<ArrayData>(); }
  ObjectData* obj() const { return ptr<ObjectData>(); }

  bool is_nullish() const { return tag() == Tag::kUndefined || tag() == Tag::kNull; }
  bool is_string() const { return tag() >= Tag::kShortNarrow && tag() <= Tag::kWide; }
  bool is_array() const { return tag() == Tag::kArray; }
  bool is_object() const { return tag() == Tag::kObject; }
  bool is_container() const { return is_array() || is_object(); }
  bool is_bool() const { return tag() == Tag::kFalse || tag() == Tag::kTrue; }

  // The units of a string value (only for is_string()).
  StrView str() const;
};
static_assert(sizeof(Value) == 16);

inline constexpr uint32_t kShortNarrowMax = 14;
inline constexpr uint32_t kShortWideMax = 7;

// A new string value holding the units. `units` may hold a canonical narrow
// form (wide == false) or two-byte units, which are narrowed when they fit.
Value make_string(StrView units);
Value make_string(const char16_t* units, std::size_t n);
inline Value make_ascii(std::string_view s) { return make_string(StrView::ascii(s)); }

struct ArrayData {
  uint32_t size;
  uint32_t cap;
  Value* items() { return reinterpret_cast<Value*>(this + 1); }
};

struct Member {
  KeyData* key;
  Value value;
};

struct MemberIndex;

struct ObjectData {
  uint32_t size;
  uint32_t cap;
  MemberIndex* index;  // null while the object is small
  Member* members() { return reinterpret_cast<Member*>(this + 1); }
};

inline uint32_t array_size(const Value& v) { return v.arr() ? v.arr()->size : 0; }
inline Value* array_items(const Value& v) { return v.arr() ? v.arr()->items() : nullptr; }
inline uint32_t object_size(const Value& v) { return v.obj() ? v.obj()->size : 0; }
inline Member* object_members(const Value& v) { return v.obj() ? v.obj()->members() : nullptr; }

// The interned member names of one engine. A name lives while some member
// (or a caller holding a reference) uses it.
class KeyTable {
 public:
  KeyTable() = default;
  ~KeyTable();
  KeyTable(const KeyTable&) = delete;
  KeyTable& operator=(const KeyTable&) = delete;

  // The interned name, or null when no member anywhere has this name.
  KeyData* find(StrView name) const;
  // The interned name, made when missing; the caller takes one reference.
  KeyData* acquire(StrView name);
  static void add_ref(KeyData* k) { ++k->refs; }
  void release(KeyData* k);
  std::size_t size() const { return count_; }

 private:
  KeyData* find(StrView name, uint32_t hash) const;
  void grow();
  void erase(KeyData* k);

  KeyData** slots_ = nullptr;
  uint32_t mask_ = 0;  // capacity - 1, capacity a power of two
  uint32_t count_ = 0;
};

// The JSON text of a member name (quotes and colon included), kept with the name.
std::string_view key_json(KeyData* k);

// Frees what the value owns and leaves it undefined. With a table, the member
// names it held are released; without, the names are left to the table's end.
void release(Value& v, KeyTable* keys);

// Object operations. Member lookup is by interned name.
Member* find_member(const Value& obj, const KeyData* key);
Member* find_member(const Value& obj, const KeyTable& keys, StrView name);
// Sets member `key` (taking over one reference to it) to `value` (taking it
// over): replaced in place when present, added at the end otherwise.
void put_member(Value& obj, KeyData* key, Value value, KeyTable& keys);
// Removes the member; false when there is none.
bool erase_member(Value& obj, const KeyData* key, KeyTable& keys);
// Builds an object holding exactly these members (taken over; names unique).
Value make_object(Member* members, uint32_t n);

// Array operations.
Value make_array(Value* items, uint32_t n);  // items are taken over
// Sets item i (taking over `value`), lengthening with holes; false (and the
// value released) when the array would grow past kMaxArrayLength.
bool put_item(Value& arr, uint32_t i, Value value, KeyTable& keys);
// Makes room for n items in all, so that the array grows to n items without
// moving; its items stay as they are. False (nothing changed) when n is past
// kMaxArrayLength.
bool reserve_array(Value& arr, uint32_t n);
// Inserts items at the front or the end (taking them over).
bool insert_items(Value& arr, bool at_front, Value* items, uint32_t n, KeyTable& keys);
// Removes item i, moving the later items down.
void erase_item(Value& arr, uint32_t i, KeyTable& keys);
// Makes the array n items long: later items are dropped, new places are
// holes. False (nothing changed) when n is past kMaxArrayLength.
bool set_array_length(Value& arr, uint32_t n, KeyTable& keys);

// The document's engine: its root value and the names its objects use.
struct Engine {
  Engine();
  ~Engine();
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  void set_root(Value v) {
    release(root, &keys);
    root = v;
  }

  KeyTable keys;
  Value root;
  // The value of the last built-in property that a path reached (the length
  // of an array or of a string); it is no part of the document.
  Value builtin;
  std::size_t text_size_hint = 0;  // length of the last whole text read or serialized
};

}  // namespace vd::json
