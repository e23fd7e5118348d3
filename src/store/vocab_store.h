// The vocabulary store: the one routine through which the program opens,
// reads, changes, counts, extends and saves its vocabulary file "词库.json".
// Calls never overlap: one mutex holds each whole call.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "json/json_document.h"
#include "text/text.h"

namespace vd {

// The arguments of one store call. A field left empty was not supplied, which
// is not the same as a supplied empty text or 0:
//   vocab_access({.key = "Name", .index = 3})
//   vocab_access({.total = 1, .value = "5"})
struct VocabArgs {
  std::optional<Text> key;
  std::optional<int32_t> index;
  std::optional<int32_t> total;
  std::optional<Text> value;
  std::optional<bool> as_json;
  std::optional<bool> save_file;
  std::optional<bool> count_words;
  std::optional<bool> add_word;
};

Text vocab_access(const VocabArgs& args = {});

// The three statistics of one word record, as the draw reads them (each the
// text-to-integer value of the field's JSON text).
struct WordCounters {
  int32_t occurrences = 0;
  int32_t guesses = 0;
  int32_t last_time = 0;
};

// The built-in vocabulary (GBK), written when the file is missing or empty.
std::string_view builtin_vocabulary();

// The store's own state (declared here, its only user).
extern std::string g_vocab_path;  // file-system path (UTF-8); empty until opened
extern JsonDocument g_vocab_doc;
extern Text g_vocab_text;

}  // namespace vd
