#include "json/value.h"

#include <algorithm>
#include <cstdlib>
#include <new>

namespace vd::json {

namespace {

void* checked_malloc(std::size_t n) {
  void* p = std::malloc(n);
  if (!p) throw std::bad_alloc();
  return p;
}

void* checked_realloc(void* old, std::size_t n) {
  void* p = std::realloc(old, n);
  if (!p) throw std::bad_alloc();
  return p;
}

// Objects with more members than this get a hash index.
constexpr uint32_t kIndexThreshold = 12;

}  // namespace

// ---------------------------------------------------------------- strings

bool fits_narrow(const char16_t* units, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i)
    if (units[i] > 0xFF) return false;
  return true;
}

bool operator==(const StrView& a, const StrView& b) {
  if (a.size != b.size) return false;
  if (a.wide == b.wide) return std::memcmp(a.data, b.data, a.size * (a.wide ? 2u : 1u)) == 0;
  for (uint32_t i = 0; i < a.size; ++i)
    if (a[i] != b[i]) return false;
  return true;
}

std::u16string to_u16(StrView s) {
  if (s.wide) return std::u16string(s.units(), s.size);
  return std::u16string(s.narrow(), s.narrow() + s.size);
}

uint32_t hash_units(StrView s) {
  uint32_t h = 2166136261u;
  if (s.wide) {
    for (uint32_t i = 0; i < s.size; ++i) h = (h ^ s.units()[i]) * 16777619u;
  } else {
    for (uint32_t i = 0; i < s.size; ++i) h = (h ^ s.narrow()[i]) * 16777619u;
  }
  return h;
}

StrView Value::str() const {
  switch (tag()) {
    case Tag::kShortNarrow:
      return {raw + 2, raw[1], false};
    case Tag::kShortWide:
      return {raw + 2, raw[1], true};
    case Tag::kNarrow:
      return {ptr<void>(), heap_size(), false};
    case Tag::kWide:
      return {ptr<void>(), heap_size(), true};
    default:
      return {};
  }
}

namespace {

Value make_narrow(const unsigned char* units, uint32_t n) {
  if (n <= kShortNarrowMax) {
    Value v = Value::make(Tag::kShortNarrow);
    v.raw[1] = static_cast<unsigned char>(n);
    if (n) std::memcpy(v.raw + 2, units, n);
    return v;
  }
  void* s = checked_malloc(n);
  std::memcpy(s, units, n);
  Value v = Value::make(Tag::kNarrow);
  v.set_heap_size(n);
  v.set_ptr(s);
  return v;
}

Value make_wide(const char16_t* units, uint32_t n) {
  if (n <= kShortWideMax) {
    Value v = Value::make(Tag::kShortWide);
    v.raw[1] = static_cast<unsigned char>(n);
    std::memcpy(v.raw + 2, units, n * 2u);
    return v;
  }
  void* s = checked_malloc(n * 2u);
  std::memcpy(s, units, n * 2u);
  Value v = Value::make(Tag::kWide);
  v.set_heap_size(n);
  v.set_ptr(s);
  return v;
}

}  // namespace

Value make_string(const char16_t* units, std::size_t n) {
  if (!fits_narrow(units, n)) return make_wide(units, static_cast<uint32_t>(n));
  unsigned char small[kShortNarrowMax];
  if (n <= kShortNarrowMax) {
    for (std::size_t i = 0; i < n; ++i) small[i] = static_cast<unsigned char>(units[i]);
    return make_narrow(small, static_cast<uint32_t>(n));
  }
  auto* out = static_cast<unsigned char*>(checked_malloc(n));
  for (std::size_t i = 0; i < n; ++i) out[i] = static_cast<unsigned char>(units[i]);
  Value v = Value::make(Tag::kNarrow);
  v.set_heap_size(static_cast<uint32_t>(n));
  v.set_ptr(out);
  return v;
}

Value make_string(StrView units) {
  if (units.wide) return make_string(units.units(), units.size);
  return make_narrow(units.narrow(), units.size);
}

// ---------------------------------------------------------------- names

