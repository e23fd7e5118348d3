#include "store/vocab_store.h"

#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <functional>
#include <limits>
#include <mutex>

#include "core/shared_state.h"
#include "core/ui.h"
#include "json/value.h"
#include "json/writer.h"
#include "platform/files.h"
#include "store/vocab_file.h"
#include "store/vocab_keys.h"
#include "text/gbk_table.h"
#include "text/texts.h"

namespace vd {

namespace {

std::string g_vocab_path;
JsonDocument g_vocab_doc;
// The text the document was last read from or serialized to, which rebuilds
// it: held here only while the file does not hold it (the built-in list, a
// save that failed). Otherwise the file holds it, and only its size and hash
// are kept to recognize it there: a large vocabulary is not held twice.
Text g_vocab_text;
struct TextInFile {
  bool held = false;  // the file holds the text; g_vocab_text is empty
  std::size_t size = 0;
  std::size_t hash = 0;
};
TextInFile g_text_in_file;

// Holds every store call (and every session) whole.
std::mutex g_store_mutex;

// What the store keeps beside the document; guarded by g_store_mutex.
struct StoreState {
  // The last save (or the creation of the file) failed and the learner has
  // been told; cleared by the next save that works.
  bool save_failing = false;
  // The file could not be read and could not be moved aside either: nothing
  // may be written over it in this run.
  bool save_blocked = false;
  // The counters of every record, kept in step with the document by the
  // store's own writes; rebuilt from the document when `counters_valid` is off.
  std::vector<WordCounters> counters;
  bool counters_valid = false;
  // The local day (YYYYMMDD) whose daily backup has been seen to; 0 for none.
  int backup_day = 0;
};
StoreState g_state;

std::atomic<bool> g_daily_backups{false};
std::function<void(const std::string&)> g_backup_hook;  // guarded by g_store_mutex

// Grows at every change that may change a record's name or the records'
// number, so that readers can keep what they built from the names.
uint64_t g_names_generation = 0;

using keys::kList;
using keys::kTotal;

// A new record: every member empty or 0.
const Text kNewRecord = std::string("{\"") + keys::kName + "\":\"\",\"" + keys::kMeaning + "\":\"\",\"" +
                        keys::kOccurrences + "\":0,\"" + keys::kGuesses + "\":0,\"" + keys::kLastTime + "\":0}";
constexpr int32_t kObjectType = 4;  // JsonDocument::type_of of an object

constexpr const char* kNewLine = "\r\n";

// The store runs while other threads may wait for it, so the learner is told
// through a box that nobody waits for.
void tell(const Text& text) { ui().notify(text); }

Text shown_path(const std::string& path) { return gbk::from_utf8(path); }

// Which non-ASCII characters come back byte for byte through the document:
// those that the platform decodes (the text layer's table) and encodes to the
// same bytes.
class GbkCharacters {
 public:
  // Every character of the table, each on a line of its own, is encoded in
  // one call; line n must give back the bytes of code n.
  GbkCharacters() {
    const gbk::Table& table = gbk::table();
    std::u16string units;
    units.reserve((128 + gbk::kPairCount) * 2);
    for (char16_t unit : table.single) add_line(units, unit);
    for (char16_t unit : table.pair) add_line(units, unit);
    const Text encoded = gbk::from_utf16(units);
    std::size_t at = 0;
    auto next_line_is = [&](std::string_view bytes) {
      std::size_t end = encoded.find('\n', at);
      if (end == Text::npos) end = encoded.size();
      bool same = std::string_view(encoded).substr(at, end - at) == bytes;
      at = end + 1;
      return same;
    };
    for (int b = 0x80; b <= 0xFF; ++b) {
      const char bytes[] = {static_cast<char>(b)};
      single_[b - 0x80] = next_line_is({bytes, 1});
    }
    for (int lead = 0x81; lead <= 0xFE; ++lead)
      for (int trail = 0x40; trail <= 0xFE; ++trail) {
        const char bytes[] = {static_cast<char>(lead), static_cast<char>(trail)};
        pair_[gbk::pair_index(lead, trail)] = next_line_is({bytes, 2});
      }
  }
  // True when every character of the text comes back unchanged.
  bool all_kept(const Text& text) const {
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const auto* end = p + text.size();
    while (p < end) {
      // ASCII, most of a vocabulary's bytes, eight at a time.
      std::uint64_t eight;
      if (end - p >= 8 && (std::memcpy(&eight, p, 8), (eight & 0x8080808080808080ull) == 0)) {
        p += 8;
        continue;
      }
      const unsigned char b = *p;
      if (b < 0x80) {
        ++p;
      } else if (end - p >= 2 && gbk::is_pair(b, p[1]) && pair_[gbk::pair_index(b, p[1])]) {
        p += 2;
      } else if (single_[b - 0x80]) {
        ++p;
      } else {
        return false;
      }
    }
    return true;
  }

