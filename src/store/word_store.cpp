#include "store/word_store.h"

#include <type_traits>

#include "store/vocab_keys.h"
#include "text/texts.h"

namespace vd {
namespace {

int32_t read_number(VocabSession& s, const char* key, int32_t index) {
  return text_to_int(s.access({.key = key, .index = index, .as_json = true}));
}

void write_number(VocabSession& s, const char* key, int32_t index, int64_t value) {
  s.access({.key = key, .index = index, .value = int_text(value), .as_json = true});
}

}  // namespace

template <class F>
auto WordStore::in_session(F&& f) {
  if (session_) return f(*session_);
  using R = std::invoke_result_t<F, VocabSession&>;
  if constexpr (std::is_void_v<R>) {
    with_vocab_session([&](VocabSession& s) { f(s); });
  } else {
    R result{};
    with_vocab_session([&](VocabSession& s) { result = f(s); });
    return result;
  }
}

uint64_t WordStore::names_generation() {
  return in_session([](VocabSession& s) { return s.names_generation(); });
}

int32_t WordStore::size() {
  return in_session([](VocabSession& s) { return text_to_int(s.access({.count_words = true})); });
}

Word WordStore::word(int32_t index) {
  return in_session([index](VocabSession& s) {
    Word w;
    w.name = s.access({.key = keys::kName, .index = index});
    w.meaning = s.access({.key = keys::kMeaning, .index = index});
    w.counters.occurrences = read_number(s, keys::kOccurrences, index);
    w.counters.guesses = read_number(s, keys::kGuesses, index);
    w.counters.last_time = read_number(s, keys::kLastTime, index);
    return w;
  });
}

Text WordStore::name(int32_t index) {
  return in_session([index](VocabSession& s) { return s.access({.key = keys::kName, .index = index}); });
}

Text WordStore::meaning(int32_t index) {
  return in_session([index](VocabSession& s) { return s.access({.key = keys::kMeaning, .index = index}); });
}

const std::vector<WordCounters>& WordStore::counters() {
  if (session_) return session_->counters();
  counters_ = vocab_counters();
  return counters_;
}

int32_t WordStore::draw_count() {
  return in_session([](VocabSession& s) { return text_to_int(s.access({.total = 1})); });
}

void WordStore::set_draw_count(int32_t draws) {
  in_session([draws](VocabSession& s) { s.access({.total = 1, .value = int_text(draws)}); });
}

void WordStore::record_draw(int32_t index, int32_t draw) {
  in_session([index, draw](VocabSession& s) {
    const int32_t seen = read_number(s, keys::kOccurrences, index);
    write_number(s, keys::kOccurrences, index, int64_t{seen} + 1);
    write_number(s, keys::kLastTime, index, draw);
  });
}

void WordStore::add_attempts(int32_t index, int32_t attempts) {
  in_session([index, attempts](VocabSession& s) {
    const int32_t spent = read_number(s, keys::kGuesses, index);
    write_number(s, keys::kGuesses, index, int64_t{spent} + attempts);
  });
}

Text WordStore::set_name(int32_t index, const Text& name) {
  return in_session([&](VocabSession& s) { return s.access({.key = keys::kName, .index = index, .value = name}); });
}

Text WordStore::set_meaning(int32_t index, const Text& meaning) {
  return in_session(
      [&](VocabSession& s) { return s.access({.key = keys::kMeaning, .index = index, .value = meaning}); });
}

int32_t WordStore::add_empty() {
  return in_session([](VocabSession& s) { return text_to_int(s.access({.add_word = true})); });
}

bool WordStore::save() {
  return in_session([](VocabSession& s) { return s.access({.save_file = true}) == texts().store_true; });
}

std::vector<WordText> WordStore::texts_utf8() {
  return in_session([](VocabSession& s) { return s.word_texts(); });
}

void WordStore::each_name_utf8(const std::function<void(int32_t index, std::string_view name)>& visit) {
  in_session([&](VocabSession& s) { s.each_name(visit); });
}

std::string WordStore::meaning_utf8(int32_t index) {
  return in_session([index](VocabSession& s) { return s.meaning_text(index); });
}

int32_t WordStore::append_words(const std::vector<WordText>& new_words) {
  return in_session([&](VocabSession& s) { return s.append_words(new_words); });
}

int32_t WordStore::append_words(std::size_t count, const std::function<WordTextView(std::size_t i)>& word) {
  return in_session([&](VocabSession& s) { return s.append_words(count, word); });
}

bool WordStore::set_meaning_utf8(int32_t index, const std::string& meaning) {
  return in_session([&](VocabSession& s) { return s.set_meaning_text(index, meaning); });
}

std::optional<std::string> WordStore::back_up_file() {
  return in_session([](VocabSession& s) { return s.back_up_file(); });
}

WordStore words() { return WordStore(nullptr); }

void with_words(const std::function<void(WordStore&)>& body) {
  with_vocab_session([&](VocabSession& s) {
    WordStore store(&s);
    body(store);
  });
}

}  // namespace vd