KeyTable::~KeyTable() {
  for (uint32_t i = 0; slots_ && i <= mask_; ++i) {
    if (KeyData* k = slots_[i]) {
      std::free(k->json);
      std::free(k);
    }
  }
  std::free(slots_);
}

KeyData* KeyTable::find(StrView name, uint32_t hash) const {
  if (!slots_) return nullptr;
  for (uint32_t i = hash & mask_;; i = (i + 1) & mask_) {
    KeyData* k = slots_[i];
    if (!k) return nullptr;
    if (k->hash == hash && k->view() == name) return k;
  }
}

KeyData* KeyTable::find(StrView name) const { return find(name, hash_units(name)); }

void KeyTable::grow() {
  uint32_t new_cap = slots_ ? (mask_ + 1) * 2 : 16;
  auto** fresh = static_cast<KeyData**>(checked_malloc(sizeof(KeyData*) * new_cap));
  std::fill(fresh, fresh + new_cap, nullptr);
  for (uint32_t i = 0; slots_ && i <= mask_; ++i) {
    if (KeyData* k = slots_[i]) {
      uint32_t j = k->hash & (new_cap - 1);
      while (fresh[j]) j = (j + 1) & (new_cap - 1);
      fresh[j] = k;
    }
  }
  std::free(slots_);
  slots_ = fresh;
  mask_ = new_cap - 1;
}

KeyData* KeyTable::acquire(StrView name) {
  uint32_t hash = hash_units(name);
  if (KeyData* k = find(name, hash)) {
    ++k->refs;
    return k;
  }
  if (!slots_ || (count_ + 1) * 2 > mask_ + 1) grow();
  bool wide = name.wide && !fits_narrow(name.units(), name.size);
  std::size_t bytes = name.size * (wide ? 2u : 1u);
  auto* k = static_cast<KeyData*>(checked_malloc(sizeof(KeyData) + bytes));
  k->refs = 1;
  k->hash = hash;
  k->size = name.size;
  k->wide = wide;
  k->json_size = 0;
  k->json = nullptr;
  if (wide || !name.wide) {
    if (bytes) std::memcpy(k + 1, name.data, bytes);
  } else {
    auto* out = reinterpret_cast<unsigned char*>(k + 1);
    for (uint32_t i = 0; i < name.size; ++i) out[i] = static_cast<unsigned char>(name.units()[i]);
  }
  uint32_t i = hash & mask_;
  while (slots_[i]) i = (i + 1) & mask_;
  slots_[i] = k;
  ++count_;
  return k;
}

void KeyTable::erase(KeyData* k) {
  uint32_t i = k->hash & mask_;
  while (slots_[i] != k) i = (i + 1) & mask_;
  slots_[i] = nullptr;
  // Close the gap so that every later name stays reachable from its home slot.
  for (uint32_t j = (i + 1) & mask_; slots_[j]; j = (j + 1) & mask_) {
    uint32_t home = slots_[j]->hash & mask_;
    bool stays = (i <= j) ? (home > i && home <= j) : (home > i || home <= j);
    if (!stays) {
      slots_[i] = slots_[j];
      slots_[j] = nullptr;
      i = j;
    }
  }
  --count_;
  std::free(k->json);
  std::free(k);
}

void KeyTable::release(KeyData* k) {
  if (--k->refs == 0) erase(k);
}

// ---------------------------------------------------------------- objects

struct MemberIndex {
  uint32_t mask;
  uint32_t reserved;
  // mask + 1 slots follow, each a member position + 1, or 0 when free
  uint32_t* slots() { return reinterpret_cast<uint32_t*>(this + 1); }
};

namespace {

MemberIndex* build_index(ObjectData* o) {
  uint32_t cap = 16;
  while (cap < o->size * 2 + 2) cap *= 2;
  auto* ix = static_cast<MemberIndex*>(checked_malloc(sizeof(MemberIndex) + sizeof(uint32_t) * cap));
  ix->mask = cap - 1;
  std::fill(ix->slots(), ix->slots() + cap, 0u);
  Member* m = o->members();
  for (uint32_t p = 0; p < o->size; ++p) {
    uint32_t i = m[p].key->hash & ix->mask;
    while (ix->slots()[i]) i = (i + 1) & ix->mask;
    ix->slots()[i] = p + 1;
  }
  return ix;
}

void reindex(ObjectData* o) {
  std::free(o->index);
  o->index = o->size > kIndexThreshold ? build_index(o) : nullptr;
}

ObjectData* alloc_object(uint32_t cap) {
  auto* o = static_cast<ObjectData*>(checked_malloc(sizeof(ObjectData) + sizeof(Member) * cap));
  o->size = 0;
  o->cap = cap;
  o->index = nullptr;
  return o;
}

}  // namespace

