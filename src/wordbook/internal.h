// What the parts of the word-book library share inside it.
//
// A file's text is read as UTF-8: the file's own bytes when they are UTF-8,
// else one conversion of them. The formats read it row by row and hand each
// row on at once, so that a file's words are held once, in UTF-8, as the
// entries they become. Qt's strings are made only for the small pieces that
// Qt's text rules work on (a header line, an HTML field, a skipped line).
#pragma once

#include <QString>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "wordbook/wordbook.h"

namespace vd::wordbook::detail {

// The text of a file in UTF-8, told from its bytes.
struct Decoded {
  ReadError error = ReadError::kNone;
  std::string detail;
  Encoding encoding = Encoding::kUtf8;
  // The text without a byte-order mark: a view of the file's own bytes when
  // they are UTF-8, else `converted`.
  std::string_view own;
  std::string converted;
  bool is_converted = false;
  // A file in UTF-16 that looks like XML, as it was decoded (its XML is read
  // from this, so that a lone half of a surrogate pair stays what it is).
  QString utf16_xml;

  std::string_view text() const { return is_converted ? std::string_view(converted) : own; }
};
// The view in the result (when not converted) is one of `bytes`.
Decoded decode(std::string_view bytes);

// One word as a format gives it, normalized, in UTF-8. A row with `why` set
// could not be read.
struct Row {
  std::string name;
  std::string meaning;
  int line = 0;
  SkippedLine::Why why = SkippedLine::Why::kNone;
  QString what;  // for an unreadable row: the start of its text
};

// Where a format reader puts its rows, one at a time as it reads them.
class RowSink {
 public:
  virtual ~RowSink() = default;
  // About how many rows are to come (at least as many, when told).
  virtual void expect(std::size_t rows) = 0;
  // The row's texts may be moved away.
  virtual void add(Row& row) = 0;
};

// What a format reader makes of a text (its rows went to the sink).
struct Parsed {
  ReadError error = ReadError::kNone;
  std::string detail;
  Format format = Format::kCsv;
  char separator = 0;
  bool header = false;
  bool items = false;  // rows are numbered by item (JSON), not by line
};

// A readable row of the two texts, normalized.
Row make_row(const QString& name, const QString& meaning, int line);

// Reads the text in the format its content shows.
Parsed parse(const Decoded& text, RowSink& rows);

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

// The word and the meaning of a line that gives both without a separator
// ("abandon [əˈbændən] v. 放弃", "ice cream 冰淇淋"); nothing for other lines.
std::optional<std::pair<std::string_view, std::string_view>> word_and_meaning(std::string_view line);

// Trimmed, inner white space collapsed to one space, control characters
// and zero-width marks dropped.
QString normalize(const QString& s);
// The same for UTF-8 text, giving the same characters.
std::string normalize_utf8(std::string_view utf8);

// UTF-8 (valid) as a QString, a byte-order mark at its start kept as the
// character it is.
QString to_qstring(std::string_view utf8);

// Calls f(code_point, length_in_bytes) for each character of valid UTF-8.
template <class F>
void each_code_point(std::string_view utf8, F&& f) {
  const auto* p = reinterpret_cast<const unsigned char*>(utf8.data());
  const auto* end = p + utf8.size();
  while (p < end) {
    const unsigned char b = *p;
    if (b < 0x80) {
      f(char32_t{b}, 1);
      ++p;
      continue;
    }
    const int n = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : 2;
    if (end - p < n) return;  // cut short: only at the end of a piece cut by bytes
    char32_t cp = b & (n == 2 ? 0x1F : n == 3 ? 0x0F : 0x07);
    for (int i = 1; i < n; ++i) cp = (cp << 6) | (p[i] & 0x3F);
    f(cp, n);
    p += n;
  }
}

inline bool ascii_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
// Chinese characters and punctuation, and full-width forms.
inline bool chinese(char32_t c) {
  return (c >= 0x2E80 && c <= 0x9FFF) || (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFF00 && c <= 0xFFEF);
}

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
