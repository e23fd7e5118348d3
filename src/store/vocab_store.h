// The vocabulary store: the one routine through which the program opens,
// reads, changes, counts, extends and saves its vocabulary file "词库.json".
// Calls never overlap: one mutex holds each whole call.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "json/json_document.h"
#include "text/text.h"

namespace vd {

// The arguments of one store call. A field left empty was not supplied, which
// is not the same as a supplied empty text or 0:
//   vocab_access({.key = "Name", .index = 3})
//   vocab_access({.total = 1, .value = "5"})
struct VocabArgs {
  std::optional<Text> key{};
  std::optional<int32_t> index{};
  std::optional<int32_t> total{};
  std::optional<Text> value{};
  std::optional<bool> as_json{};
  std::optional<bool> save_file{};
  std::optional<bool> count_words{};
  std::optional<bool> add_word{};
};

Text vocab_access(const VocabArgs& args = {});

// The three statistics of one word record, as the draw reads them (each the
// text-to-integer value of the field's JSON text).
struct WordCounters {
  int32_t occurrences = 0;
  int32_t guesses = 0;
  int32_t last_time = 0;
  friend bool operator==(const WordCounters&, const WordCounters&) = default;
};

// A record's two texts in UTF-8, with every character kept (also those that
// have no GBK form, which plain-text field reads turn into "?").
struct WordText {
  std::string name;
  std::string meaning;
  friend bool operator==(const WordText&, const WordText&) = default;
};

// The same as views, for handing many texts over without copying them.
struct WordTextView {
  std::string_view name;
  std::string_view meaning;
};

// The built-in vocabulary (GBK), written when the file is missing or empty.
std::string_view builtin_vocabulary();

// Several store calls in a row with no other thread's call between them. Each
// access() is exactly one vocab_access call; counters() is the bulk read of
// the draw. Only with_vocab_session hands one out, and only for the time of
// its body: calling vocab_access from inside the body would wait forever.
class VocabSession {
 public:
  Text access(const VocabArgs& args);
  // For every word record, in list order, what the field reads of
  // `Occurrences`, `Number_of_guesses` and `last_time` with as_json give after
  // text_to_int (a record that is not an object, or a missing or non-number
  // member, gives 0). As many entries as the count mode gives. The reference
  // stays good until the next call on the session.
  const std::vector<WordCounters>& counters();

  // The Name and Meaning of every record, in list order (a record that is not
  // an object, or a missing member, gives the empty text; a member that is
  // not a string gives its plain text).
  std::vector<WordText> word_texts();
  // The same Name of every record, handed to visit in list order without
  // gathering them; the view lasts until visit returns.
  void each_name(const std::function<void(int32_t index, std::string_view name)>& visit);
  // The same Meaning of one record (the empty text when there is none).
  std::string meaning_text(int32_t index);
  // Appends one record per word, {Name, Meaning, every counter 0}, as the add
  // mode would and then field writes of Name and Meaning. The new number of
  // records; -1 (nothing added) when the vocabulary has no word list to
  // append to.
  int32_t append_words(const std::vector<WordText>& words);
  // The same for `count` words, word(i) giving the i-th (its texts are read
  // before the next call).
  int32_t append_words(std::size_t count, const std::function<WordTextView(std::size_t i)>& word);
  // Grows whenever a record's name or the number of records may have changed.
  uint64_t names_generation();
  // Sets the Meaning of a record; false (nothing changed) when there is no
  // such record or it is not an object.
  bool set_meaning_text(int32_t index, const std::string& meaning);
  // Copies the vocabulary file as it is on disk into the backup folder
  // beside it (see vocab_file::back_up). The copy's path; the empty text
  // when there is no file yet; nothing when the copy failed.
  std::optional<std::string> back_up_file();

 private:
  VocabSession() = default;
  friend void with_vocab_session(const std::function<void(VocabSession&)>& body);
};

// Runs body with the store held for the whole of it. The body must not wait
// for another thread (nor make a blocking window call).
void with_vocab_session(const std::function<void(VocabSession&)>& body);

// One store call that gives the counters of every record (see
// VocabSession::counters).
std::vector<WordCounters> vocab_counters();

// The vocabulary file: data_dir() + "/词库.json" (UTF-8 path).
std::string vocab_file_path();

// The folder beside the vocabulary file that backups go into (UTF-8 path).
std::string backup_dir_path();

// When on, the first save of each day (local time) first copies the file as
// it was into the backup folder, unless a copy of that day is there already.
// Off until the program turns it on.
void set_daily_backups(bool on);
// Called (inside the save, on the saving thread) with the path of each daily
// backup copy just made, so that other files can be backed up beside it.
void set_daily_backup_hook(std::function<void(const std::string& copy_path)> hook);

// Forgets the opened vocabulary: the next store call opens the file at
// vocab_file_path() again, as the first call of a run does (tests, benchmarks).
void vocab_close();

// The store's own state, for tests that look inside it; only while no other
// thread uses the store. g_vocab_path (the file, UTF-8; empty until opened),
// g_vocab_doc (the vocabulary) and g_vocab_text (the text the document is
// rebuilt from when it is gone) are private to the store.
namespace store_internals {
const std::string& path();
JsonDocument& document();
Text rebuild_text();
}  // namespace store_internals

}  // namespace vd