Member* find_member(const Value& obj, const KeyData* key) {
  ObjectData* o = obj.obj();
  if (!o || !key) return nullptr;
  Member* m = o->members();
  if (o->index) {
    MemberIndex* ix = o->index;
    for (uint32_t i = key->hash & ix->mask; ix->slots()[i]; i = (i + 1) & ix->mask) {
      Member* c = m + (ix->slots()[i] - 1);
      if (c->key == key) return c;
    }
    return nullptr;
  }
  for (uint32_t p = 0; p < o->size; ++p)
    if (m[p].key == key) return m + p;
  return nullptr;
}

Member* find_member(const Value& obj, const KeyTable& keys, StrView name) {
  if (!obj.obj()) return nullptr;
  return find_member(obj, keys.find(name));
}

void put_member(Value& obj, KeyData* key, Value value, KeyTable& keys) {
  if (Member* m = find_member(obj, key)) {
    release(m->value, &keys);
    m->value = value;
    keys.release(key);  // the member already holds a reference
    return;
  }
  ObjectData* o = obj.obj();
  if (!o) {
    o = alloc_object(4);
    obj.set_ptr(o);
  } else if (o->size == o->cap) {
    uint32_t cap = o->cap < 4 ? 4 : o->cap * 2;
    o = static_cast<ObjectData*>(checked_realloc(o, sizeof(ObjectData) + sizeof(Member) * cap));
    o->cap = cap;
    obj.set_ptr(o);
  }
  o->members()[o->size++] = Member{key, value};
  if (o->size > kIndexThreshold) {
    MemberIndex* ix = o->index;
    if (!ix || (o->size * 2 + 2) > ix->mask + 1) {
      reindex(o);
    } else {
      uint32_t i = key->hash & ix->mask;
      while (ix->slots()[i]) i = (i + 1) & ix->mask;
      ix->slots()[i] = o->size;
    }
  }
}

bool erase_member(Value& obj, const KeyData* key, KeyTable& keys) {
  Member* m = find_member(obj, key);
  if (!m) return false;
  ObjectData* o = obj.obj();
  release(m->value, &keys);
  keys.release(m->key);
  Member* end = o->members() + o->size;
  std::memmove(static_cast<void*>(m), m + 1, sizeof(Member) * static_cast<std::size_t>(end - m - 1));
  --o->size;
  if (o->index) reindex(o);
  return true;
}

Value make_object(Member* members, uint32_t n) {
  Value v = Value::empty_object();
  if (n == 0) return v;
  ObjectData* o = alloc_object(n);
  std::memcpy(static_cast<void*>(o->members()), members, sizeof(Member) * n);
  o->size = n;
  if (n > kIndexThreshold) o->index = build_index(o);
  v.set_ptr(o);
  return v;
}

// ---------------------------------------------------------------- arrays

namespace {

ArrayData* reserve_items(Value& arr, uint32_t need) {
  ArrayData* a = arr.arr();
  uint32_t cap = a ? a->cap : 0;
  if (need <= cap) return a;
  uint32_t fresh = cap < 4 ? 4 : cap;
  while (fresh < need) fresh = fresh > kMaxArrayLength / 2 ? kMaxArrayLength : fresh * 2;
  auto* grown = static_cast<ArrayData*>(checked_realloc(a, sizeof(ArrayData) + sizeof(Value) * fresh));
  if (!a) grown->size = 0;
  grown->cap = fresh;
  arr.set_ptr(grown);
  return grown;
}

}  // namespace