 private:
  // A code that is no character gets an empty line, which gives back nothing.
  static void add_line(std::u16string& units, char16_t unit) {
    if (unit) units += unit;
    units += u'\n';
  }
  bool single_[128] = {};
  bool pair_[gbk::kPairCount] = {};
};

// Bytes that are not GBK would not survive the document (they would be
// written back as other characters), so a file holding them counts as
// unreadable.
bool is_gbk(const Text& text) {
  static const GbkCharacters characters;
  return characters.all_kept(text);
}

Text record_path(int32_t index) { return Text(kList) + "[" + int_text(index) + "]"; }

// The path of one member of a record, joined the way a document roots a path.
Text member_path(const Text& record, const Text& key) {
  if (key.empty()) return record;
  if (key.front() == '[') return record + key;
  return record + "." + key;
}

WordCounters read_counters(int32_t index) {
  const Text base = record_path(index) + ".";
  WordCounters c;
  c.occurrences = text_to_int(g_vocab_doc.get_text(base + keys::kOccurrences, true));
  c.guesses = text_to_int(g_vocab_doc.get_text(base + keys::kGuesses, true));
  c.last_time = text_to_int(g_vocab_doc.get_text(base + keys::kLastTime, true));
  return c;
}

json::Value* word_list();

// A counter straight from its member, when that gives what the text path
// gives: a whole number within the counters' range, whose text is its digits.
bool whole_counter(const json::Value& record, const json::KeyData* key, int32_t& out) {
  const json::Member* m = key ? json::find_member(record, key) : nullptr;
  if (!m || m->value.tag() != json::Tag::kNumber) return false;
  const double d = m->value.num();
  if (!(d >= std::numeric_limits<int32_t>::min() && d <= std::numeric_limits<int32_t>::max()) || d != std::trunc(d)) {
    return false;
  }
  out = static_cast<int32_t>(d);
  return true;
}

const std::vector<WordCounters>& current_counters() {
  if (!g_state.counters_valid) {
    int32_t n = g_vocab_doc.count(kList);
    g_state.counters.assign(n > 0 ? static_cast<std::size_t>(n) : 0, WordCounters{});
    // The usual records are read in the tree; anything else (a hole, a
    // counter that is no whole number, a list of another shape) by its path.
    const json::Value* list = word_list();
    const json::Value* items = list ? json::array_items(*list) : nullptr;
    const uint32_t in_tree = list ? json::array_size(*list) : 0;
    const json::KeyData *occurrences = nullptr, *guesses = nullptr, *last_time = nullptr;
    if (list) {
      const json::KeyTable& names = g_vocab_doc.engine->keys;
      occurrences = names.find(json::StrView::ascii(keys::kOccurrences));
      guesses = names.find(json::StrView::ascii(keys::kGuesses));
      last_time = names.find(json::StrView::ascii(keys::kLastTime));
    }
    for (int32_t i = 0; i < n; ++i) {
      WordCounters& c = g_state.counters[static_cast<std::size_t>(i)];
      const bool read = static_cast<uint32_t>(i) < in_tree && items[i].is_object() &&
                        whole_counter(items[i], occurrences, c.occurrences) &&
                        whole_counter(items[i], guesses, c.guesses) && whole_counter(items[i], last_time, c.last_time);
      if (!read) c = read_counters(i);
    }
    g_state.counters_valid = true;
  }
  return g_state.counters;
}

// After a write that may have changed record `index` and nothing else.
void refresh_counters(int32_t index) {
  if (!g_state.counters_valid) return;
  if (index < 0 || static_cast<std::size_t>(index) >= g_state.counters.size()) return;
  g_state.counters[static_cast<std::size_t>(index)] = read_counters(index);
}

void report_save_failure(const std::string& path) {
  if (g_state.save_failing) return;  // told once for each run of failures
  g_state.save_failing = true;
  tell(Text(texts().save_failed) + kNewLine + shown_path(path) + kNewLine + texts().will_retry);
}

bool write_file(const Text& text) {
  if (g_state.save_blocked) return false;
  if (vocab_file::write_atomically(g_vocab_path, text)) {
    g_state.save_failing = false;
    return true;
  }
  report_save_failure(g_vocab_path);
  return false;
}

// The file exists and its text is unusable: move it aside untouched, tell the
// learner, and go on as if it had been missing.
void set_aside_unreadable() {
  if (auto aside = vocab_file::keep_aside(g_vocab_path)) {
    tell(Text(texts().kept_aside) + kNewLine + shown_path(*aside) + kNewLine + texts().using_builtin);
    write_file(Text(builtin_vocabulary()));
  } else {
    g_state.save_blocked = true;
    tell(Text(texts().not_movable) + kNewLine + shown_path(g_vocab_path) + kNewLine + texts().using_builtin_unsaved);
  }
}

// Takes the text that rebuilds the document; `in_file` when the file holds
// exactly this text (just read from it, or just written to it).
void keep_rebuild_text(Text text, bool in_file) {
  if (in_file) {
    g_text_in_file = {true, text.size(), std::hash<std::string_view>{}(text)};
    Text().swap(g_vocab_text);
  } else {
    g_text_in_file = {};
    g_vocab_text = std::move(text);
  }
}

// The text that rebuilds the document: the one held, or the file's when it is
// still the text taken. A file changed since (by hand, say) gives its own
// text, if it is still a vocabulary's, so that nothing newer on disk is saved
// over; otherwise nothing.
Text rebuild_text() {
  if (!g_text_in_file.held) return g_vocab_text;
  std::optional<std::string> bytes = files::read(g_vocab_path);
  if (!bytes) return {};
  if (bytes->size() == g_text_in_file.size && std::hash<std::string_view>{}(*bytes) == g_text_in_file.hash) {
    return std::move(*bytes);
  }
  Text& text = *bytes;
  if (const std::size_t zero = text.find('\0'); zero != Text::npos) text.resize(zero);
  return is_gbk(text) ? std::move(text) : Text();
}

void open_vocabulary() {
  ++g_names_generation;
  g_vocab_path = vocab_file_path();
  g_state = StoreState{};
  vocab_file::remove_stale_temporaries(g_vocab_path);

  bool loaded = false;
  if (!files::exists(g_vocab_path)) {
    write_file(Text(builtin_vocabulary()));
  } else {
    std::optional<std::string> bytes = files::read(g_vocab_path);
    if (bytes && bytes->empty()) {
      write_file(Text(builtin_vocabulary()));
    } else {
      if (bytes) {
        // The text ends at the first zero byte, cut in place: the file's
        // bytes are held once.
        Text& text = *bytes;
        if (const std::size_t zero = text.find('\0'); zero != Text::npos) {
          text.resize(zero);
          text.shrink_to_fit();
        }
        // A file whose first byte is zero holds something, just not a text:
        // it is kept like any other unreadable file.
        loaded = !text.empty() && is_gbk(text) && g_vocab_doc.load(text);
        // The text to rebuild from: the one just read gives this document
        // again, without serializing it, and it is in the file.
        if (loaded) keep_rebuild_text(std::move(text), true);
      }
      if (!loaded) set_aside_unreadable();
    }
  }
  if (!loaded) {
    g_vocab_doc.load(Text(builtin_vocabulary()));
    keep_rebuild_text(g_vocab_doc.to_text(), false);
  }
}

// The document serializes to nothing (its engine is gone, or its root is
// undefined): rebuild it from the last text taken from it. A root that is an
// object, the usual case, is told apart without serializing the document.
void rebuild_if_gone() {
  if (g_vocab_doc.exists("")) return;
  if (!g_vocab_doc.to_text().empty()) return;
  if (!g_vocab_doc.engine) g_vocab_doc.start_engine();  // a document without an engine cannot load
  g_vocab_doc.load(rebuild_text());
  g_state.counters_valid = false;
  ++g_names_generation;
}

// The first save of a day keeps a copy of the file as it was, unless the
// backup folder has one of that day already. A copy that fails does not
// stop the save.
void back_up_once_a_day() {
  if (!g_daily_backups || g_state.save_blocked) return;
  const std::time_t now = std::time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  const int day = (tm.tm_year + 1900) * 10000 + (tm.tm_mon + 1) * 100 + tm.tm_mday;
  if (g_state.backup_day == day) return;
  g_state.backup_day = day;
  if (!vocab_file::has_backup_of_day(g_vocab_path, now)) {
    const std::optional<std::string> copy = vocab_file::back_up(g_vocab_path, now, vocab_file::kKeptBackups);
    if (copy && !copy->empty() && g_backup_hook) g_backup_hook(*copy);
  }
}

// The document serializes to the empty text exactly when it has no engine or
// its root is undefined.
bool serializes_to_nothing() { return !g_vocab_doc.engine || g_vocab_doc.engine->root.tag() == json::Tag::kUndefined; }

Text save() {
  // Never an empty file: the next open would take it for a missing one.
  if (serializes_to_nothing()) return texts().store_false;
  // The text to rebuild from is taken here, where the document is serialized
  // anyway; taking it after every counter write would serialize the whole
  // list three times at each draw. An old text still held goes before the new
  // one is made, so that the vocabulary's text is never held twice; once the
  // file holds the new one, it goes too.
  Text().swap(g_vocab_text);
  Text text = g_vocab_doc.to_text();
  back_up_once_a_day();
  const bool written = write_file(text);
  keep_rebuild_text(std::move(text), written);
  return written ? texts().store_true : texts().store_false;
}

Text count() { return int_text(g_vocab_doc.count(kList)); }

Text add() {
  ++g_names_generation;
  int32_t before = g_vocab_doc.count(kList);
  g_vocab_doc.append(kNewRecord, kList, true);
  int32_t after = g_vocab_doc.count(kList);
  if (g_state.counters_valid && after == before + 1) {
    g_state.counters.push_back(WordCounters{});
  } else {
    g_state.counters_valid = false;  // the member was not an array and has been replaced
  }
  return int_text(after);
}

Text total_read() { return g_vocab_doc.get_text(kTotal, true); }

Text total_write(const Text& value) {
  g_vocab_doc.set_value(kTotal, value, true);
  return g_vocab_doc.get_text(kTotal, true);
}

Text field_read(int32_t index, const Text& key, bool as_json) {
  return g_vocab_doc.get_text(record_path(index) + "." + key, as_json);
}

// The member is set in place in the record: a new member joins its end, the
// others keep their values and order. A record that does not exist, or is not
// an object, is left alone.
Text field_write(int32_t index, const Text& key, const Text& value, bool as_json) {
  const Text record = record_path(index);
  if (key != keys::kOccurrences && key != keys::kGuesses && key != keys::kLastTime) ++g_names_generation;
  if (g_vocab_doc.type_of(record) == kObjectType) {
    g_vocab_doc.set_value(member_path(record, key), value, as_json);
    refresh_counters(index);
  }
  return g_vocab_doc.get_text(record + "." + key, as_json);
}

bool nothing_supplied(const VocabArgs& a) {
  return !a.key && !a.index && !a.total && !a.value && !a.as_json && !a.save_file && !a.count_words && !a.add_word;
}

// One whole call; the caller holds g_store_mutex.
Text access_held(const VocabArgs& a) {
  if (g_vocab_path.empty()) {
    open_vocabulary();
    // The opening call of start-up asks for nothing else. A call that asked
    // for something (a statistics prompt that came first) gets it.
    if (nothing_supplied(a)) return texts().store_opened;
  } else {
    rebuild_if_gone();
  }

  if (a.save_file.value_or(false)) return save();
  if (a.add_word.value_or(false)) return add();
  if (a.count_words.value_or(false)) return count();
  if (a.total.value_or(0) == 1) return a.value ? total_write(*a.value) : total_read();
  const int32_t index = a.index.value_or(0);
  const Text key = a.key.value_or(Text());
  const bool as_json = a.as_json.value_or(false);
  return a.value ? field_write(index, key, *a.value, as_json) : field_read(index, key, as_json);
}

const std::vector<WordCounters>& counters_held() {
  if (g_vocab_path.empty()) {
    open_vocabulary();
  } else {
    rebuild_if_gone();
  }
  return current_counters();
}

void open_or_rebuild() {
  if (g_vocab_path.empty()) {
    open_vocabulary();
  } else {
    rebuild_if_gone();
  }
}

// The word list when the document has its usual shape: a root object whose
// list member is an array.
json::Value* word_list() {
  if (!g_vocab_doc.engine || !g_vocab_doc.engine->root.is_object()) return nullptr;
  json::Engine& e = *g_vocab_doc.engine;
  json::Member* m = json::find_member(e.root, e.keys, json::StrView::ascii(kList));
  return m && m->value.is_array() ? &m->value : nullptr;
}

// The plain text of a record's member, as UTF-8 with every character kept.
std::string member_utf8(const json::Member* m) {
  if (!m) return {};
  std::u16string units;
  if (m->value.is_string()) {
    units = json::to_u16(m->value.str());
  } else if (!json::display_string(m->value, units)) {
    return {};
  }
  return gbk::utf16_to_utf8(units);
}

std::string member_utf8(const json::Value& record, const json::KeyTable& names, const char* key) {
  return member_utf8(json::find_member(record, names, json::StrView::ascii(key)));
}

// The string's units as UTF-8 when they are ASCII bytes already, which names
// nearly always are.
std::optional<std::string_view> ascii_view(const json::Member* m) {
  if (!m || !m->value.is_string()) return std::nullopt;
  const json::StrView s = m->value.str();
  if (s.wide) return std::nullopt;
  for (uint32_t i = 0; i < s.size; ++i) {
    if (s.narrow()[i] >= 0x80) return std::nullopt;
  }
  return std::string_view(reinterpret_cast<const char*>(s.narrow()), s.size);
}

json::Value utf8_string(std::string_view utf8) {
  const std::u16string units = gbk::utf8_to_utf16(utf8);
  return json::make_string(units.data(), units.size());
}

// A JSON string literal in ASCII: every other character as a \u escape.
Text ascii_json_string(const std::string& utf8) {
  static const char* const kHex = "0123456789abcdef";
  Text out = "\"";
  for (char16_t u : gbk::utf8_to_utf16(utf8)) {
    if (u == '"' || u == '\\') {
      out += '\\';
      out += static_cast<char>(u);
    } else if (u >= 0x20 && u < 0x7F) {
      out += static_cast<char>(u);
    } else {
      out += "\\u";
      for (int shift = 12; shift >= 0; shift -= 4) out += kHex[(u >> shift) & 0xF];
    }
  }
  return out + "\"";
}

}  // namespace

Text vocab_access(const VocabArgs& args) {
  std::lock_guard lock(g_store_mutex);
  return access_held(args);
}

Text VocabSession::access(const VocabArgs& args) { return access_held(args); }

const std::vector<WordCounters>& VocabSession::counters() { return counters_held(); }

std::vector<WordText> VocabSession::word_texts() {
  open_or_rebuild();
  std::vector<WordText> out;
  const json::Value* list = word_list();
  if (!list) {
    // Not the usual shape: read record by record as the field reads do.
    const int32_t n = g_vocab_doc.count(kList);
    for (int32_t i = 0; i < n; ++i) {
      out.push_back(
          {gbk::to_utf8(field_read(i, keys::kName, false)), gbk::to_utf8(field_read(i, keys::kMeaning, false))});
    }
    return out;
  }
  const json::Engine& e = *g_vocab_doc.engine;
  const json::Value* items = json::array_items(*list);
  const uint32_t n = json::array_size(*list);
  out.resize(n);
  for (uint32_t i = 0; i < n; ++i) {
    if (!items[i].is_object()) continue;
    out[i].name = member_utf8(items[i], e.keys, keys::kName);
    out[i].meaning = member_utf8(items[i], e.keys, keys::kMeaning);
  }
  return out;
}

void VocabSession::each_name(const std::function<void(int32_t index, std::string_view name)>& visit) {
  open_or_rebuild();
  const json::Value* list = word_list();
  if (!list) {
    const int32_t n = g_vocab_doc.count(kList);
    for (int32_t i = 0; i < n; ++i) visit(i, gbk::to_utf8(field_read(i, keys::kName, false)));
    return;
  }
  const json::Engine& e = *g_vocab_doc.engine;
  const json::KeyData* name = e.keys.find(json::StrView::ascii(keys::kName));
  const json::Value* items = json::array_items(*list);
  const uint32_t n = json::array_size(*list);
  for (uint32_t i = 0; i < n; ++i) {
    const json::Member* m = items[i].is_object() ? json::find_member(items[i], name) : nullptr;
    if (const std::optional<std::string_view> ascii = ascii_view(m)) {
      visit(static_cast<int32_t>(i), *ascii);
    } else {
      visit(static_cast<int32_t>(i), member_utf8(m));
    }
  }
}

std::string VocabSession::meaning_text(int32_t index) {
  open_or_rebuild();
  if (index < 0) return {};
  const json::Value* list = word_list();
  if (!list) return index < g_vocab_doc.count(kList) ? gbk::to_utf8(field_read(index, keys::kMeaning, false)) : "";
  if (static_cast<uint32_t>(index) >= json::array_size(*list)) return {};
  const json::Value& record = json::array_items(*list)[index];
  if (!record.is_object()) return {};
  return member_utf8(record, g_vocab_doc.engine->keys, keys::kMeaning);
}

int32_t VocabSession::append_words(const std::vector<WordText>& new_words) {
  return append_words(new_words.size(), [&](std::size_t i) {
    return WordTextView{new_words[i].name, new_words[i].meaning};
  });
}

uint64_t VocabSession::names_generation() {
  open_or_rebuild();
  return g_names_generation;
}

int32_t VocabSession::append_words(std::size_t count, const std::function<WordTextView(std::size_t i)>& word) {
  ++g_names_generation;
  open_or_rebuild();
  if (!g_vocab_doc.engine || !g_vocab_doc.engine->root.is_object()) return -1;
  if (!word_list()) {
    // A missing member, or one that is not an array, becomes an empty word
    // list, as the add mode makes it.
    g_vocab_doc.set_value(kList, "[]", true);
    g_state.counters_valid = false;
  }
  json::Value* list = word_list();
  if (!list) return -1;
  json::Engine& e = *g_vocab_doc.engine;
  const uint32_t before = json::array_size(*list);
  // All or nothing: a list that would grow too long takes none of them.
  if (uint64_t{before} + count > json::kMaxArrayLength) return -1;
  // The list grows once to its new length, and each record goes into it as it
  // is made.
  json::reserve_array(*list, before + static_cast<uint32_t>(count));
  json::KeyData* names[5];
  const char* const kNames[] = {keys::kName, keys::kMeaning, keys::kOccurrences, keys::kGuesses, keys::kLastTime};
  for (int m = 0; m < 5; ++m) names[m] = e.keys.acquire(json::StrView::ascii(kNames[m]));
  std::size_t text_size = 0;
  for (std::size_t i = 0; i < count; ++i) {
    const WordTextView w = word(i);
    json::Member members[5];
    for (int m = 0; m < 5; ++m) {
      json::KeyTable::add_ref(names[m]);
      members[m].key = names[m];
    }
    members[0].value = utf8_string(w.name);
    members[1].value = utf8_string(w.meaning);
    for (int m = 2; m < 5; ++m) members[m].value = json::Value::number(0);
    json::Value record = json::make_object(members, 5);
    text_size += json::json_size(record) + 1;  // and the comma before it
    json::insert_items(*list, false, &record, 1, e.keys);
  }
  for (json::KeyData* name : names) e.keys.release(name);
  // The next save reserves room for the text the document has grown to, so
  // that the text is made at once and not grown by doubling.
  e.text_size_hint += text_size;
  if (g_state.counters_valid && g_state.counters.size() == before) {
    g_state.counters.resize(g_state.counters.size() + count, WordCounters{});
  } else {
    g_state.counters_valid = false;
  }
  return static_cast<int32_t>(json::array_size(*list));
}

bool VocabSession::set_meaning_text(int32_t index, const std::string& meaning) {
  open_or_rebuild();
  json::Value* list = word_list();
  if (!list) {
    // Not the usual shape: a JSON string literal keeps every character.
    if (g_vocab_doc.type_of(record_path(index)) != kObjectType) return false;
    return g_vocab_doc.set_value(record_path(index) + "." + keys::kMeaning, ascii_json_string(meaning), true);
  }
  if (index < 0 || static_cast<uint32_t>(index) >= json::array_size(*list)) return false;
  json::Value& record = json::array_items(*list)[index];
  if (!record.is_object()) return false;
  json::Engine& e = *g_vocab_doc.engine;
  json::put_member(record, e.keys.acquire(json::StrView::ascii(keys::kMeaning)), utf8_string(meaning), e.keys);
  return true;
}

std::optional<std::string> VocabSession::back_up_file() {
  open_or_rebuild();
  return vocab_file::back_up(g_vocab_path, std::time(nullptr), vocab_file::kKeptBackups);
}

void with_vocab_session(const std::function<void(VocabSession&)>& body) {
  std::lock_guard lock(g_store_mutex);
  VocabSession session;
  body(session);
}

std::vector<WordCounters> vocab_counters() {
  std::lock_guard lock(g_store_mutex);
  return counters_held();
}

std::string vocab_file_path() { return data_dir() + "/" + kVocabularyFileName; }

std::string backup_dir_path() { return vocab_file::backup_dir(vocab_file_path()); }

void set_daily_backups(bool on) { g_daily_backups = on; }

void set_daily_backup_hook(std::function<void(const std::string&)> hook) {
  std::lock_guard lock(g_store_mutex);
  g_backup_hook = std::move(hook);
}

namespace store_internals {
const std::string& path() { return g_vocab_path; }
JsonDocument& document() { return g_vocab_doc; }
Text rebuild_text() { return vd::rebuild_text(); }
}  // namespace store_internals

void vocab_close() {
  std::lock_guard lock(g_store_mutex);
  g_vocab_path.clear();
  Text().swap(g_vocab_text);  // its room too
  g_text_in_file = {};
  g_vocab_doc.start_engine();
  g_state = StoreState{};
}

}  // namespace vd
