// What the word-book tests share: the fixture files, a program directory
// with a vocabulary of our choosing, and the vocabulary read back whole.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "store/store_fixture.h"
#include "store/word_store.h"
#include "wordbook/wordbook.h"

namespace vd::testing {

inline std::string fixture(const std::string& name) { return std::string(VD_TEST_DATA) + "/" + name; }

// A vocabulary file with the given records, each {name, meaning, occurrences,
// attempts, last draw}; names and meanings are JSON string contents (GBK
// bytes or \u escapes).
struct Rec {
  std::string name, meaning;
  int o = 0, g = 0, l = 0;
};
inline std::string vocabulary(const std::vector<Rec>& recs, int draws = 0) {
  std::string t = "{\"Total_number_of_guesses\":" + std::to_string(draws) + ",\"Vocabulary_database\":[";
  for (std::size_t i = 0; i < recs.size(); ++i) {
    const Rec& r = recs[i];
    if (i) t += ",";
    t += "{\"Name\":\"" + r.name + "\",\"Meaning\":\"" + r.meaning + "\",\"Occurrences\":" + std::to_string(r.o) +
         ",\"Number_of_guesses\":" + std::to_string(r.g) + ",\"last_time\":" + std::to_string(r.l) + "}";
  }
  return t + "]}";
}

class WordbookFixture : public StoreFixture {
 protected:
  // Writes a file into the program directory; its path.
  std::string put(const std::string& name, const std::string& bytes) const {
    const std::string path = dir_ + "/" + name;
    write_bytes(path, bytes);
    return path;
  }
  std::string backups() const { return dir_ + "/备份"; }
  std::size_t backup_count() const {
    if (!std::filesystem::exists(backups())) return 0;
    return dir_names(backups()).size();
  }
  // The vocabulary as the file holds it now, read by a fresh open.
  std::vector<WordText> reopened() {
    vocab_close();
    return words().texts_utf8();
  }
};

}  // namespace vd::testing