bool reserve_array(Value& arr, uint32_t n) {
  if (n > kMaxArrayLength) return false;
  ArrayData* a = arr.arr();
  if (n <= (a ? a->cap : 0)) return true;
  auto* grown = static_cast<ArrayData*>(checked_realloc(a, sizeof(ArrayData) + sizeof(Value) * n));
  if (!a) grown->size = 0;
  grown->cap = n;
  arr.set_ptr(grown);
  return true;
}

Value make_array(Value* items, uint32_t n) {
  Value v = Value::empty_array();
  if (n == 0) return v;
  auto* a = static_cast<ArrayData*>(checked_malloc(sizeof(ArrayData) + sizeof(Value) * n));
  a->size = n;
  a->cap = n;
  std::memcpy(static_cast<void*>(a->items()), items, sizeof(Value) * n);
  v.set_ptr(a);
  return v;
}

bool put_item(Value& arr, uint32_t i, Value value, KeyTable& keys) {
  uint32_t size = array_size(arr);
  if (i < size) {
    Value& slot = arr.arr()->items()[i];
    release(slot, &keys);
    slot = value;
    return true;
  }
  if (i >= kMaxArrayLength) {
    release(value, &keys);
    return false;
  }
  ArrayData* a = reserve_items(arr, i + 1);
  std::memset(static_cast<void*>(a->items() + size), 0, sizeof(Value) * (i - size));  // holes
  a->items()[i] = value;
  a->size = i + 1;
  return true;
}

bool insert_items(Value& arr, bool at_front, Value* items, uint32_t n, KeyTable& keys) {
  uint32_t size = array_size(arr);
  if (n == 0) return true;
  if (static_cast<uint64_t>(size) + n > kMaxArrayLength) {
    for (uint32_t k = 0; k < n; ++k) release(items[k], &keys);
    return false;
  }
  ArrayData* a = reserve_items(arr, size + n);
  Value* base = a->items();
  if (at_front) {
    std::memmove(static_cast<void*>(base + n), base, sizeof(Value) * size);
    std::memcpy(static_cast<void*>(base), items, sizeof(Value) * n);
  } else {
    std::memcpy(static_cast<void*>(base + size), items, sizeof(Value) * n);
  }
  a->size = size + n;
  return true;
}

void erase_item(Value& arr, uint32_t i, KeyTable& keys) {
  ArrayData* a = arr.arr();
  if (!a || i >= a->size) return;
  Value* base = a->items();
  release(base[i], &keys);
  std::memmove(static_cast<void*>(base + i), base + i + 1, sizeof(Value) * (a->size - i - 1));
  --a->size;
}

bool set_array_length(Value& arr, uint32_t n, KeyTable& keys) {
  uint32_t size = array_size(arr);
  if (n <= size) {
    for (uint32_t i = n; i < size; ++i) release(arr.arr()->items()[i], &keys);
    if (size) arr.arr()->size = n;
    return true;
  }
  if (n > kMaxArrayLength) return false;
  ArrayData* a = reserve_items(arr, n);
  std::memset(static_cast<void*>(a->items() + size), 0, sizeof(Value) * (n - size));  // holes
  a->size = n;
  return true;
}

// ---------------------------------------------------------------- whole values

void release(Value& v, KeyTable* keys) {
  switch (v.tag()) {
    case Tag::kNarrow:
    case Tag::kWide:
      std::free(v.ptr<void>());
      break;
    case Tag::kArray:
      if (ArrayData* a = v.arr()) {
        Value* items = a->items();
        for (uint32_t i = 0; i < a->size; ++i) release(items[i], keys);
        std::free(a);
      }
      break;
    case Tag::kObject:
      if (ObjectData* o = v.obj()) {
        Member* m = o->members();
        for (uint32_t i = 0; i < o->size; ++i) {
          release(m[i].value, keys);
          if (keys) keys->release(m[i].key);
        }
        std::free(o->index);
        std::free(o);
      }
      break;
    default:
      break;
  }
  v = Value::undefined();
}

Engine::Engine() : root(Value::empty_object()) {}

Engine::~Engine() {
  // The table frees every name at its own end; no need to count them down.
  release(root, nullptr);
}

}  // namespace vd::json
