// What the parts of the word-book library share inside it.
#pragma once

#include <QString>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "wordbook/wordbook.h"

namespace vd::wordbook::detail {

// The text of a file, told from its bytes.
struct Decoded {
  ReadError error = ReadError::kNone;
  std::string detail;
  Encoding encoding = Encoding::kUtf8;
  QString text;  // without a byte-order mark
};
Decoded decode(std::string_view bytes);

// One word as a format gives it, normalized, in UTF-8 (kept small: a file's
// rows are all held at once). A row with `why` set could not be read.
struct Row {
  std::string name;
  std::string meaning;
  int line = 0;
  SkippedLine::Why why = SkippedLine::Why::kNone;
  QString what;  // for an unreadable row: the start of its text
};

// What a format reader makes of a text.
struct Parsed {
  ReadError error = ReadError::kNone;
  std::string detail;
  Format format = Format::kCsv;
  char separator = 0;
  bool header = false;
  bool items = false;  // rows are numbered by item (JSON), not by line
  std::vector<Row> rows;
};

// A readable row of the two texts, normalized.
Row make_row(const QString& name, const QString& meaning, int line);

// Reads the text in the format its content shows.
Parsed parse(const QString& text);

// HTML as Anki keeps it in a field, reduced to text: tags dropped, <br> and
// the ends of blocks turned into "；", entities decoded, [sound:...] dropped.
QString html_to_text(const QString& html);

// Which column of a header row names the word and which the meaning; -1
// where none does.
struct HeaderColumns {
  int word = -1;
  int meaning = -1;
};
HeaderColumns header_columns(const std::vector<QString>& fields);

// Trimmed, inner white space collapsed to one space, control characters
// and zero-width marks dropped.
QString normalize(const QString& s);

// True when the name holds an ASCII letter.
bool has_letter(std::string_view utf8);
// True when the name holds anything but ASCII letters.
bool is_phrase(std::string_view utf8);

// The file's name without its folder.
std::string file_name(const std::string& path);

// Names indexed by their places in a list the caller keeps, name_of(place)
// giving the name at a place (open addressing; each slot holds a place + 1,
// or 0 when free). The places stay right when the list moves in memory.
template <class NameOf>
class NameIndex {
 public:
  explicit NameIndex(NameOf name_of, std::size_t expected = 0) : name_of_(std::move(name_of)) {
    std::size_t capacity = 16;
    while (capacity < expected * 2) capacity *= 2;
    slots_.assign(capacity, 0);
  }
  // The place + 1 of the name, 0 when it is not there.
  uint32_t find(std::string_view name) const { return slots_[slot(name)]; }
  // The same; when the name is not there, it is put in at `place`.
  uint32_t insert(std::string_view name, uint32_t place) {
    const std::size_t i = slot(name);
    if (slots_[i]) return slots_[i];
    slots_[i] = place + 1;
    if (++count_ * 2 > slots_.size()) grow();
    return 0;
  }

 private:
  static std::size_t hash(std::string_view name) { return std::hash<std::string_view>{}(name); }
  std::size_t slot(std::string_view name) const {
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t i = hash(name) & mask;; i = (i + 1) & mask) {
      if (!slots_[i] || name_of_(slots_[i] - 1) == name) return i;
    }
  }
  void grow() {
    std::vector<uint32_t> old = std::move(slots_);
    slots_.assign(old.size() * 2, 0);
    const std::size_t mask = slots_.size() - 1;
    for (uint32_t s : old) {
      if (!s) continue;
      std::size_t i = hash(name_of_(s - 1)) & mask;
      while (slots_[i]) i = (i + 1) & mask;
      slots_[i] = s;
    }
  }

  NameOf name_of_;
  std::vector<uint32_t> slots_;
  std::size_t count_ = 0;
};

}  // namespace vd::wordbook::detail
