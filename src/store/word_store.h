// The vocabulary as words. Every caller outside the store reads and changes
// the vocabulary through here, in terms of words and numbers; the member
// names of the file and the text form of its numbers stay inside the store.
// Each operation is made of vocab_access calls (the one routine that does the
// work), so results and file bytes are exactly theirs.
//
//   Word w = words().word(3);                      // one piece of work
//   with_words([&](WordStore& store) {             // several, as one
//     const int32_t draw = store.draw_count() + 1;
//     store.set_draw_count(draw);
//     store.record_draw(index, draw);
//   });
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "store/vocab_store.h"
#include "text/text.h"

namespace vd {

struct Word {
  Text name;     // the English word or phrase (GBK)
  Text meaning;  // its meaning (GBK)
  WordCounters counters;
  friend bool operator==(const Word&, const Word&) = default;
};

// A view of the vocabulary. From words(), each operation is one piece of store
// work on its own (the store is held for it and let go); inside with_words,
// the store is held for the whole body. An index that names no record reads
// as an empty word, and a change to it changes nothing.
class WordStore {
 public:
  // The number of word records.
  int32_t size();
  Word word(int32_t index);
  Text name(int32_t index);
  Text meaning(int32_t index);
  // The counters of every record, in list order (the draw's bulk read). The
  // reference stays good until the next operation on this view.
  const std::vector<WordCounters>& counters();

  // Grows whenever a record's name or the number of records may have changed.
  uint64_t names_generation();

  // The draw counter: how many draws have been made.
  int32_t draw_count();
  void set_draw_count(int32_t draws);
  // The word was drawn as draw number `draw`: its occurrences go up by one and
  // its last draw becomes `draw`.
  void record_draw(int32_t index, int32_t draw);
  // The attempts spent on the word go up by `attempts`.
  void add_attempts(int32_t index, int32_t attempts);

  // Set the word's name or meaning; each gives back what the record holds afterwards.
  Text set_name(int32_t index, const Text& name);
  Text set_meaning(int32_t index, const Text& meaning);
  // Appends an empty word (every counter 0); gives the new number of records.
  int32_t add_empty();
  // Writes the vocabulary to its file; false when that failed.
  bool save();

  // The words' texts in UTF-8, every character kept (bulk read of all records).
  std::vector<WordText> texts_utf8();
  // The Name of every record in UTF-8, each handed to visit in list order
  // (the view lasts until visit returns), without gathering them.
  void each_name_utf8(const std::function<void(int32_t index, std::string_view name)>& visit);
  // One record's Meaning in UTF-8, as texts_utf8 gives it.
  std::string meaning_utf8(int32_t index);
  // Appends the words (every counter 0) at the end; the new number of
  // records, or -1 when nothing could be appended.
  int32_t append_words(const std::vector<WordText>& words);
  // The same for `count` words that word(i) hands over as views, so that a
  // caller holding them already makes no copies.
  int32_t append_words(std::size_t count, const std::function<WordTextView(std::size_t i)>& word);
  // Sets the word's meaning from UTF-8 (every character kept); false when
  // there is no such record.
  bool set_meaning_utf8(int32_t index, const std::string& meaning);
  // Copies the file into the backup folder before a save that matters; the
  // copy's path, the empty text when there is no file, nothing on failure.
  std::optional<std::string> back_up_file();

 private:
  explicit WordStore(VocabSession* session) : session_(session) {}
  friend WordStore words();
  friend void with_words(const std::function<void(WordStore&)>& body);
  // Runs f on a session: this view's, or one held for f alone.
  template <class F>
  auto in_session(F&& f);

  VocabSession* session_;
  std::vector<WordCounters> counters_;  // what counters() gave, outside a session
};

// A view whose every operation is a piece of store work of its own.
WordStore words();
// Runs body with the store held for the whole of it: no other thread's store
// call comes between its operations. The body must not wait for another thread
// (nor make a blocking window call), and must not call words() or
// vocab_access, which would wait for ever.
void with_words(const std::function<void(WordStore&)>& body);

}  // namespace vd
